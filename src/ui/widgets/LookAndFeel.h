#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Morvex
{
/** The gap between the corner resizer's squares; the animations and sliders read it too. */
inline constexpr float goldenRatio = 1.618034f;

/** Open Sans SemiBold 14 with extra kerning 0.05: the library's text font. */
juce::Font getLibraryFont();

/** Open Sans Bold 17: the library's button font. */
juce::Font getLibraryButtonFont();

/** The widget library's look-and-feel: the dark V4 scheme with the library's palette and Open Sans
    fonts, flat combo boxes, its own pop-up menu items, text-button text, call-out boxes and corner
    resizer. Panels and widgets that draw differently derive from it.
*/
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    /** Draws the corner resizer in the grey palette (true) or in black (false). */
    bool lightCornerResizer = true;

    /** Installs the library's colours over the dark scheme. */
    void setColours();

    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    /** Draws nothing: text buttons of the library have no background, except in a message box,
        where a button has a body (lighter under the mouse, darker while pressed; the one Return
        presses is outlined in orange). */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    /** Bold 17 whatever the button's height. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    /** White while the mouse is over the button (even a disabled one); else the toggle colour. In a
        message box: white on the button's body, dimmed only when the button is disabled. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    /** Draws an item with the library font at its full height; a ticked item without an icon gets a
        small triangle instead of a tick. */
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    /** Fills the box with its own background colour; nothing else. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    juce::Font getLabelFont (juce::Label&) override;

    juce::Font getSliderPopupFont (juce::Slider&) override;
    /** Above the slider, or below it when there is no room above. */
    int getSliderPopupPlacement (juce::Slider&) override;

    /** Six rounded squares forming the lower-right triangle; orange while dragging. A resizer less
        than two gaps high draws nothing. */
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    /** The framework's bubble, with its arrow moved along by the shift a BubbleLayer recorded on a
        bubble it moved to keep inside, so that it still points at its slider. */
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    /** Message boxes are Morvex::AlertBox: the icon whole in the top-left corner, a path kept on one
        line or broken at a "/", and buttons with a body and bright text, so that they read as live. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Array<int> getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    /** Renders the drop shadow into cachedImage once, then reuses it. */
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&,
                                   juce::Image& cachedImage) override;

private:
    JUCE_DECLARE_NON_COPYABLE (LookAndFeel)
};
} // namespace Morvex

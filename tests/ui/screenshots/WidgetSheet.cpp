// Draws every widget of the library in each of its states onto one review sheet, at 1x and at 2x,
// with the pedal's real artwork, and writes it as a PNG: lowgrinder_widget_sheet OUT.png

#include "Alerts.h"
#include "FilmStripKnobs.h"
#include "FourStateButtons.h"
#include "KnobAndMeter.h"
#include "LookAndFeel.h"
#include "LowgrinderArtwork.h"
#include "PedalLayout.h"
#include "PeripherySheet.h"
#include "PictureProgram.h"
#include "SharedConstants.h"
#include "SvgButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Decodes embedded image data through the image cache, so repeated calls with the same data return
// the cached image.
juce::Image artwork (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

/** A piece of the pedal's face, shown at half size as the editor shows it at its default scale. */
class FaceCrop : public juce::Component
{
public:
    // Keeps the whole image and a source rectangle; the size the owner gives the component decides
    // the scale.
    FaceCrop (juce::Image face, juce::Rectangle<int> area) : picture (std::move (face)), source (area) {}

    void paint (juce::Graphics& g) override
    {
        // Stretches the source rectangle over the whole component, so a component half the area's
        // size shows it at half scale.
        g.drawImage (picture, 0, 0, getWidth(), getHeight(), source.getX(), source.getY(), source.getWidth(),
                     source.getHeight());
    }

private:
    juce::Image picture;
    juce::Rectangle<int> source;
};

/** Pop-up menu items drawn with the library's look-and-feel, as a menu draws them. */
class MenuPreview : public juce::Component
{
public:
    // The items are hand-made rather than taken from a real menu, so one preview shows a shortcut,
    // a highlight, a separator, a tick, a submenu arrow and a disabled item together.
    void paint (juce::Graphics& g) override
    {
        auto& menuLookAndFeel = getLookAndFeel();
        menuLookAndFeel.drawPopupMenuBackground (g, getWidth(), getHeight());

        struct Item { const char* text; bool separator, active, highlighted, ticked, subMenu; const char* shortcut; };
        const Item items[] = {
            { "Save", false, true, false, false, false, "Ctrl+S" },
            { "Save As...", false, true, true, false, false, "" },
            { "", true, true, false, false, false, "" },
            { "Medium", false, true, false, true, false, "" },
            { "Size", false, true, false, false, true, "" },
            { "Open User Manual", false, false, false, false, false, "" },
        };

        // Heights add up to 4 + 5 × 24 + 9 = 133 px, inside the 137 px the sheet gives this
        // preview.
        int y = 4;
        for (const auto& item : items)
        {
            const int height = item.separator ? 9 : 24;
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (0, y);
            menuLookAndFeel.drawPopupMenuItem (g, { getWidth(), height }, item.separator, item.active, item.highlighted,
                                           item.ticked, item.subMenu, item.text, item.shortcut, nullptr, nullptr);
            y += height;
        }
    }
};

/** The corner resizer in one state, on the colour it is meant to sit on. */
class ResizerPreview : public juce::Component
{
public:
    // Each preview owns its own look-and-feel, so setting lightCornerResizer on one does not
    // change how another is drawn.
    ResizerPreview (bool lightResizer, bool over, bool dragging) : light (lightResizer), isOver (over), isDragging (dragging) {}

    void paint (juce::Graphics& g) override
    {
        // A light resizer is drawn on black and a dark one on grey.
        g.fillAll (light ? juce::Colour (0xff000000) : juce::Colour (0xff8c8a86));
        // Set on every paint before drawing, since the flag decides which variant
        // drawCornerResizer produces.
        lookAndFeel.lightCornerResizer = light;
        juce::Graphics::ScopedSaveState state (g);
        // The resizer is drawn as a 20 × 20 square in the bottom-right corner.
        g.setOrigin (getWidth() - 20, getHeight() - 20);
        lookAndFeel.drawCornerResizer (g, 20, 20, isOver, isDragging);
    }

private:
    Morvex::LookAndFeel lookAndFeel;
    bool light, isOver, isDragging;
};

/** A call-out box's background and shadow around a rounded outline. */
class CallOutPreview : public juce::Component
{
public:
    // A throwaway call-out box, with its own parent and content, exists only to be handed to the
    // look-and-feel's drawing call; it is never added to the sheet or shown.
    void paint (juce::Graphics& g) override
    {
        juce::Component parent, content;
        parent.setSize (getWidth() * 3, getHeight() * 3);
        content.setSize (10, 10);
        juce::CallOutBox callOut (content, { getWidth(), 0, 1, 1 }, &parent);
        callOut.setSize (getWidth(), getHeight());

        const auto area = getLocalBounds().toFloat().reduced (10.0f);
        juce::Path outline;
        // The outline is the bounds inset by 10 px, with the bubble body starting another 10 px
        // lower and its arrow pointing at the top centre.
        outline.addBubble (area.withTrimmedTop (10.0f), area, { area.getCentreX(), area.getY() }, 4.0f, 14.0f);

        juce::Image cached;
        // The cast needs the inherited look-and-feel to be the library's own, which holds because
        // Sheet sets it on itself; an empty cached image is passed on each paint.
        dynamic_cast<Morvex::LookAndFeel&> (getLookAndFeel()).drawCallOutBoxBackground (callOut, g, outline, cached);
    }
};

/** Every widget laid out in captioned rows under section titles. */
class Sheet : public juce::Component
{
public:
    // Lays out every row top to bottom with a moving cursor: section writes a title, add places a
    // widget to the right, caption records text under a widget, and nextRow moves below the
    // tallest widget. The look-and-feel is set first so every child added below inherits it.
    explicit Sheet (juce::Image alertPicture)
    {
        setLookAndFeel (&lookAndFeel);

        const auto face = artwork (LowgrinderArtwork::background_png, LowgrinderArtwork::background_pngSize);
        const auto knobStrip = artwork (LowgrinderArtwork::knob_strip_png, LowgrinderArtwork::knob_strip_pngSize);
        const auto footswitchStrip = artwork (LowgrinderArtwork::footswitch_strip_png, LowgrinderArtwork::footswitch_strip_pngSize);
        const auto logoStrip = artwork (LowgrinderArtwork::logo_strip_png, LowgrinderArtwork::logo_strip_pngSize);

        // Film-strip knobs on their place on the pedal (the GAIN knob, with its label and scale).
        section ("Film-strip knob  (MorvexKnob10: value and its pop-up text)");
        // Example: the crop area widens the GAIN knob's bounds by 40 px on each side, 26 px above
        // and 40 px below; at half size the knob goes at (20, 13), half of (40, 26), so it lands
        // where it sits on the face.
        const auto gain = PedalLayout::knobs[0].bounds;
        const juce::Rectangle<int> knobArea { gain.x - 40, gain.y - 26, gain.width + 80, gain.height + 66 };
        for (const double value : { 0.0, 0.5, 1.0 })
        {
            // The knob becomes a child of the crop but is owned by the sheet's owned array, like
            // every other widget.
            auto* crop = add (std::make_unique<FaceCrop> (face, knobArea), knobArea.getWidth() / 2, knobArea.getHeight() / 2);
            auto knob = std::make_unique<MorvexKnob10> ("gainKnob_");
            knob->setStrip (knobStrip, 101, false);
            knob->setValue (value, juce::dontSendNotification);
            knob->setBounds (20, 13, gain.width / 2, gain.height / 2);
            crop->addAndMakeVisible (*knob);
            // The caption shows the value and the text the knob gives for it.
            caption (crop->getBounds(), juce::String (value) + "  ->  " + knob->getTextFromValue (value));
            owned.add (knob.release());
        }
        nextRow();

        // The footswitch in its four frames, and disabled.
        section ("Footswitch  (Morvex4StateButton3PDT)");
        const auto fs = PedalLayout::footswitch;
        // Same scheme as the knob: a 20 px border around the footswitch, halved to the (10, 10) it
        // gets inside its crop.
        const juce::Rectangle<int> switchArea { fs.x - 20, fs.y - 20, fs.width + 40, fs.height + 40 };
        struct SwitchState { const char* name; bool on; bool down; bool enabled; };
        for (const auto& s : { SwitchState { "off", false, false, true }, { "off, pressed", false, true, true },
                               { "on", true, false, true }, { "on, pressed", true, true, true },
                               { "on, disabled", true, false, false } })
        {
            auto* crop = add (std::make_unique<FaceCrop> (face, switchArea), switchArea.getWidth() / 2, switchArea.getHeight() / 2);
            auto footswitch = std::make_unique<Morvex4StateButton3PDT> ("onSwitch_");
            footswitch->setImage (footswitchStrip);
            footswitch->setToggleState (s.on, juce::dontSendNotification);
            footswitch->setEnabled (s.enabled);
            footswitch->setBounds (10, 10, fs.width / 2, fs.height / 2);
            crop->addAndMakeVisible (*footswitch);
            footswitch->setState (s.down ? juce::Button::buttonDown : juce::Button::buttonNormal); // once in place
            caption (crop->getBounds(), s.name);
            owned.add (footswitch.release());
        }
        // The lamp variant is always switched on, once with the lamp dark and once with it lit.
        for (const bool lit : { false, true })
        {
            auto* crop = add (std::make_unique<FaceCrop> (face, switchArea), switchArea.getWidth() / 2, switchArea.getHeight() / 2);
            auto lamp = std::make_unique<Morvex4StateButton3PDTLed> ("lampSwitch_");
            lamp->setImage (footswitchStrip);
            lamp->setToggleState (true, juce::dontSendNotification);
            lamp->setLedState (lit);
            lamp->setBounds (10, 10, fs.width / 2, fs.height / 2);
            crop->addAndMakeVisible (*lamp);
            caption (crop->getBounds(), lit ? "lamp variant: on, lamp lit" : "lamp variant: on, lamp dark");
            owned.add (lamp.release());
        }
        nextRow();

        // Settings-panel controls.
        section ("Rotary knob  (Morvex::Knob)  and level meter  (Morvex::Meter)");
        struct KnobState { const char* name; double value; bool dragging; bool inverted; };
        for (const auto& s : { KnobState { "0", 0.0, false, false }, { "0.5", 0.5, false, false }, { "1", 1.0, false, false },
                               { "dragged / hovered", 0.7, true, false }, { "inverted, 0.3", 0.3, false, true } })
        {
            auto knob = std::make_unique<Morvex::Knob>();
            knob->setValue (s.value, juce::dontSendNotification);
            // Dragging is shown by setting a flag on the knob's own look-and-feel, not by a real
            // mouse drag.
            knob->knobLookAndFeel.isDragging = s.dragging;
            knob->setInverted (s.inverted);
            auto* shown = add (std::move (knob), 64, 64);
            caption (shown->getBounds(), s.name);
        }
        for (const float level : { 0.0f, 0.3f, 0.7f, 1.0f })
        {
            auto meter = std::make_unique<Morvex::Meter>();
            meter->setLevel (level);
            auto* shown = add (std::move (meter), 58, 30);
            caption (shown->getBounds(), "level " + juce::String (level));
        }
        nextRow();

        // Icon buttons: normal, over, down; the copy button also switched on.
        section ("Icon buttons  (normal, under the mouse, pressed)");
        // Larger icon buttons share one row; the small arrow and copy buttons share the next.
        iconRow<Morvex::Button::Logo> ("Logo", 30, 30, false);
        iconRow<Morvex::Button::Gear> ("Gear", 30, 30, false);
        iconRow<Morvex::Button::Hamburger> ("Hamburger", 20, 20, false);
        nextRow();
        iconRow<Morvex::Button::Prev> ("Prev", 12, 14, false);
        iconRow<Morvex::Button::Next> ("Next", 12, 14, false);
        iconRow<Morvex::Button::Copy> ("Copy, off", 12, 14, false);
        iconRow<Morvex::Button::Copy> ("Copy, on", 12, 14, true);
        nextRow();

        // The look-and-feel's own drawing.
        section ("Look-and-feel  (Morvex::LookAndFeel)");
        struct ButtonState { const char* name; bool on; bool enabled; };
        for (const auto& s : { ButtonState { "text button", false, true }, { "toggled on", true, true }, { "disabled", false, false } })
        {
            auto button = std::make_unique<juce::TextButton> ("SAVE");
            button->setColour (juce::TextButton::textColourOnId, SharedConstants::orangeColour);
            button->setClickingTogglesState (true);
            button->setToggleState (s.on, juce::dontSendNotification);
            button->setEnabled (s.enabled);
            auto* shown = add (std::move (button), 80, 30);
            caption (shown->getBounds(), s.name);
        }
        auto combo = std::make_unique<juce::ComboBox>();
        combo->addItem ("Fat and Bright", 1);
        combo->setSelectedId (1, juce::dontSendNotification);
        caption (add (std::move (combo), 150, 24)->getBounds(), "combo box");
        auto label = std::make_unique<juce::Label> (juce::String(), "INPUT  -3.0 dB");
        caption (add (std::move (label), 110, 24)->getBounds(), "label");
        nextRow();

        caption (add (std::make_unique<MenuPreview>(), 190, 137)->getBounds(), "pop-up menu");
        caption (add (std::make_unique<CallOutPreview>(), 150, 90)->getBounds(), "call-out box");
        struct ResizerState { const char* name; bool light, over, dragging; };
        for (const auto& s : { ResizerState { "resizer", true, false, false }, { "hovered", true, true, false },
                               { "dragged", true, false, true }, { "dark, at rest", false, false, false },
                               { "dark, hovered", false, true, false } })
            caption (add (std::make_unique<ResizerPreview> (s.light, s.over, s.dragging), 44, 44)->getBounds(), s.name);
        nextRow();

        section ("Logo animation frames  (About page)");
        // Logo frames are square and stacked vertically in the strip, so frame n starts n widths
        // down; frame 36 needs a strip at least 37 widths tall.
        for (const int frame : { 1, 7, 13, 19, 25, 31, 36 })
        {
            const auto size = logoStrip.getWidth();
            caption (add (std::make_unique<FaceCrop> (logoStrip, juce::Rectangle<int> (0, frame * size, size, size)), 80, 80)->getBounds(),
                     "frame " + juce::String (frame));
        }
        nextRow();

        section ("Composite slider, MIDI-learn widgets and audio device selector");
        // The section gets the sheet's inner width, 1000 - 2 × 24 = 952 px, and reports its own
        // height after laying itself out.
        auto periphery = makePeripherySection (knobStrip, footswitchStrip, sheetWidth - 2 * margin);
        const auto peripheryHeight = periphery->getHeight();
        add (std::move (periphery), sheetWidth - 2 * margin, peripheryHeight);
        nextRow();

        // Without a display the picture is empty and this section is left out.
        if (alertPicture.isValid())
        {
            section ("Alert box with the library look-and-feel");
            auto picture = std::make_unique<juce::ImageComponent>();
            picture->setImage (alertPicture);
            caption (add (std::move (picture), alertPicture.getWidth(), alertPicture.getHeight())->getBounds(),
                     "Morvex::confirmPresetOverwrite");
            nextRow();
        }

        // The sheet ends 10 px below where the last nextRow left the cursor.
        setSize (sheetWidth, cursor.y + 10);
    }

    // Clears the look-and-feel on every child and on the sheet itself before the lookAndFeel
    // member, declared before owned, is destroyed.
    ~Sheet() override
    {
        for (auto* c : owned)
            c->setLookAndFeel (nullptr);
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff141414));

        for (const auto& title : titles)
        {
            g.setColour (juce::Colours::white.withAlpha (0.85f));
            g.setFont (Morvex::getLibraryButtonFont().withHeight (15.0f));
            g.drawText (title.second, title.first, juce::Justification::bottomLeft);
            g.setColour (SharedConstants::greyColour.withAlpha (0.25f));
            // A faint rule is drawn 3 px under each title across the inner width.
            g.fillRect (title.first.getX(), title.first.getBottom() + 3, sheetWidth - 2 * margin, 1);
        }

        g.setFont (Morvex::getLibraryFont().withHeight (11.0f));
        g.setColour (SharedConstants::greyColour);
        for (const auto& c : captions)
            g.drawFittedText (c.second, c.first, juce::Justification::centredTop, 2);
    }

private:
    // Three copies of one button type in the normal, over and down states. Example for Prev at 12
    // × 14: each slot is max(12, 30) + 10 = 40 by max(14, 30) + 6 = 36 with 4 px spacing, the
    // button shrinks to 12 × 14 in the slot's centre, and after three buttons the cursor has moved
    // 132 px; the caption spans 132 - 18 = 114 px, and 10 px more separates the next group.
    template <typename ButtonType>
    void iconRow (const juce::String& name, int width, int height, bool on)
    {
        const juce::Button::ButtonState states[] = { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown };
        auto left = cursor.x;
        for (auto state : states)
        {
            auto button = std::make_unique<ButtonType>();
            button->setToggleState (on, juce::dontSendNotification);
            auto* shown = add (std::move (button), juce::jmax (width, 30) + 10, juce::jmax (height, 30) + 6, 4);
            shown->setBounds (shown->getBounds().withSizeKeepingCentre (width, height));
            shown->setState (state); // once in place: joining a parent resets the mouse state
        }
        caption ({ left, cursor.y, cursor.x - left - gap, 30 + 6 }, name);
        cursor.x += 10;
    }

    // Places the widget at the cursor, hands ownership to owned, moves the cursor right by width
    // plus spacing and grows rowHeight; the raw pointer returned is used for captions and later
    // state changes.
    template <typename ComponentType>
    ComponentType* add (std::unique_ptr<ComponentType> component, int width, int height, int spacing = gap)
    {
        auto* c = component.get();
        c->setBounds (cursor.x, cursor.y, width, height);
        addAndMakeVisible (*c);
        owned.add (component.release());
        cursor.x += width + spacing;
        rowHeight = juce::jmax (rowHeight, height);
        return c;
    }

    void caption (juce::Rectangle<int> above, const juce::String& text)
    {
        // The caption box is 12 px wider than the widget and centred on it, starts 4 px below it,
        // and is 28 px tall for up to two lines.
        captions.emplace_back (juce::Rectangle<int> (above.getX() - 6, above.getBottom() + 4, above.getWidth() + 12, 28), text);
    }

    void section (const juce::String& title)
    {
        // A title is 22 px tall across the inner width, and the content starts 34 px below the
        // title's top, back at the left margin.
        titles.emplace_back (juce::Rectangle<int> (margin, cursor.y, sheetWidth - 2 * margin, 22), title);
        cursor = { margin, cursor.y + 34 };
    }

    void nextRow()
    {
        // Moving 38 px past the tallest widget leaves room for the 4 px offset and the 28 px
        // caption box.
        cursor = { margin, cursor.y + rowHeight + 38 };
        rowHeight = 0;
    }

    static constexpr int sheetWidth = 1000, margin = 24, gap = 18;

    Morvex::LookAndFeel lookAndFeel;
    juce::OwnedArray<juce::Component> owned;
    std::vector<std::pair<juce::Rectangle<int>, juce::String>> titles, captions;
    // Layout starts at the left margin, 16 px from the top.
    juce::Point<int> cursor { margin, 16 };
    int rowHeight = 0;
};

/** The overwrite question as the platform box shows it, or nothing without a display. */
juce::Image pictureOfTheOverwriteQuestion()
{
    // Returns an empty image when there is no display or no modal box appeared; otherwise it
    // snapshots the box at 1x and cancels it.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return {};

    Morvex::confirmPresetOverwrite ("Warm", nullptr, {});
    auto* box = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    if (box == nullptr)
        return {};

    auto picture = box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    return picture;
}

// The library look-and-feel is made the default before pictureOfTheOverwriteQuestion runs, so the
// alert box is drawn with it. The sheet lives in the inner braces so it is destroyed before the
// default is reset and before defaultLookAndFeel goes out of scope.
int drawSheet (const juce::File& out)
{

    Morvex::LookAndFeel defaultLookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&defaultLookAndFeel);

    juce::Image sheetPicture;
    {
        Sheet sheet (pictureOfTheOverwriteQuestion());
        const auto once = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, 1.0f);
        const auto twice = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, 2.0f);

        // 1x on top, 2x below it, on one picture.
        const int band = 40;
        // Example: a 1000 × H sheet gives a picture 2000 px wide and 40 + H + 40 + 2H px tall; the
        // 1x snapshot fills only the left half of its band. The image is RGB and starts cleared.
        sheetPicture = juce::Image (juce::Image::RGB, twice.getWidth(), band + once.getHeight() + band + twice.getHeight(), true);
        juce::Graphics g (sheetPicture);
        g.fillAll (juce::Colour (0xff0a0a0a));
        g.setColour (juce::Colours::white);
        g.setFont (Morvex::getLibraryButtonFont());
        g.drawText ("Tonvale Lowgrinder widgets at 1x", 24, 0, 600, band, juce::Justification::centredLeft);
        g.drawImageAt (once, 0, band);
        g.drawText ("at 2x", 24, band + once.getHeight(), 600, band, juce::Justification::centredLeft);
        g.drawImageAt (twice, 0, band + once.getHeight() + band);
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    out.getParentDirectory().createDirectory();
    // On success the written path goes to standard output; a file that cannot be written gives 1.
    if (! PictureProgram::writePicture (sheetPicture, out))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }

    std::cout << out.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // A wrong argument count makes run print the usage and return 2 without drawing.
    return PictureProgram::run (argc, argv, "lowgrinder_widget_sheet OUT.png", [] (const juce::File& out) { return drawSheet (out); });
}

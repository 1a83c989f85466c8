#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Message boxes of the widget library. Each returns at once; the optional callback runs later on the
    message thread with the index of the pressed button, in the order the buttons were added (the
    question: 0 "YES", 1 "NO"). A box closed without a button press (Escape, the window's close button,
    or another part of the program ending the modal state) reports 1, as "NO" does.
*/
namespace Morvex
{
/** Breaks an alert's text into the lines it shows in the given width. Lines end where the text has a
    line break; in between, words wrap at blanks. A path or web address (from a word that starts with
    "/" or "~/" or holds "://" to the end of its line) is one unit: it stays with the words before it
    when it fits there, else it starts a line of its own, and only where it is wider than the whole
    width does it break, after a "/". A blank inside a folder name never breaks a line. A single
    name wider than the whole width is the only thing ever cut between characters. */
juce::StringArray breakAlertText (const juce::String& text, const juce::Font& font, float width);

/** The library's message box: the icon in the top-left corner, the title and message beside it,
    broken by breakAlertText, and the buttons in a row at the bottom right. The box takes the width
    its longest path needs to stay on one line, up to most of its screen's width. It lays itself out
    when it is shown (the look-and-feel's createAlertWindow makes one; buttons may be added to it
    until then) and draws through the look-and-feel's drawAlertBox.
*/
class AlertBox : public juce::AlertWindow
{
public:
    AlertBox (const juce::String& title, const juce::String& message, juce::MessageBoxIconType iconType,
              juce::Component* owner);

    /** Sizes the box to its text and buttons, keeping its centre on its screen, and places the
        buttons. Runs when the box is shown; call it again after adding buttons to a box on show. */
    void layOut();

    /** The widest the box may become on a screen area this wide. */
    static int maximumWidthFor (int screenWidth);

    /** Where the icon, the title's and the message's lines and the buttons lie, in the box's own
        coordinates, as of the last layOut. */
    juce::Rectangle<int> getIconArea() const { return iconArea; }
    juce::Rectangle<int> getTitleArea() const { return titleArea; }
    juce::Rectangle<int> getMessageArea() const { return messageArea; }
    const juce::StringArray& getTitleLines() const { return titleLines; }
    const juce::StringArray& getMessageLines() const { return messageLines; }
    const juce::String& getMessageText() const { return message; }

    /** The distance between the baselines of two lines in this font. */
    static int lineHeight (const juce::Font& font);

    /** Gaps of the layout at scale 1. */
    static constexpr int margin = 22, iconSize = 40, iconGap = 18, titleGap = 6, buttonGap = 22, buttonSpacing = 10;

protected:
    void visibilityChanged() override;
    void lookAndFeelChanged() override;

private:
    juce::String message;
    juce::StringArray titleLines, messageLines;
    juce::Rectangle<int> iconArea, titleArea, messageArea;

    JUCE_DECLARE_NON_COPYABLE (AlertBox)
};

/** The key that presses a box's button besides Return or Escape: its text's first letter (Y for
    YES), or none when another of the box's buttons starts with the same letter. */
juce::KeyPress buttonLetter (const juce::StringArray& buttonTexts, int index);

/** The result a box reports when it was closed without a button press. */
inline constexpr int alertDismissedResult = 1;

/** Shows the box the options describe and reports the pressed button's index to the callback. */
using AlertPresenter = std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)>;

/** Replaces how boxes are shown (tests answer them without a window); an empty presenter restores the
    default box. Returns the presenter that was in place. Message thread only. */
AlertPresenter setAlertPresenter (AlertPresenter presenter);

/** Shows the box as a JUCE alert window: the first button answers to Return, each button to its
    letter (buttonLetter), and the callback gets
    the pressed button's index, or alertDismissedResult when the box closes in any other way. */
void showAlertWindow (const juce::MessageBoxOptions& options, std::function<void (int)> callback);

/** Repaints every window on the desktop. Call it as a window of ours opens. A box or a dialog
    usually opens just as the window that asked for it closes (a menu, a file chooser). Opening it
    makes JUCE wait on the X server, which reads the windows' exposure events for the closed
    window's place into Xlib's queue. JUCE's loop looks at that queue only when more events arrive,
    so until then the closed window's picture stays on the windows below. Repainting them puts it
    right. */
void repaintDesktopWindows();

/** A box with one "OK" button. */
void showAlert (const juce::String& title, const juce::String& message, juce::Component* associatedComponent,
                std::function<void (int)> callback, juce::MessageBoxIconType iconType);

/** A question with the buttons "YES" (0) and "NO" (1); only a press of "YES" reports 0. */
void showYesNoQuestion (const juce::String& title, const juce::String& message, juce::Component* associatedComponent,
                        std::function<void (int)> callback);

/** Asks before a preset file is overwritten; the callback saves on 0. A file outside the preset
    folder is given as outsideFile, and the question names it in full, so that "YES" is an answer
    about that very file. */
void confirmPresetOverwrite (const juce::String& presetName, juce::Component* associatedComponent,
                             std::function<void (int)> callback, const juce::File& outsideFile = {});

/** Tells that the preset file was made by a newer version of the plug-in. */
void showNewerPresetVersionAlert (const juce::String& fileName, juce::Component* associatedComponent,
                                  std::function<void (int)> callback);

void showUserManualNotFoundAlert (juce::Component* associatedComponent);

/** Tells that a folder, document or web address could not be opened, and why. */
void showCouldNotOpenAlert (const juce::String& target, const juce::String& problem, juce::Component* associatedComponent);

void showImpulseResponsePathTooLongAlert (juce::Component* associatedComponent);
void showUnknownImpulseResponseFormatAlert (juce::Component* associatedComponent);
void showNearMissAlert (const juce::String& message, juce::Component* associatedComponent);
void showTryAgainAlert (const juce::String& message, juce::Component* associatedComponent);
} // namespace Morvex

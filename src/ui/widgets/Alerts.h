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
/** The result a box reports when it was closed without a button press. */
inline constexpr int alertDismissedResult = 1;

/** Shows the box the options describe and reports the pressed button's index to the callback. */
using AlertPresenter = std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)>;

/** Replaces how boxes are shown (tests answer them without a window); an empty presenter restores the
    default box. Returns the presenter that was in place. Message thread only. */
AlertPresenter setAlertPresenter (AlertPresenter presenter);

/** Shows the box as a JUCE alert window: the first button answers to Return, and the callback gets
    the pressed button's index, or alertDismissedResult when the box closes in any other way. */
void showAlertWindow (const juce::MessageBoxOptions& options, std::function<void (int)> callback);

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

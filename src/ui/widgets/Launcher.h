#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Morvex::Platform
{
/** What became of a target handed to the desktop: opened, or why not, in words for the user. */
struct LaunchOutcome
{
    bool opened = false;
    juce::String problem;
};

/** Opens folders and documents with the desktop's own handler, and web pages in the browser. */
class Launcher
{
public:
    virtual ~Launcher() = default;

    /** Opens a folder, a document or an http(s) address. False when the target was refused (see
        isSafeToOpen) or could not be handed over. */
    virtual bool open (const juce::String& target) = 0;

    /** Opens the target and tells whenKnown what became of it, once that is known: at once when it
        could not be handed over, later (on the message thread) when the desktop's opener answers.
        The default tells open()'s answer at once. Message thread only. */
    virtual void openAndReport (const juce::String& target, std::function<void (const LaunchOutcome&)> whenKnown);
};

/** Whether a target may be opened at all: an http or https address, an existing folder, or an
    existing regular file that nobody may execute, named by its full path. An executable file is never
    handed to the desktop, which might run it. */
bool isSafeToOpen (const juce::String& target);

/** Runs xdg-open with the target as its single argument: no shell reads the text, so quotes, blanks
    and $(...) in a path are only characters of the path. The opener runs detached; nothing waits for
    the application it starts. Its exit status is watched from the message loop without blocking it:
    xdg-open exits with an error when no application can open the target (3) or the one it started
    failed (4), and openAndReport passes that on. */
class XdgOpenLauncher : public Launcher
{
public:
    explicit XdgOpenLauncher (juce::String program = "xdg-open");
    bool open (const juce::String& target) override;
    void openAndReport (const juce::String& target, std::function<void (const LaunchOutcome&)> whenKnown) override;

private:
    juce::String program;
};

/** The launcher every panel uses: an XdgOpenLauncher unless replaced. */
Launcher& getLauncher();

/** Replaces the launcher (tests record what would be opened); nullptr restores the production one. */
void setLauncher (std::unique_ptr<Launcher> launcher);

/** Opens the target through the launcher in use. When it cannot be opened (refused, no xdg-open, or
    xdg-open reporting that it failed) an alert tells the user what could not be opened and why, as
    long as `owner` (the control that asked, if any) still exists. Message thread only. */
void openOrExplain (const juce::String& target, juce::Component* owner);
} // namespace Morvex::Platform

#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Morvex::Platform
{
/** Opens folders and documents with the desktop's own handler, and web pages in the browser. */
class Launcher
{
public:
    virtual ~Launcher() = default;

    /** Opens a folder, a document or an http(s) address. False when the target was refused (see
        isSafeToOpen) or could not be handed over. */
    virtual bool open (const juce::String& target) = 0;
};

/** Whether a target may be opened at all: an http or https address, an existing folder, or an
    existing regular file that nobody may execute, named by its full path. An executable file is never
    handed to the desktop, which might run it. */
bool isSafeToOpen (const juce::String& target);

/** Runs xdg-open with the target as its single argument: no shell reads the text, so quotes, blanks
    and $(...) in a path are only characters of the path. The opener runs detached; nothing waits for
    the application it starts. */
class XdgOpenLauncher : public Launcher
{
public:
    explicit XdgOpenLauncher (juce::String program = "xdg-open");
    bool open (const juce::String& target) override;

private:
    juce::String program;
};

/** The launcher every panel uses: an XdgOpenLauncher unless replaced. */
Launcher& getLauncher();

/** Replaces the launcher (tests record what would be opened); nullptr restores the production one. */
void setLauncher (std::unique_ptr<Launcher> launcher);
} // namespace Morvex::Platform

// Writes a picture of each message box the editor shows, drawn by the box's own window with the
// library's look-and-feel (as the editor installs it), at 1x and 2x: OUTDIR/alert-NAME.png and
// OUTDIR/alert-NAME@2x.png. scripts/screenshots.sh runs it under Xvfb.
#include "Alerts.h"
#include "LookAndFeel.h"
#include "PictureProgram.h"

#include <iostream>

namespace
{
// Pairs the name part of the output files with the call that brings that box up as a modal window.
struct Box
{
    const char* name;
    std::function<void()> show;
};

// Returns 1 without a display, or when any box fails to appear or to be written, and 0 otherwise.
// Each box is shown, snapshotted at scale 1 and 2, and cancelled before the next is shown, so the
// modal component at index 0 is the box just opened.
int drawBoxes (const juce::File& folder)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cerr << "lowgrinder_alert_pictures needs a display\n";
        return 1;
    }

    Morvex::LookAndFeel lookAndFeel;
    // The look-and-feel is a local, so the default is reset to null before the function returns.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    const juce::String manual = "/opt/Morvex/User Manuals/TonvaleLowgrinder Manual.pdf";
    const juce::String presets = "/home/musician/Documents/Morvex/Presets/TonvaleLowgrinder";
    const juce::String deepFolder = "/home/musician/Music/Projects 2026/Spring Album Sessions/Bass Tracking Day Two/"
                                    "Reamped Takes/Alternate Presets For The Bridge Section";
    // The paths are fixed strings, not read from disk, so the text in each box does not depend on
    // the machine it runs on.
    const Box boxes[] = {
        { "manual-not-found", [] { Morvex::showUserManualNotFoundAlert (nullptr); } },
        { "could-not-open-manual", [&] { Morvex::showCouldNotOpenAlert (manual, "No application that can open it was found on this system.", nullptr); } },
        { "could-not-open-presets", [&] { Morvex::showCouldNotOpenAlert (presets, "Opening folders, documents and web pages needs xdg-open, which is not installed (on Debian it comes with the package xdg-utils).", nullptr); } },
        { "could-not-open-web", [] { Morvex::showCouldNotOpenAlert ("https://morvex.example/", "The application that should have opened it failed.", nullptr); } },
        { "could-not-open-deep-folder", [&] { Morvex::showCouldNotOpenAlert (deepFolder, "It does not exist.", nullptr); } },
        { "default-size", [] { Morvex::showAlert ("Tonvale Lowgrinder", "The default size could not be saved.", nullptr, {}, juce::MessageBoxIconType::WarningIcon); } },
        { "newer-preset", [] { Morvex::showNewerPresetVersionAlert ("Fat and Bright.zorta", nullptr, {}); } },
        { "overwrite", [] { Morvex::confirmPresetOverwrite ("Fat and Bright", nullptr, {}); } },
    };

    folder.createDirectory();
    auto* modal = juce::ModalComponentManager::getInstance();
    int failures = 0;

    for (const auto& box : boxes)
    {
        box.show();
        auto* window = modal->getModalComponent (0);

        if (window == nullptr)
        {
            std::cerr << box.name << ": no box was shown\n";
            ++failures;
            continue;
        }

        for (const auto scale : { 1, 2 })
        {
            const auto picture = window->createComponentSnapshot (window->getLocalBounds(), true, (float) scale);
            const auto file = folder.getChildFile (juce::String ("alert-") + box.name + (scale == 1 ? "" : "@2x") + ".png");
            if (! PictureProgram::writePicture (picture, file))
            {
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                ++failures;
            }
        }

        modal->cancelAllModalComponents();
        // Gives the message loop 50 ms to process the cancellation before the next box is shown.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // Argument checking and framework start-up happen in run; a wrong argument count returns 2
    // before anything is drawn.
    return PictureProgram::run (argc, argv, "lowgrinder_alert_pictures OUTDIR", [] (const juce::File& folder) { return drawBoxes (folder); });
}

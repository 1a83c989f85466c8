/*
 * Makes save choosers through one replaceable maker kept in a function-local static; the native
 * chooser runs the framework's file chooser asynchronously and passes its result to the caller's
 * callback.
 */
#include "SaveChooser.h"

#include "Alerts.h"

namespace Morvex::Platform
{
namespace
{
std::function<std::unique_ptr<SaveChooser>()>& chooserMaker()
{
    static std::function<std::unique_ptr<SaveChooser>()> maker;
    return maker;
}
} // namespace

void NativeSaveChooser::chooseFileToSave (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                                          std::function<void (const juce::File&)> done)
{
    // Held as a member so the chooser outlives this call while its dialog is open.
    chooser = std::make_unique<juce::FileChooser> (title, startFolder, pattern, true, false, nullptr);
    chooser->launchAsync (browserFlags, [done = std::move (done)] (const juce::FileChooser& finished)
                          { done (finished.getResult()); });
    repaintDesktopWindows(); // the menu that asked for the dialog has just closed
}

std::unique_ptr<SaveChooser> makeSaveChooser()
{
    // An empty maker tests false, so the native chooser is used until a maker is set.
    if (auto& maker = chooserMaker())
        return maker();

    return std::make_unique<NativeSaveChooser>();
}

void setSaveChooserMaker (std::function<std::unique_ptr<SaveChooser>()> maker)
{
    chooserMaker() = std::move (maker);
}
} // namespace Morvex::Platform

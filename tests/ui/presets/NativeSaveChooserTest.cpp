/*
 * Checks the save chooser's fallback path, in which it opens the framework's own file chooser
 * dialog. Each test skips if a desktop dialog program is found, because no framework dialog would
 * open then. findChild searches the modal dialog's component tree for the file browser and the
 * Save button. Each fixture instance gets its own temporary folder, and TearDown closes any modal
 * component before deleting that folder.
 */
#include "PresetsTestSupport.h"
#include "RealScreen.h"
#include "UiTestSupport.h"
#include "platform/SaveChooser.h"

#include <optional>

namespace
{
// Searches depth first in child order and returns the first component of the type that passes
// matches. An empty matches accepts any component of that type, and nullptr comes back when
// nothing in the tree qualifies.
template <typename ComponentType>
ComponentType* findChild (juce::Component& parent, const std::function<bool (ComponentType&)>& matches = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*> (child); found != nullptr && (! matches || matches (*found)))
            return found;

        // The child's own subtree is searched only after the child itself failed to match, so a
        // nearer sibling never beats an earlier child's descendant.
        if (auto* deeper = findChild<ComponentType> (*child, matches))
            return deeper;
    }

    return nullptr;
}

bool desktopDialogProgramInstalled()
{
    // Each program is looked up with which, where an exit code of 0 means found. A lookup that
    // fails to start or runs past the event deadline counts as not installed.
    for (const auto* program : { "zenity", "kdialog" })
    {
        juce::ChildProcess which;

        if (which.start (juce::StringArray { "which", program }) && which.waitForProcessToFinish (UiTest::eventDeadlineMilliseconds) && which.getExitCode() == 0)
            return true;
    }

    return false;
}

struct NativeSaveChooserTest : public UiTest::DesktopWindowTest
{
    void TearDown() override
    {
        // Any dialog left open by an ASSERT that returned early is closed here, so it cannot carry
        // over into the next test.
        dismissModalComponents();
        folder.deleteRecursively();
        UiTest::DesktopWindowTest::TearDown();
    }

    const juce::File folder = PresetsTestSupport::uniqueTempFolder ("lowgrinder-save-dialog");
};
} // namespace

// Without zenity or kdialog the framework shows its own dialog, which asks before replacing a file only
// when told to.
TEST_F (NativeSaveChooserTest, AsksBeforeAnExistingPresetIsReplaced)
{
    if (desktopDialogProgramInstalled())
        GTEST_SKIP() << "zenity or kdialog is installed: the desktop's own dialog would open";

    ASSERT_TRUE (folder.createDirectory());
    // An existing file under the name to be typed makes the Save click run into the replace
    // question.
    ASSERT_TRUE (folder.getChildFile ("Warm.zorta").replaceWithText ("<morvexPatch/>"));

    Morvex::Platform::NativeSaveChooser chooser;
    std::optional<juce::File> chosen;
    chooser.chooseFileToSave ("Save", folder, "*.zorta", [&chosen] (const juce::File& file) { chosen = file; });

    juce::FileChooserDialogBox* dialog = nullptr;
    // The dialog is opened asynchronously, so the message loop is pumped until the dialog box
    // becomes the modal component.
    ASSERT_TRUE (UiTest::pumpUntil ([&dialog]
                                    {
                                        dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
                                        return dialog != nullptr;
                                    }))
        << "the save dialog never opened";

    auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (browser->isSaveMode());
    EXPECT_TRUE (browser->getRoot() == folder);

    auto* save = findChild<juce::TextButton> (*dialog, [] (juce::TextButton& button) { return button.getButtonText() == "Save"; });
    ASSERT_NE (save, nullptr);
    browser->setFileName ("Warm.zorta");
    save->triggerClick();

    // An alert window that becomes modal after the click means the dialog stopped to ask before
    // replacing the file.
    ASSERT_TRUE (UiTest::pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr; }))
        << "the dialog replaced Warm.zorta without asking";
    // The callback has not been called, because the replace question is still unanswered.
    EXPECT_FALSE (chosen.has_value());
}

// The dialog opens as the menu that asked for it closes. The window below must draw itself again
// where the menu was while the dialog is open.
TEST_F (NativeSaveChooserTest, AMenuThatOpensTheDialogLeavesNoPictureOfItselfBehind)
{
    if (desktopDialogProgramInstalled())
        GTEST_SKIP() << "zenity or kdialog is installed: the desktop's own dialog would open";

    ASSERT_TRUE (folder.createDirectory());
    std::unique_ptr<Morvex::Platform::NativeSaveChooser> chooser;
    std::optional<juce::File> chosen;

    const auto failure = UiTest::checkMenuLeavesNoPictureBehind ({
        [&] (juce::Component&)
        {
            // Each time the helper chooses the menu item, the run starts with no answer and a new
            // chooser, and the reassignment destroys the previous chooser.
            chosen.reset();
            chooser = std::make_unique<Morvex::Platform::NativeSaveChooser>();
            chooser->chooseFileToSave ("Save", folder, "*.zorta", [&chosen] (const juce::File& file) { chosen = file; });
        },
        [] { return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()); },
        [&]
        {
            ASSERT_TRUE (UiTest::pumpUntil ([&chosen] { return chosen.has_value(); })) << "the cancelled dialog never answered";
            // A cancelled dialog answers with a default-constructed File rather than by not
            // calling back.
            EXPECT_EQ (*chosen, juce::File());
        },
    });
    EXPECT_TRUE (failure.isEmpty()) << failure;
}

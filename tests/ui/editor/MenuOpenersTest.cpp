/*
 * Tests the preset-menu entries that hand a folder, the user manual or the web link to the
 * desktop. Each test installs an XdgOpenLauncher aimed at a shell script written to the scratch
 * folder under the name xdg-open, then opens the editor and chooses entries. Every message box
 * goes to the recording alert presenter, except in the last test, which takes the presenter out to
 * inspect the real box. The tests cover four outcomes: a script that exits 3 gives a "no
 * application" message, a missing script gives a "needs xdg-open" message, a script that succeeds
 * shows nothing and closes its pipes, and the drawn box must keep its icon, path and OK button
 * readable.
 */
#include "EditorTestSupport.h"
#include "Launcher.h"
#include "RecordingAlertPresenter.h"

#include <sys/stat.h>

using namespace EditorTest;
using namespace Morvex::Tonvale::Menu;

namespace
{
// Outcomes from the launched script arrive asynchronously, so each wait pumps messages for up to
// 30 seconds.
constexpr int answerDeadlineMs = 30000;

/** The real editor with the launcher in use replaced by the production one running a stand-in for
    xdg-open, and the message boxes recorded. */
class MenuOpenersTest : public EditorFixture
{
protected:
    void TearDown() override
    {
        // Clears the launcher this test installed before the fixture closes the editor and drops
        // the scratch folders.
        Morvex::Platform::setLauncher (nullptr);
        EditorFixture::TearDown();
    }

    /** xdg-open as a script with this body, in the scratch folder. */
    juce::String fakeOpener (const juce::String& body) const
    {
        // The same path is used, without being created, by the test that needs xdg-open to be
        // missing.
        const auto file = roots.root.getChildFile ("bin").getChildFile ("xdg-open");
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        // A shebang line plus the body, with LF line endings so that /bin/sh can run it.
        EXPECT_TRUE (file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n"));
        // Mode 0755 makes the script executable; without it the launcher could not run it.
        EXPECT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0755), 0);
        return file.getFullPathName();
    }

    /** The three entries that hand something to the desktop, with what each hands over. */
    struct Entry
    {
        int item;
        // The exact text each entry's message must quote after "Could not open".
        juce::String target;
    };
    std::vector<Entry> entries() const
    {
        return { { goToPresetFolderItem, Morvex::getPresetFolder (true).getFullPathName() },
                 { userManualItem, ProductInfo::userManualFile().getFullPathName() },
                 { visitWebSiteItem, ProductInfo::webLink } };
    }

    UiTest::RecordingAlertPresenter alerts;
};
} // namespace

TEST_F (MenuOpenersTest, WhenNoApplicationCanOpenItTheUserIsToldWhatAndWhy)
{
    // With the manual present, its entry goes to the launcher rather than stopping at the "User
    // Manual not found" alert.
    PresetsTestSupport::writeFile (ProductInfo::userManualFile(), "%PDF-1.4");
    Morvex::Platform::setLauncher (std::make_unique<Morvex::Platform::XdgOpenLauncher> (fakeOpener ("exit 3")));
    auto& menu = openEditor().getTopPanel().getPresetMenu();

    for (const auto& entry : entries())
    {
        alerts.shown.clear();
        menu.menuItemChosen (entry.item);
        // The failure is only known once the script exits, so the test waits for the alert instead
        // of checking at once.
        ASSERT_TRUE (UiTest::pumpUntil ([this] { return ! alerts.shown.empty(); }, answerDeadlineMs))
            << "menu item " << entry.item << " failed to open " << entry.target << " and said nothing";
        EXPECT_EQ (alerts.shown[0].getMessage(),
                   "Could not open " + entry.target + "\nNo application that can open it was found on this system.");
    }
}

TEST_F (MenuOpenersTest, WithoutXdgOpenEachEntrySaysWhatIsMissing)
{
    Morvex::Platform::setLauncher (
        std::make_unique<Morvex::Platform::XdgOpenLauncher> (roots.root.getChildFile ("bin").getChildFile ("xdg-open").getFullPathName()));
    auto& menu = openEditor().getTopPanel().getPresetMenu();

    // No manual installed: its own alert.
    menu.menuItemChosen (userManualItem);
    // Here the alert is already recorded without pumping: a missing opener is reported at once.
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].getMessage(), "User Manual not found");

    PresetsTestSupport::writeFile (ProductInfo::userManualFile(), "%PDF-1.4");
    for (const auto& entry : entries())
    {
        alerts.shown.clear();
        menu.menuItemChosen (entry.item);
        ASSERT_EQ (alerts.shown.size(), 1u) << "menu item " << entry.item;
        EXPECT_EQ (alerts.shown[0].getMessage(), "Could not open " + entry.target
                                                     + "\nOpening folders, documents and web pages needs xdg-open, which is not installed "
                                                       "(on Debian it comes with the package xdg-utils).");
    }
}

TEST_F (MenuOpenersTest, AnOpenerThatSucceedsShowsNothing)
{
    PresetsTestSupport::writeFile (ProductInfo::userManualFile(), "%PDF-1.4");
    const auto record = roots.root.getChildFile ("opened.txt");
    Morvex::Platform::setLauncher (std::make_unique<Morvex::Platform::XdgOpenLauncher> (
        fakeOpener ("printf '%s\\n' \"$1\" >> '" + record.getFullPathName() + "'")));
    auto& menu = openEditor().getTopPanel().getPresetMenu();
    // The count of open descriptors is taken before any opening, so leaked pipes would show
    // afterwards.
    const auto descriptorsBefore = UiTest::openFileDescriptors();

    juce::StringArray expected;
    for (const auto& entry : entries())
    {
        menu.menuItemChosen (entry.item);
        expected.add (entry.target);
        // Waits until the record lists every target chosen so far, in order.
        ASSERT_TRUE (UiTest::pumpUntil ([&] { return juce::StringArray::fromLines (record.loadFileAsString().trimEnd()) == expected; },
                                        answerDeadlineMs))
            << "xdg-open was never run with " << entry.target;
    }

    // Each opening's outcome comes through a pipe that is closed once it has been told.
    ASSERT_TRUE (UiTest::pumpUntil ([descriptorsBefore] { return UiTest::openFileDescriptors() <= descriptorsBefore; }, answerDeadlineMs))
        << "not every opening's outcome came";
    EXPECT_TRUE (alerts.shown.empty());
}

TEST_F (MenuOpenersTest, TheBoxesAsShownHaveTheirIconWholeThePathOnOneLineAndALiveOk)
{
    Morvex::Platform::setLauncher (std::make_unique<Morvex::Platform::XdgOpenLauncher> (fakeOpener ("exit 3")));
    auto& menu = openEditor().getTopPanel().getPresetMenu();
    const auto recording = Morvex::setAlertPresenter ({});
    const auto manual = ProductInfo::userManualFile().getFullPathName();
    // The manual's folder has a blank in its name, which the line-break check below relies on.
    ASSERT_TRUE (manual.contains ("/User Manuals/")) << "the manual's folder has a blank in its name";

    auto* modal = juce::ModalComponentManager::getInstance();
    // Returns nullptr on timeout, or when the first modal component is not an AlertBox.
    const auto openedBox = [modal]() -> Morvex::AlertBox*
    {
        if (! UiTest::pumpUntil ([modal] { return modal->getNumModalComponents() > 0 && modal->getModalComponent (0)->isShowing(); },
                                 answerDeadlineMs))
            return nullptr;
        return dynamic_cast<Morvex::AlertBox*> (modal->getModalComponent (0));
    };

    // Without the manual, then with it and nothing to open it.
    for (const bool installed : { false, true })
    {
        if (installed)
            PresetsTestSupport::writeFile (ProductInfo::userManualFile(), "%PDF-1.4");

        menu.menuItemChosen (userManualItem);
        auto* box = openedBox();
        ASSERT_NE (box, nullptr) << "no box of the library's was shown (manual installed: " << installed << ")";

        const auto& lines = box->getMessageLines();
        if (installed)
        {
            // The scratch folder makes the path long: whole where the text is wide enough for it,
            // else broken only after a slash (never at the blank in "User Manuals").
            const auto font = box->getLookAndFeel().getAlertWindowMessageFont();
            // When the path fits the message area it must appear whole on one line. Otherwise
            // every path line but the last ends with "/", and together they rebuild the path.
            if (font.getStringWidthFloat (manual) <= (float) box->getMessageArea().getWidth())
            {
                EXPECT_TRUE (lines.contains ("Could not open " + manual) || lines.contains (manual)) << lines.joinIntoString (" | ");
            }
            else
            {
                ASSERT_GE (lines.size(), 4) << lines.joinIntoString (" | ");
                EXPECT_EQ (lines[0], "Could not open");
                // Drops the first line, "Could not open", and the last line, leaving only the
                // lines that hold the path.
                const juce::StringArray pathLines (lines.begin() + 1, lines.size() - 2);
                for (int i = 0; i + 1 < pathLines.size(); ++i)
                    EXPECT_TRUE (pathLines[i].endsWith ("/")) << "broken inside a name: " << lines.joinIntoString (" | ");
                EXPECT_EQ (pathLines.joinIntoString (""), manual);
            }
        }
        else
            EXPECT_EQ (lines, juce::StringArray ("User Manual not found"));

        // The icon must lie inside the box even after the box is inset by half its margin.
        EXPECT_TRUE (box->getLocalBounds().reduced (Morvex::AlertBox::margin / 2).contains (box->getIconArea()))
            << "the icon " << box->getIconArea().toString() << " is cut off by the box " << box->getLocalBounds().toString();

        juce::TextButton* ok = nullptr;
        for (auto* child : box->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                ok = button;
        ASSERT_NE (ok, nullptr);
        EXPECT_EQ (ok->getButtonText(), "OK");

        const auto picture = UiTest::snapshot (*box);
        const auto body = UiTest::commonestColour (picture, ok->getBounds().reduced (3));
        // A contrast of at least 7 between the button's commonest colour and its most contrasting
        // pixel means the label is drawn brightly.
        EXPECT_GE (UiTest::contrastRatio (UiTest::mostContrastingPixel (picture, ok->getBounds().reduced (3), body), body), 7.0)
            << "the OK text is too dim: the button reads as disabled";

        UiTest::PeerInput (*box).click (*ok);
        // Clicking OK must close the box and leave no modal component.
        ASSERT_TRUE (UiTest::pumpUntil ([modal] { return modal->getNumModalComponents() == 0; }, answerDeadlineMs)) << "OK did not close the box";
    }

    Morvex::setAlertPresenter (recording);
}

/*
 * Tests that XdgOpenLauncher turns the opener's exit status, a missing opener or a refused target
 * into a LaunchOutcome passed to a callback, and that openOrExplain shows an alert only while its
 * owner component still exists. Each test writes shell scripts into a fresh temporary folder made
 * in SetUp and passes a script's path to XdgOpenLauncher as the program to run. It then pumps the
 * message loop until the callback has fired. The slow scripts poll for a "go" file, so the test
 * decides when the opener answers, and TearDown deletes the folder with everything in it.
 */
#include "Launcher.h"
#include "RecordingAlertPresenter.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

using Morvex::Platform::LaunchOutcome;
using Morvex::Platform::XdgOpenLauncher;

namespace
{
/** Long enough for a loaded machine running the sanitizer build; the outcome usually comes at once. */
constexpr int answerDeadlineMs = 30000;

/** Stand-ins for xdg-open (shell scripts in a scratch folder) and a document to open with them. */
class LauncherReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        // The document has to exist on disk, because a target that does not exist is refused
        // before any opener runs.
        ASSERT_TRUE (document.replaceWithText ("%PDF-1.4"));
    }

    void TearDown() override { folder.deleteRecursively(); }

    /** An executable script with this body, standing in for xdg-open. */
    juce::String opener (const juce::String& name, const juce::String& body) const
    {
        const auto file = folder.getChildFile (name);
        // The false, false and "\n" arguments write plain text with no byte-order mark and LF line
        // endings, so the "#!/bin/sh" line is the first thing in the file.
        EXPECT_TRUE (file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n"));
        // EXPECT is used instead of ASSERT because gtest's ASSERT macros only work in functions
        // that return void, and this helper returns the path.
        EXPECT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0755), 0);
        return file.getFullPathName();
    }

    /** Opens the document with the launcher and waits for what it tells. */
    static std::optional<LaunchOutcome> openAndWait (Morvex::Platform::Launcher& launcher, const juce::String& target)
    {
        // Held in a shared_ptr so that a callback arriving after the deadline writes into live
        // storage, not into a local that has gone out of scope.
        auto told = std::make_shared<std::optional<LaunchOutcome>>();
        launcher.openAndReport (target, [told] (const LaunchOutcome& outcome) { *told = outcome; });
        // The result of pumpUntil is ignored here; callers find a timeout by seeing that the
        // returned optional is empty.
        UiTest::pumpUntil ([told] { return told->has_value(); }, answerDeadlineMs);
        return *told;
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("lowgrinder-launcher-report-"
                                                 + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    const juce::File document = folder.getChildFile ("TonvaleLowgrinder Manual.pdf");
};
} // namespace

// Each exit status maps to its own problem text, and any other status falls back to a generic text
// with the number in it. The opener's file name, fake-xdg-open, appears in the texts for status 1,
// for unknown statuses and for a kill by signal.
TEST_F (LauncherReportTest, TellsWhatTheOpenersExitStatusMeans)
{
    const struct
    {
        const char* script;
        bool opened;
        const char* problem;
    } cases[] = {
        { "exit 0", true, "" },
        { "exit 3", false, "No application that can open it was found on this system." },
        { "exit 4", false, "The application that should have opened it failed." },
        { "exit 2", false, "It does not exist." },
        { "exit 1", false, "fake-xdg-open did not understand what it was asked to open." },
        { "exit 9", false, "fake-xdg-open failed (exit status 9)." },
        { "kill -9 $$", false, "fake-xdg-open was stopped before it could open it." },
    };

    for (const auto& c : cases)
    {
        // The same script file is rewritten on each pass, and a new launcher is built for it each
        // time.
        XdgOpenLauncher launcher (opener ("fake-xdg-open", c.script));
        const auto outcome = openAndWait (launcher, document.getFullPathName());
        ASSERT_TRUE (outcome.has_value()) << c.script << ": the launcher never told what became of the document";
        EXPECT_EQ (outcome->opened, c.opened) << c.script;
        EXPECT_EQ (outcome->problem, c.problem) << c.script;
    }
}

TEST_F (LauncherReportTest, AMissingOpenerOrARefusedTargetIsToldAtOnce)
{
    // Returns straight after openAndReport without pumping the message loop, so a filled optional
    // proves the callback ran during the call itself.
    auto toldAtOnce = [] (Morvex::Platform::Launcher& launcher, const juce::String& target)
    {
        std::optional<LaunchOutcome> told;
        launcher.openAndReport (target, [&told] (const LaunchOutcome& outcome) { told = outcome; });
        return told;
    };

    // Points at an xdg-open path inside the scratch folder, where no such file is ever created.
    XdgOpenLauncher missing (folder.getChildFile ("xdg-open").getFullPathName());
    const auto noOpener = toldAtOnce (missing, document.getFullPathName());
    ASSERT_TRUE (noOpener.has_value());
    EXPECT_FALSE (noOpener->opened);
    EXPECT_EQ (noOpener->problem,
               "Opening folders, documents and web pages needs xdg-open, which is not installed (on Debian it comes with the package xdg-utils).");

    // This opener would report success, so each failure below must come from the launcher refusing
    // the target before it runs anything.
    XdgOpenLauncher launcher (opener ("fake-xdg-open", "exit 0"));
    const struct
    {
        juce::String target;
        const char* problem;
    } refused[] = {
        { folder.getChildFile ("gone.pdf").getFullPathName(), "It does not exist." },
        { folder.getChildFile ("fake-xdg-open").getFullPathName(), "It is a program, and programs are never started from here." },
        { "TonvaleLowgrinder Manual.pdf", "It does not exist." },
    };

    // The relative name is expected to count as missing, and the executable script that was just
    // written is refused as a program.
    for (const auto& r : refused)
    {
        const auto outcome = toldAtOnce (launcher, r.target);
        ASSERT_TRUE (outcome.has_value()) << r.target;
        EXPECT_FALSE (outcome->opened) << r.target;
        EXPECT_EQ (outcome->problem, r.problem) << r.target;
    }
}

TEST_F (LauncherReportTest, AnOpenerThatRunsLongHoldsNothingUp)
{
    // The opener says it started, then waits for the test's word before failing (as xdg-open can
    // run in the foreground for as long as the application it started).
    const auto started = folder.getChildFile ("started");
    const auto go = folder.getChildFile ("go");
    // The loop gives up after 1200 waits of 0.05 s, about 60 s, so a failed test cannot leave the
    // script running for ever.
    XdgOpenLauncher launcher (opener ("slow-xdg-open", "touch '" + started.getFullPathName() + "'\ni=0\n"
                                                           + "while [ ! -e '" + go.getFullPathName()
                                                           + "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\nexit 3"));

    auto told = std::make_shared<std::optional<LaunchOutcome>>();
    launcher.openAndReport (document.getFullPathName(), [told] (const LaunchOutcome& outcome) { *told = outcome; });

    // The message loop runs on while the opener waits.
    ASSERT_TRUE (UiTest::pumpUntil ([&started] { return started.exists(); }, answerDeadlineMs)) << "the opener never started";
    EXPECT_FALSE (told->has_value()) << "an outcome was told before the opener had answered";

    // Creating the go file ends the script's loop, and it then exits with status 3.
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (UiTest::pumpUntil ([told] { return told->has_value(); }, answerDeadlineMs)) << "the opener's failure never came";
    EXPECT_FALSE ((*told)->opened);
}

TEST_F (LauncherReportTest, OpenOrExplainAlertsWithTheTargetAndTheReasonWhileItsOwnerLives)
{
    UiTest::RecordingAlertPresenter alerts;
    // The launcher is installed globally and is reset at the end of the test.
    Morvex::Platform::setLauncher (std::make_unique<XdgOpenLauncher> (opener ("fake-xdg-open", "exit 3")));

    juce::Component owner;
    Morvex::Platform::openOrExplain (document.getFullPathName(), &owner);
    ASSERT_TRUE (UiTest::pumpUntil ([&alerts] { return ! alerts.shown.empty(); }, answerDeadlineMs)) << "no alert came";
    EXPECT_EQ (alerts.shown[0].getTitle(), "Tonvale Lowgrinder");
    EXPECT_EQ (alerts.shown[0].getMessage(),
               "Could not open " + document.getFullPathName() + "\nNo application that can open it was found on this system.");

    // The owner goes before the opener answers (the editor closed): nothing is shown.
    alerts.shown.clear();
    const auto go = folder.getChildFile ("go");
    const auto finished = folder.getChildFile ("finished");
    Morvex::Platform::setLauncher (std::make_unique<XdgOpenLauncher> (
        opener ("slow-xdg-open", "i=0\nwhile [ ! -e '" + go.getFullPathName() + "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\ntouch '"
                                    + finished.getFullPathName() + "'\nexit 3")));
    // Counted before the slow opener starts, so the test can see the launcher's pipe being closed
    // again.
    const auto descriptorsBefore = UiTest::openFileDescriptors();
    {
        // shortLived is destroyed at the closing brace, before go exists, so the opener is still
        // waiting when its owner goes away.
        juce::Component shortLived;
        Morvex::Platform::openOrExplain (document.getFullPathName(), &shortLived);
    }
    ASSERT_TRUE (go.create());
    // finished is touched just before the script exits, so this shows the opener has run to its
    // end.
    ASSERT_TRUE (UiTest::pumpUntil ([&finished] { return finished.exists(); }, answerDeadlineMs)) << "the opener never finished";
    // Its outcome comes through a pipe that is closed once it has been told.
    ASSERT_TRUE (UiTest::pumpUntil ([descriptorsBefore] { return UiTest::openFileDescriptors() <= descriptorsBefore; }, answerDeadlineMs))
        << "the opener's outcome never came";
    EXPECT_TRUE (alerts.shown.empty());
    Morvex::Platform::setLauncher (nullptr);
}

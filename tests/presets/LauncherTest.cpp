/*
 * Tests the platform launcher: what isSafeToOpen accepts, per the cases below (http and https
 * addresses, existing folders and non-executable regular files), and that XdgOpenLauncher hands
 * its target to an opener as one argument with no shell in between. The fixture builds a temporary
 * tree with a folder whose name holds shell syntax, a document, an executable script named like a
 * PDF and a link to it, plus an opener script that logs each call and records its arguments.
 * Because the opener runs detached, tests poll for its record before checking it, and the tree is
 * deleted after each test.
 */
#include "Launcher.h"
#include "PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using Morvex::Platform::isSafeToOpen;
using Morvex::Platform::XdgOpenLauncher;

namespace
{
struct LauncherFixture : public ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (root.createDirectory());
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (document.replaceWithText ("%PDF-1.4"));
        // An executable shell script named like a PDF; if anything ran it, ran.txt would appear
        // beside it, which the refusal test checks.
        ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n", false, false, "\n"));
        ASSERT_EQ (chmod (program.getFullPathName().toRawUTF8(), 0755), 0);
        ASSERT_TRUE (program.createSymbolicLink (linkToProgram, false));

        // A stand-in for xdg-open that logs each call's first argument, then records how many
        // arguments it got and each of them.
        ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + calls.getFullPathName() + "\"\n"
                                             "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \""
                                             + record.getFullPathName() + ".part\"\nmv \"" + record.getFullPathName() + ".part\" \""
                                             + record.getFullPathName() + "\"\n",
                                             false, false, "\n"));
        // The opener must be executable to be run directly. It writes the record to a .part file
        // and then renames it, so waitForRecord never sees a half-written record, while calls.txt
        // gains one line per run.
        ASSERT_EQ (chmod (opener.getFullPathName().toRawUTF8(), 0755), 0);
    }

    void TearDown() override { root.deleteRecursively(); }

    /** The stand-in opener's record, once it has been written (the opener runs detached). */
    juce::StringArray waitForRecord() const
    {
        // Polls every 10 ms for up to 30 s; on timeout it adds a failure and returns an empty
        // list, so the size checks that follow also fail instead of blocking.
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        while (! record.existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (10);

        if (! record.existsAsFile())
            ADD_FAILURE() << "the opener never wrote " << record.getFullPathName();

        juce::StringArray lines;
        record.readLines (lines);
        // Dropping empty lines leaves a one-argument record as exactly two lines: the count and
        // the argument.
        lines.removeEmptyStrings (false);
        return lines;
    }

    const juce::File root = PresetsTestSupport::uniqueTempFolder ("lowgrinder-launcher-test");
    // Quotes, a command substitution and a semicolon: any shell between the launcher and the
    // opener would run touch and create a file named injected.
    const juce::File folder = root.getChildFile ("It's \"quoted\" $(touch injected) ; x");
    const juce::File document = root.getChildFile ("TonvaleLowgrinder Manual.pdf");
    const juce::File program = root.getChildFile ("looks like a manual.pdf");
    const juce::File linkToProgram = root.getChildFile ("link-to-program");
    const juce::File opener = root.getChildFile ("fake-xdg-open");
    const juce::File record = root.getChildFile ("opened.txt");
    const juce::File calls = root.getChildFile ("calls.txt");
};
} // namespace

TEST_F (LauncherFixture, OnlyAddressesFoldersAndPlainFilesMayBeOpened)
{
    const struct
    {
        juce::String target;
        bool safe;
    } cases[] = {
        { "https://morvex.example/", true },
        { "http://morvex.example/", true },
        { folder.getFullPathName(), true },
        { document.getFullPathName(), true },
        { program.getFullPathName(), false },
        { linkToProgram.getFullPathName(), false },
        { root.getChildFile ("missing.pdf").getFullPathName(), false },
        { "TonvaleLowgrinder Manual.pdf", false },
        { "--version", false },
        { "ftp://morvex.example/", false },
        { "javascript:alert(1)", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isSafeToOpen (c.target), c.safe) << c.target;
}

TEST_F (LauncherFixture, HandsThePathOverAsOneArgumentWithNoShell)
{
    XdgOpenLauncher launcher (opener.getFullPathName());
    ASSERT_TRUE (launcher.open (folder.getFullPathName()));

    // A count of 1 and the unchanged path show that the name was not split; injected is looked for
    // both in the working directory and in the test root.
    const auto lines = waitForRecord();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[0], "1");
    EXPECT_EQ (lines[1], folder.getFullPathName());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("injected").exists());
    EXPECT_FALSE (root.getChildFile ("injected").exists());
}

TEST_F (LauncherFixture, NeverHandsOverAnExecutableFile)
{
    XdgOpenLauncher launcher (opener.getFullPathName());
    EXPECT_FALSE (launcher.open (program.getFullPathName()));
    EXPECT_FALSE (launcher.open (linkToProgram.getFullPathName()));

    // Openers run detached, so what was not started is seen through one that is let through after:
    // an opener started for either refusal would have started before it and logged its call first.
    ASSERT_TRUE (launcher.open (document.getFullPathName()));
    EXPECT_EQ (waitForRecord(), juce::StringArray ("1", document.getFullPathName()));
    juce::StringArray logged;
    calls.readLines (logged);
    logged.removeEmptyStrings (false);
    EXPECT_EQ (logged, juce::StringArray (document.getFullPathName()));
    // No ran.txt shows that nothing else ran the program either.
    EXPECT_FALSE (root.getChildFile ("ran.txt").exists());
}

TEST_F (LauncherFixture, AMissingOpenerIsReported)
{
    // A path with no file behind it as the opener must make open return false rather than report a
    // start.
    XdgOpenLauncher launcher (root.getChildFile ("no-such-opener").getFullPathName());
    EXPECT_FALSE (launcher.open (document.getFullPathName()));
}

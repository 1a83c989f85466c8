/*
 * Checks the program's alert boxes at three levels. Plain tests swap in a RecordingAlertPresenter,
 * which keeps each box's MessageBoxOptions and callback instead of showing it, and compare titles,
 * messages, icons, buttons and owners. The AlertWindows fixture lets the default presenter open a
 * real JUCE AlertWindow on the desktop, answers it with PeerInput clicks and keys or with forced
 * modal exits, and checks the integer each callback receives. The AlertText tests call the line
 * breaker directly, and LibraryAlertBoxes installs the library's look-and-feel as JUCE's default
 * and inspects snapshots of the shown AlertBox for icon placement, text bounds, contrast and
 * screen fit.
 */
#include "Alerts.h"
#include "LookAndFeel.h"
#include "RecordingAlertPresenter.h"
#include "RealScreen.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace
{
// Collects the button texts in index order, so comparing with an expected vector also checks their
// order, e.g. YES before NO.
std::vector<juce::String> buttonsOf (const juce::MessageBoxOptions& options)
{
    std::vector<juce::String> buttons;
    for (int i = 0; i < options.getNumButtons(); ++i)
        buttons.push_back (options.getButtonText (i));
    return buttons;
}
} // namespace

TEST (Alerts, EachBoxHasItsTitleMessageIconAndButtons)
{
    const auto warning = juce::MessageBoxIconType::WarningIcon;
    const auto question = juce::MessageBoxIconType::QuestionIcon;
    const std::vector<juce::String> ok { "OK" }, yesNo { "YES", "NO" };
    juce::Component owner;

    // One row per alert function: how to open it and what the recorded options must hold;
    // associated is the owner passed in, or nullptr when none was given.
    struct Case
    {
        const char* name;
        std::function<void()> show;
        juce::String title, message;
        juce::MessageBoxIconType icon;
        std::vector<juce::String> buttons;
        juce::Component* associated;
    };

    const Case cases[] = {
        { "overwrite question", [&] { Morvex::confirmPresetOverwrite ("Warm", &owner, {}); },
          "Warm is already exist.", "Are you sure you want to overwrite this preset?", question, yesNo, &owner },
        { "overwrite question for a file outside the preset folder",
          [&] { Morvex::confirmPresetOverwrite ("Warm", &owner, {}, juce::File ("/mnt/shared/Bank/Warm.zorta")); },
          "Warm is already exist.",
          "It is kept outside the preset folder, as\n/mnt/shared/Bank/Warm.zorta\n\nAre you sure you want to overwrite this preset?",
          question, yesNo, &owner },
        { "plain question", [&] { Morvex::showYesNoQuestion ("Title", "Message", nullptr, {}); },
          "Title", "Message", question, yesNo, nullptr },
        { "plain alert keeps its icon", [&] { Morvex::showAlert ("T", "M", &owner, {}, juce::MessageBoxIconType::InfoIcon); },
          "T", "M", juce::MessageBoxIconType::InfoIcon, ok, &owner },
        { "newer preset version", [&] { Morvex::showNewerPresetVersionAlert ("Warm.zorta", nullptr, {}); },
          "Warm.zorta",
          "was made using a newer version of Tonvale Lowgrinder\nTo use this preset correctly, please install the newest "
          "version from: \nmorvex.example/downloads",
          warning, ok, nullptr },
        { "manual missing", [&] { Morvex::showUserManualNotFoundAlert (nullptr); },
          "Tonvale Lowgrinder", "User Manual not found", warning, ok, nullptr },
        { "impulse response path", [&] { Morvex::showImpulseResponsePathTooLongAlert (&owner); },
          "Impulse Response file name or location is too long",
          "Please choose another location with shorter name or location.", warning, ok, &owner },
        { "impulse response format", [&] { Morvex::showUnknownImpulseResponseFormatAlert (&owner); },
          "Impulse Response file format not recognised", "Please choose another file.", warning, ok, &owner },
        { "near miss", [&] { Morvex::showNearMissAlert ("so close", &owner); },
          "Close, but no cigar.", "so close", warning, ok, &owner },
        { "try again", [&] { Morvex::showTryAgainAlert ("again", nullptr); },
          "Please try again", "again", warning, ok, nullptr },
    };

    // Each row gets its own presenter, built before the call and destroyed at the end of the
    // iteration, so shown holds only the box that row opened.
    for (const auto& c : cases)
    {
        UiTest::RecordingAlertPresenter presenter;
        c.show();

        // ASSERT stops the test on a miss, so front() is never read from an empty list.
        ASSERT_EQ (presenter.shown.size(), 1u) << c.name;
        const auto& options = presenter.shown.front();
        EXPECT_EQ (options.getTitle(), c.title) << c.name;
        EXPECT_EQ (options.getMessage(), c.message) << c.name;
        EXPECT_EQ (options.getIconType(), c.icon) << c.name;
        EXPECT_EQ (buttonsOf (options), c.buttons) << c.name;
        // The owner passed in must reach the options unchanged, including nullptr for a box
        // without an owner.
        EXPECT_EQ (options.getAssociatedComponent(), c.associated) << c.name;
    }
}

TEST (Alerts, NewerVersionMessageHasExactlyTheTwoLineBreaksOfItsText)
{
    UiTest::RecordingAlertPresenter presenter;
    Morvex::showNewerPresetVersionAlert ("x.zorta", nullptr, {});
    ASSERT_EQ (presenter.shown.size(), 1u);

    const auto message = presenter.shown.front().getMessage();
    EXPECT_TRUE (message.startsWith ("was made using a newer version of Tonvale Lowgrinder\nTo use"));
    // fromLines splits at each line break, so three lines means exactly two breaks.
    EXPECT_EQ (juce::StringArray::fromLines (message).size(), 3);
    EXPECT_FALSE (message.containsIgnoreCase ("http")) << "the address is written without a scheme";
}

// The callback handed to an alert function reaches the presenter, and setAlertPresenter returns
// the presenter it replaces.
TEST (Alerts, CallbackIsHandedOnAndAPresenterCanBeRemoved)
{
    std::optional<int> result;
    {
        UiTest::RecordingAlertPresenter presenter;
        Morvex::confirmPresetOverwrite ("Warm", nullptr, [&result] (int r) { result = r; });
        ASSERT_EQ (presenter.callbacks.size(), 1u);
        ASSERT_TRUE (presenter.callbacks.front());
        // Calling the recorded callback with 0 stands in for the user's answer; it must land in
        // result unchanged.
        presenter.callbacks.front() (0);
        EXPECT_EQ (result, 0);

        // Swapping in an empty presenter hands back the recording one, which proves it was
        // installed; putting it back at once leaves the final restore to its own destructor.
        const auto replaced = Morvex::setAlertPresenter ({});
        EXPECT_TRUE (replaced) << "the recording presenter was in place";
        Morvex::setAlertPresenter (replaced);
    }

    // Once the presenter's scope has closed, the presenter replaced here is empty, so the default
    // box is in place for the tests that follow.
    EXPECT_FALSE (Morvex::setAlertPresenter ({})) << "the default box is back after the test";
}

//==============================================================================
/** The real box: a JUCE AlertWindow on the desktop, answered through its own window. */
class AlertWindows : public UiTest::DesktopWindowTest
{
protected:
    // Waits for the first modal component and returns it as an AlertWindow; it returns nullptr,
    // with a recorded failure, when nothing turned modal before the deadline, and nullptr too when
    // the modal component is not an AlertWindow, which callers catch with ASSERT_NE.
    juce::AlertWindow* openBox()
    {
        auto* manager = juce::ModalComponentManager::getInstance();
        if (! UiTest::pumpUntil ([manager] { return manager->getNumModalComponents() > 0; }))
        {
            ADD_FAILURE() << "no box was shown";
            return nullptr;
        }

        return dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (0));
    }

    // Finds a button by its exact text among the box's direct children; nullptr when none matches.
    static juce::TextButton* buttonOf (juce::AlertWindow& box, const juce::String& text)
    {
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                return button;

        return nullptr;
    }

    // Pumps until a callback has stored an answer; when the deadline passes first it returns the
    // empty optional, which then fails the caller's comparison.
    std::optional<int> waitForResult()
    {
        EXPECT_TRUE (UiTest::pumpUntil ([this] { return result.has_value(); })) << "the box's answer never came";
        return result;
    }

    // The returned callback stores the answer in result and flags any second call, so each box
    // must answer once; callers reset result before opening each box.
    std::function<void (int)> recordResult()
    {
        return [this] (int r)
        {
            EXPECT_FALSE (result.has_value()) << "the callback runs once";
            result = r;
        };
    }

    std::optional<int> result;
};

// The YES button, Return and the Y key answer 0; every other way out, including forced modal
// exits, answers 1.
TEST_F (AlertWindows, OnlyAnExplicitYesAnswersYes)
{
    enum class Close { clickYes, clickNo, returnKey, escapeKey, yKey, nKey, forcedZero, forcedOne, forcedTwo };
    struct Case { const char* name; Close close; int expected; };
    const Case cases[] = {
        { "YES clicked", Close::clickYes, 0 },
        { "NO clicked", Close::clickNo, 1 },
        { "Return (the YES button's key)", Close::returnKey, 0 },
        { "Escape", Close::escapeKey, 1 },
        { "Y (YES's letter)", Close::yKey, 0 },
        { "N (NO's letter)", Close::nKey, 1 },
        { "modal state ended with 0", Close::forcedZero, 1 },
        { "modal state ended with 1", Close::forcedOne, 1 },
        { "modal state ended with 2", Close::forcedTwo, 1 },
    };

    for (const auto& c : cases)
    {
        // Clears the previous row's answer so the once-only check and waitForResult see only this
        // box.
        result.reset();
        Morvex::confirmPresetOverwrite ("Warm", &window, recordResult());

        auto* box = openBox();
        ASSERT_NE (box, nullptr) << c.name;
        EXPECT_EQ (box->getName(), "Warm is already exist.") << c.name;
        EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::QuestionIcon) << c.name;
        ASSERT_EQ (box->getNumButtons(), 2) << c.name;
        ASSERT_NE (box->getPeer(), nullptr) << c.name;

        // Input goes through the box's own peer, since the box is a desktop window of its own and
        // not a child of window.
        UiTest::PeerInput boxInput (*box);
        switch (c.close)
        {
            case Close::clickYes: boxInput.click (*buttonOf (*box, "YES")); break;
            case Close::clickNo: boxInput.click (*buttonOf (*box, "NO")); break;
            case Close::returnKey: boxInput.pressKey (juce::KeyPress (juce::KeyPress::returnKey)); break;
            case Close::escapeKey: boxInput.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case Close::yKey: boxInput.pressKey (juce::KeyPress ('y')); break;
            case Close::nKey: boxInput.pressKey (juce::KeyPress ('n')); break;
            // Ending the modal state with 0, 1 or 2 all answer 1, so the callback's value is not
            // the raw modal return code.
            case Close::forcedZero: box->exitModalState (0); break;
            case Close::forcedOne: box->exitModalState (1); break;
            case Close::forcedTwo: box->exitModalState (2); break;
        }

        EXPECT_EQ (waitForResult(), c.expected) << c.name;
        // Each row must leave no modal component behind, or the next row's openBox would find this
        // box at index 0.
        EXPECT_TRUE (UiTest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }))
            << c.name << ": the box closes";
    }
}

// Both buttons are pressed before the box can close; the callback must get NO's answer, the first
// press.
TEST_F (AlertWindows, FirstPressCountsWhenBothButtonsArePressedBeforeTheBoxCloses)
{
    Morvex::showYesNoQuestion ("Q", "M", &window, recordResult());
    auto* box = openBox();
    ASSERT_NE (box, nullptr);

    // triggerClick posts each click as a message, so both are queued before either is handled.
    buttonOf (*box, "NO")->triggerClick();
    buttonOf (*box, "YES")->triggerClick();
    ASSERT_TRUE (UiTest::handlePendingMessages()) << "the two clicks were never handled";

    // A box still open after both clicks is closed with 0, which per the previous test also
    // answers 1.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        box->exitModalState (0);

    EXPECT_EQ (waitForResult(), 1);
}

TEST_F (AlertWindows, OkAlertAnswersZeroWhenClickedAndOneWhenDismissed)
{
    for (const bool clickOk : { true, false })
    {
        result.reset();
        Morvex::showAlert ("Title", "Message", &window, recordResult(), juce::MessageBoxIconType::WarningIcon);

        auto* box = openBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::WarningIcon);
        ASSERT_EQ (box->getNumButtons(), 1);

        UiTest::PeerInput boxInput (*box);
        if (clickOk)
            boxInput.click (*buttonOf (*box, "OK"));
        else
            boxInput.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));

        // Escape closes the box without a button, which gives alertDismissedResult instead of 0.
        EXPECT_EQ (waitForResult(), clickOk ? 0 : Morvex::alertDismissedResult);
    }
}

// With a nullptr owner and an empty callback the box must still open on the desktop, and its OK
// must close it.
TEST_F (AlertWindows, BoxWithoutOwnerOrCallbackStillShowsAndCloses)
{
    Morvex::showUserManualNotFoundAlert (nullptr);
    auto* box = openBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Tonvale Lowgrinder");
    EXPECT_TRUE (box->isOnDesktop());

    // A temporary PeerInput is enough for one click through the box's own peer.
    UiTest::PeerInput (*box).click (*buttonOf (*box, "OK"));
    EXPECT_TRUE (UiTest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }))
        << "the box never closed";
}

// A menu's item closes the menu and opens a box in the same breath (so does a file chooser's
// button). The window below must draw itself again where the menu was, while the box is open.
TEST_F (AlertWindows, AMenuThatOpensABoxLeavesNoPictureOfItselfBehind)
{
    // The helper gets three steps: open a box over the component below the menu, find the box
    // among the modal components, and check its answer afterwards; it returns a description of
    // what went wrong, empty when nothing did.
    const auto failure = UiTest::checkMenuLeavesNoPictureBehind ({
        [this] (juce::Component& below)
        {
            result.reset();
            // Reset so waitForResult sees only this box's answer.
            Morvex::showYesNoQuestion ("Title", "Message", &below, recordResult());
        },
        [] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); },
        [this] { EXPECT_EQ (waitForResult(), Morvex::alertDismissedResult); },
    });
    EXPECT_TRUE (failure.isEmpty()) << failure;
}

//==============================================================================
namespace
{
float widthIn (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

// The font comes from the look-and-feel the boxes draw with, so the widths measured here match the
// breaker's own measurements.
juce::Font messageFont()
{
    Morvex::LookAndFeel lookAndFeel;
    return lookAndFeel.getAlertWindowMessageFont();
}

// A path with blanks both in a folder name and in the file name, so the tests can tell a break at
// a blank from a break after a slash.
const juce::String manualPath { "/opt/Morvex/User Manuals/TonvaleLowgrinder Manual.pdf" };
} // namespace

TEST (AlertText, BreaksAtBlanksBetweenWordsAndOnlyAfterASlashInsideAPath)
{
    const auto font = messageFont();
    const juce::String missing = "It does not exist.";

    // Each case's width is that of its widest expected line: every line is as full as it can be.
    struct Case
    {
        const char* name;
        juce::String text;
        juce::StringArray lines;
    };
    const Case cases[] = {
        { "the path fits after the words", "Could not open " + manualPath + "\n" + missing,
          { "Could not open " + manualPath, missing } },
        { "the path on a line of its own", "Could not open " + manualPath + "\n" + missing,
          { "Could not open", manualPath, missing } },
        { "the path broken once, after a slash", "Could not open " + manualPath + "\n" + missing,
          { "Could not open", "/opt/Morvex/User Manuals/", "TonvaleLowgrinder Manual.pdf", missing } },
        { "a narrow box: a folder name with a blank stays whole", "Could not open /opt/Morvex/User Manuals/Lowgrinder.pdf",
          { "Could not open", "/opt/Morvex/", "User Manuals/", "Lowgrinder.pdf" } },
        { "a web address breaks after a slash", "Could not open https://morvex.example/manuals/lowgrinder",
          { "Could not open", "https://morvex.example/", "manuals/lowgrinder" } },
        { "a home folder", "Could not open ~/Music/Bass Presets/Night Drive\nIt does not exist.",
          { "Could not open ~/Music/Bass Presets/Night Drive", missing } },
        { "prose wraps at blanks", "Please choose another location with shorter name or location.",
          { "Please choose another location", "with shorter name or location." } },
        { "a line break of the text is kept, a blank line too", "First line\n\nThird line",
          { "First line", "", "Third line" } },
    };

    for (const auto& c : cases)
    {
        // The width is that of the widest expected line; in the second case that is manualPath
        // alone, too narrow for "Could not open " in front of it, so the path must take a line of
        // its own.
        auto width = 0.0f;
        for (const auto& line : c.lines)
            width = juce::jmax (width, widthIn (font, line));

        // The extra half pixel lets a line exactly as wide as the measured one still fit.
        EXPECT_EQ (Morvex::breakAlertText (c.text, font, width + 0.5f), c.lines)
            << c.name << ": " << Morvex::breakAlertText (c.text, font, width + 0.5f).joinIntoString (" | ");
    }
}

// At every width from the path's file name up to past the whole text, the path may break only
// after slashes and no line may be wider than the width.
TEST (AlertText, AtEveryWidthAPathBreaksOnlyAfterASlashAndNoLineOverflows)
{
    const auto font = messageFont();
    const auto prose = juce::String ("Could not open");
    const auto text = prose + " " + manualPath + "\nNo application that can open it was found on this system.";
    // The file name after the last slash; at any narrower width it could not stay whole on one
    // line.
    const auto widestName = widthIn (font, "TonvaleLowgrinder Manual.pdf");

    // Widths go 3 px apart up to 20 px beyond the whole text on one line, so the last widths need
    // no wrapping at all.
    for (auto width = std::ceil (widestName); width < widthIn (font, text) + 20.0f; width += 3.0f)
    {
        const auto lines = Morvex::breakAlertText (text, font, width);
        // The text holds one line break, so it yields at least two lines at every width.
        ASSERT_GE (lines.size(), 2) << width;

        for (int i = 0; i < lines.size(); ++i)
            EXPECT_LE (widthIn (font, lines[i]), width) << "line " << i << " overflows at " << width << ": " << lines[i];

        // The words before the path, alone or with the whole path; then the path's own lines, each
        // broken after a slash; then the second paragraph, wrapped at blanks.
        juce::String path;
        int next = 1;
        // Either the whole path shares the first line with the words, or the words stand alone and
        // the path follows on lines of its own.
        if (lines[0] == prose + " " + manualPath)
        {
            path = manualPath;
        }
        else
        {
            EXPECT_EQ (lines[0], prose) << width;
            // Collects path lines until they are as long as the path; each earlier piece must end
            // with a slash, so no break fell at the blank in "User Manuals" or inside a name.
            for (; next < lines.size() && path.length() < manualPath.length(); ++next)
            {
                EXPECT_TRUE (path.isEmpty() || path.endsWith ("/")) << width << ": broken inside a name before " << lines[next];
                path += lines[next];
            }
        }

        // Joining without separators must give the path back: a break after a slash neither loses
        // nor adds a character.
        EXPECT_EQ (path, manualPath) << "at width " << width << ": " << lines.joinIntoString (" | ");
        // The lines from next on, joined with blanks, must be the second paragraph, so its wraps
        // fell only at blanks and dropped just those blanks.
        EXPECT_EQ (lines.joinIntoString (" ", next), "No application that can open it was found on this system.") << width;
    }
}

//==============================================================================
namespace
{
/** The bounds of the strongly coloured pixels (the icon: the box, its text and its buttons are
    grey), leaving out the buttons. */
juce::Rectangle<int> colouredPixelBounds (const juce::Image& image, const juce::Array<juce::Rectangle<int>>& leaveOut)
{
    // Starts empty; the first coloured pixel becomes a 1x1 rectangle, and each later one widens it
    // by union.
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Channel spread: a grey such as (128,128,128) gives 0 and a colour such as
            // (230,180,20) gives 210, so only pixels above 80 count as the icon.
            const auto spread = juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) - juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
            const auto inButton = std::any_of (leaveOut.begin(), leaveOut.end(), [x, y] (auto& r) { return r.contains (x, y); });
            if (spread > 80 && ! inButton)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
        }
    return bounds;
}

/** The library's boxes with the look-and-feel the editor installs for its whole process. */
class LibraryAlertBoxes : public UiTest::DesktopWindowTest
{
protected:
    // The base fixture comes up first, then the library's look-and-feel becomes JUCE's default,
    // which the boxes then draw with.
    void SetUp() override
    {
        UiTest::DesktopWindowTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    void TearDown() override
    {
        UiTest::DesktopWindowTest::TearDown();
        // Reset after the base teardown, while the member still exists, so JUCE is never left with
        // a destroyed default look-and-feel.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** The box on show, once it is mapped and painted. */
    Morvex::AlertBox* shownBox()
    {
        // Unlike openBox, this also waits until the box is showing, so a snapshot taken next
        // paints a laid-out box.
        auto* manager = juce::ModalComponentManager::getInstance();
        if (! UiTest::pumpUntil ([manager] { return manager->getNumModalComponents() > 0 && manager->getModalComponent (0)->isShowing(); }))
        {
            ADD_FAILURE() << "no box was shown";
            return nullptr;
        }

        // The audio-device entry opens JUCE's own showMessageBoxAsync, yet this cast is expected
        // to succeed for it as well.
        auto* box = dynamic_cast<Morvex::AlertBox*> (manager->getModalComponent (0));
        EXPECT_NE (box, nullptr) << "the box is not the library's";
        return box;
    }

    // Every TextButton among the box's direct children, in child order.
    static juce::Array<juce::TextButton*> buttonsOf (juce::Component& box)
    {
        juce::Array<juce::TextButton*> buttons;
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (button);
        return buttons;
    }

    Morvex::LookAndFeel lookAndFeel;
};

/** The boxes the editor shows, opened as it opens them. */
struct EditorBox
{
    const char* name;
    std::function<void()> show;
};

// Each entry opens one box the way the editor opens it; the tests close it again before the next
// entry.
std::vector<EditorBox> editorBoxes()
{
    return {
        { "manual not found", [] { Morvex::showUserManualNotFoundAlert (nullptr); } },
        { "manual could not be opened", [] { Morvex::showCouldNotOpenAlert (manualPath, "No application that can open it was found on this system.", nullptr); } },
        { "web page could not be opened", [] { Morvex::showCouldNotOpenAlert ("https://morvex.example/", "The application that should have opened it failed.", nullptr); } },
        { "default size not saved", [] { Morvex::showAlert ("Tonvale Lowgrinder", "The default size could not be saved.", nullptr, {}, juce::MessageBoxIconType::WarningIcon); } },
        { "newer preset", [] { Morvex::showNewerPresetVersionAlert ("Fat and Bright.zorta", nullptr, {}); } },
        { "overwrite question", [] { Morvex::confirmPresetOverwrite ("Fat and Bright", nullptr, {}); } },
        { "audio device", [] { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error when trying to open audio device!", "The device is busy."); } },
    };
}
} // namespace

TEST_F (LibraryAlertBoxes, ShowTheirIconWholeInsideTheBoxBesideTheText)
{
    for (const auto& c : editorBoxes())
    {
        c.show();
        auto* box = shownBox();
        ASSERT_NE (box, nullptr) << c.name;

        // Button areas are left out of the colour search, so only the icon's pixels set the
        // bounds.
        juce::Array<juce::Rectangle<int>> buttonAreas;
        for (auto* button : buttonsOf (*box))
            buttonAreas.add (button->getBounds());

        const auto picture = UiTest::snapshot (*box);
        const auto icon = colouredPixelBounds (picture, buttonAreas);
        // 8 px in from each edge: the icon must keep clear of the box's border.
        const auto inside = box->getLocalBounds().reduced (8);

        EXPECT_GE (icon.getWidth(), 30) << c.name << ": no icon drawn";
        EXPECT_GE (icon.getHeight(), 30) << c.name << ": the icon is cut off";
        EXPECT_TRUE (inside.contains (icon)) << c.name << ": the icon " << icon.toString() << " reaches the edge of the box "
                                             << box->getLocalBounds().toString();
        // The icon's right edge must lie left of where the title text starts.
        EXPECT_LT (icon.getRight(), box->getTitleArea().getX()) << c.name << ": the icon runs into the text";

        // Closes this box so that the next entry's shownBox finds its own box at index 0.
        dismissModalComponents();
    }
}

TEST_F (LibraryAlertBoxes, APathStaysOnOneLineWhereTheBoxIsWideEnoughElseBreaksAfterASlash)
{
    const auto screenWidth = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getWidth();
    // The widest box allowed on this screen; every box in the loop must keep within it.
    const auto widest = Morvex::AlertBox::maximumWidthFor (screenWidth);
    const juce::String deepFolder = "/home/musician/Music/Projects 2026/Spring Album Sessions/Bass Tracking Day Two/"
                                    "Reamped Takes/Alternate Presets For The Bridge Section";

    struct Case { const char* name; juce::String path; bool fitsOnOneLine; };
    const Case cases[] = {
        { "the manual", manualPath, true },
        { "a folder with blanks", "/home/musician/Documents/Morvex/Presets/TonvaleLowgrinder/Live Set", true },
        { "a folder deeper than the box is wide", deepFolder, false },
    };

    for (const auto& c : cases)
    {
        Morvex::showCouldNotOpenAlert (c.path, "It does not exist.", nullptr);
        auto* box = shownBox();
        ASSERT_NE (box, nullptr) << c.name;

        const auto& lines = box->getMessageLines();
        EXPECT_LE (box->getWidth(), widest) << c.name;
        EXPECT_LE (box->getMessageArea().getRight(), box->getWidth() - Morvex::AlertBox::margin) << c.name;
        // The second paragraph must be the last line, whatever happened to the path above it.
        EXPECT_EQ (lines[lines.size() - 1], "It does not exist.") << c.name;

        if (c.fitsOnOneLine)
        {
            EXPECT_TRUE (lines.contains ("Could not open " + c.path) || lines.contains (c.path))
                << c.name << ": " << lines.joinIntoString (" | ");
        }
        else
        {
            // Every line of the path but its last ends with a slash, and together they are the path.
            EXPECT_EQ (lines[0], "Could not open") << c.name;
            // The lines between the first (the words) and the last (the second paragraph):
            // lines.size() - 2 of them, starting at index 1.
            const auto pathLines = juce::StringArray (lines.begin() + 1, lines.size() - 2);
            ASSERT_GE (pathLines.size(), 2) << c.name;
            for (int i = 0; i + 1 < pathLines.size(); ++i)
                EXPECT_TRUE (pathLines[i].endsWith ("/")) << c.name << ": " << pathLines[i];
            EXPECT_EQ (pathLines.joinIntoString (""), c.path) << c.name;
        }

        // Drawn as laid out: no text beyond the message area's right edge.
        const auto picture = UiTest::snapshot (*box);
        const auto background = UiTest::commonestColour (picture, picture.getBounds());
        // A strip from 6 px right of the message area to 2 px short of the box's right edge, as
        // tall as the message area: x = R + 6 with width W - R - 8 ends at W - 2.
        const auto rightOfText = juce::Rectangle<int> (box->getMessageArea().getRight() + 6, box->getMessageArea().getY(),
                                                       box->getWidth() - box->getMessageArea().getRight() - 8,
                                                       box->getMessageArea().getHeight());
        // When no pixel in the strip differs from the background, the pixel that stands out most
        // is the background itself, so any glyph drawn there fails the check.
        EXPECT_EQ (UiTest::mostContrastingPixel (picture, rightOfText, background), background) << c.name << ": text beyond its area";

        dismissModalComponents();
    }
}

TEST_F (LibraryAlertBoxes, OkLooksLikeALiveButton)
{
    Morvex::showUserManualNotFoundAlert (nullptr);
    auto* box = shownBox();
    ASSERT_NE (box, nullptr);
    const auto buttons = buttonsOf (*box);
    ASSERT_EQ (buttons.size(), 1);
    auto& ok = *buttons[0];
    ASSERT_EQ (ok.getButtonText(), "OK");

    // Samples 3 px inside the button's bounds so its outline does not count: the body is the
    // commonest colour there, the text is the pixel farthest from it, and the box colour is the
    // commonest over the whole picture.
    const auto contrastOfText = [&]
    {
        const auto picture = UiTest::snapshot (*box);
        const auto body = UiTest::commonestColour (picture, ok.getBounds().reduced (3));
        const auto text = UiTest::mostContrastingPixel (picture, ok.getBounds().reduced (3), body);
        const auto boxColour = UiTest::commonestColour (picture, picture.getBounds());
        return std::pair { UiTest::contrastRatio (text, body), UiTest::contrastRatio (body, boxColour) };
    };

    const auto [enabledText, bodyAgainstBox] = contrastOfText();
    // 7 is WCAG's enhanced threshold for normal text and 4.5 its minimum, so the live text must
    // pass the stricter level and the disabled text must fail the lesser one.
    EXPECT_GE (enabledText, 7.0) << "the OK text is too dim on its button: it reads as disabled";
    EXPECT_GE (bodyAgainstBox, 1.2) << "the button has no body of its own";

    // snapshot paints the component anew, so the disabled look shows at once without waiting for a
    // repaint.
    ok.setEnabled (false);
    const auto disabledText = contrastOfText().first;
    EXPECT_LT (disabledText, 4.5) << "a disabled button looks the same as a live one";
    // Beyond the thresholds, the live text must have more than twice the disabled text's contrast,
    // e.g. 8 against at most 4.
    EXPECT_GT (enabledText, 2.0 * disabledText);
}

TEST_F (LibraryAlertBoxes, ANameWiderThanTheScreenIsCutAndTheBoxStaysOnTheScreen)
{
    // A preset file's name is the user's (or anyone's): it may be one word longer than any screen.
    const auto name = juce::String::repeatedString ("Lowgrinder", 80);
    // 80 copies of a ten-letter word give 800 characters without a blank, wider than any screen,
    // used in the title and again at the end of a path in the message.
    Morvex::showAlert (name + ".zorta", "could not be read: /home/musician/" + name, nullptr, {}, juce::MessageBoxIconType::WarningIcon);
    auto* box = shownBox();
    ASSERT_NE (box, nullptr);

    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_LE (box->getWidth(), Morvex::AlertBox::maximumWidthFor (screen.getWidth()));
    // The whole box, not just its width, must lie within the primary display's user area.
    EXPECT_TRUE (screen.contains (box->getScreenBounds())) << box->getScreenBounds().toString();

    const auto fitsIn = [] (const juce::StringArray& lines, const juce::Font& font, int width)
    {
        return std::all_of (lines.begin(), lines.end(), [&] (auto& line) { return font.getStringWidthFloat (line) <= (float) width; });
    };
    // The name cannot fit on one title line, so the title must be cut into at least two lines.
    EXPECT_GE (box->getTitleLines().size(), 2);
    EXPECT_TRUE (fitsIn (box->getTitleLines(), lookAndFeel.getAlertWindowTitleFont(), box->getTitleArea().getWidth()));
    EXPECT_TRUE (fitsIn (box->getMessageLines(), lookAndFeel.getAlertWindowMessageFont(), box->getMessageArea().getWidth()));
    // Joining without separators drops only the blank after the colon: the message breaks at that
    // blank, and the unbroken name is cut without losing a character.
    EXPECT_EQ (box->getMessageLines().joinIntoString (""), "could not be read:/home/musician/" + name);

    // The buttons must stay inside the box even when it is as wide as the screen allows.
    for (auto* button : buttonsOf (*box))
        EXPECT_TRUE (box->getLocalBounds().contains (button->getBounds())) << "the button is off the box";
}

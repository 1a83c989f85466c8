#include "Alerts.h"
#include "RecordingAlertPresenter.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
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

    for (const auto& c : cases)
    {
        UiTest::RecordingAlertPresenter presenter;
        c.show();

        ASSERT_EQ (presenter.shown.size(), 1u) << c.name;
        const auto& options = presenter.shown.front();
        EXPECT_EQ (options.getTitle(), c.title) << c.name;
        EXPECT_EQ (options.getMessage(), c.message) << c.name;
        EXPECT_EQ (options.getIconType(), c.icon) << c.name;
        EXPECT_EQ (buttonsOf (options), c.buttons) << c.name;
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
    EXPECT_EQ (juce::StringArray::fromLines (message).size(), 3);
    EXPECT_FALSE (message.containsIgnoreCase ("http")) << "the address is written without a scheme";
}

TEST (Alerts, CallbackIsHandedOnAndAPresenterCanBeRemoved)
{
    std::optional<int> result;
    {
        UiTest::RecordingAlertPresenter presenter;
        Morvex::confirmPresetOverwrite ("Warm", nullptr, [&result] (int r) { result = r; });
        ASSERT_EQ (presenter.callbacks.size(), 1u);
        ASSERT_TRUE (presenter.callbacks.front());
        presenter.callbacks.front() (0);
        EXPECT_EQ (result, 0);

        const auto replaced = Morvex::setAlertPresenter ({});
        EXPECT_TRUE (replaced) << "the recording presenter was in place";
        Morvex::setAlertPresenter (replaced);
    }

    EXPECT_FALSE (Morvex::setAlertPresenter ({})) << "the default box is back after the test";
}

//==============================================================================
/** The real box: a JUCE AlertWindow on the desktop, answered through its own window. */
class AlertWindows : public UiTest::DesktopWindowTest
{
protected:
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

    static juce::TextButton* buttonOf (juce::AlertWindow& box, const juce::String& text)
    {
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                return button;

        return nullptr;
    }

    std::optional<int> waitForResult()
    {
        EXPECT_TRUE (UiTest::pumpUntil ([this] { return result.has_value(); })) << "the box's answer never came";
        return result;
    }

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

TEST_F (AlertWindows, OnlyAnExplicitYesAnswersYes)
{
    enum class Close { clickYes, clickNo, returnKey, escapeKey, forcedZero, forcedOne, forcedTwo };
    struct Case { const char* name; Close close; int expected; };
    const Case cases[] = {
        { "YES clicked", Close::clickYes, 0 },
        { "NO clicked", Close::clickNo, 1 },
        { "Return (the YES button's key)", Close::returnKey, 0 },
        { "Escape", Close::escapeKey, 1 },
        { "modal state ended with 0", Close::forcedZero, 1 },
        { "modal state ended with 1", Close::forcedOne, 1 },
        { "modal state ended with 2", Close::forcedTwo, 1 },
    };

    for (const auto& c : cases)
    {
        result.reset();
        Morvex::confirmPresetOverwrite ("Warm", &window, recordResult());

        auto* box = openBox();
        ASSERT_NE (box, nullptr) << c.name;
        EXPECT_EQ (box->getName(), "Warm is already exist.") << c.name;
        EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::QuestionIcon) << c.name;
        ASSERT_EQ (box->getNumButtons(), 2) << c.name;
        ASSERT_NE (box->getPeer(), nullptr) << c.name;

        UiTest::PeerInput boxInput (*box);
        switch (c.close)
        {
            case Close::clickYes: boxInput.click (*buttonOf (*box, "YES")); break;
            case Close::clickNo: boxInput.click (*buttonOf (*box, "NO")); break;
            case Close::returnKey: boxInput.pressKey (juce::KeyPress (juce::KeyPress::returnKey)); break;
            case Close::escapeKey: boxInput.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case Close::forcedZero: box->exitModalState (0); break;
            case Close::forcedOne: box->exitModalState (1); break;
            case Close::forcedTwo: box->exitModalState (2); break;
        }

        EXPECT_EQ (waitForResult(), c.expected) << c.name;
        EXPECT_TRUE (UiTest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }))
            << c.name << ": the box closes";
    }
}

TEST_F (AlertWindows, FirstPressCountsWhenBothButtonsArePressedBeforeTheBoxCloses)
{
    Morvex::showYesNoQuestion ("Q", "M", &window, recordResult());
    auto* box = openBox();
    ASSERT_NE (box, nullptr);

    buttonOf (*box, "NO")->triggerClick();
    buttonOf (*box, "YES")->triggerClick();
    ASSERT_TRUE (UiTest::handlePendingMessages()) << "the two clicks were never handled";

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

        EXPECT_EQ (waitForResult(), clickOk ? 0 : Morvex::alertDismissedResult);
    }
}

TEST_F (AlertWindows, BoxWithoutOwnerOrCallbackStillShowsAndCloses)
{
    Morvex::showUserManualNotFoundAlert (nullptr);
    auto* box = openBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Tonvale Lowgrinder");
    EXPECT_TRUE (box->isOnDesktop());

    UiTest::PeerInput (*box).click (*buttonOf (*box, "OK"));
    EXPECT_TRUE (UiTest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }))
        << "the box never closed";
}

#pragma once

#include "Alerts.h"

#include <vector>

namespace UiTest
{
/** While it lives, the library's message boxes are not shown: their options are recorded and their
    callbacks kept, so a test can read what would be asked and answer it (callbacks[i] (0) is "YES"
    or "OK"). Restores the presenter it replaced. Needs the widget library. */
struct RecordingAlertPresenter
{
    RecordingAlertPresenter()
    {
        previous = Morvex::setAlertPresenter ([this] (const juce::MessageBoxOptions& options, std::function<void (int)> callback)
                                              {
                                                  shown.push_back (options);
                                                  callbacks.push_back (std::move (callback));
                                              });
    }

    ~RecordingAlertPresenter() { Morvex::setAlertPresenter (previous); }

    RecordingAlertPresenter (const RecordingAlertPresenter&) = delete;
    RecordingAlertPresenter& operator= (const RecordingAlertPresenter&) = delete;

    std::vector<juce::MessageBoxOptions> shown;
    std::vector<std::function<void (int)>> callbacks;
    Morvex::AlertPresenter previous;
};
} // namespace UiTest

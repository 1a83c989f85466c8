#pragma once

#include "Alerts.h"
#include "EditorSettings.h"
#include "Launcher.h"
#include "PresetsTestSupport.h"
#include "ProcessorTestSupport.h"
#include "RecordingAlertPresenter.h"
#include "UiTestSupport.h"
#include "panels/PresetList.h"
#include "panels/PresetMenu.h"
#include "platform/SaveChooser.h"

#include <memory>
#include <vector>

namespace PresetPanelsTest
{
class FakeEditor;
using List = Morvex::List::Preset<TonvaleLowgrinderAudioProcessor, FakeEditor>;
using Menu = Morvex::Tonvale::Menu::Preset<TonvaleLowgrinderAudioProcessor, FakeEditor>;

/** What the list and menu need of an editor: its size, the settings it keeps, and the list. */
class FakeEditor : public juce::Component, public Morvex::Tonvale::EditorSettings
{
public:
    void showPresetInList (const juce::String& path)
    {
        ++showPresetCalls;
        list->refresh();
        list->showPreset (path);
    }

    List* list = nullptr;
    int showPresetCalls = 0;
};

/** Records what would be opened; answers with `succeeds`. */
struct RecordingLauncher : public Morvex::Platform::Launcher
{
    bool open (const juce::String& target) override
    {
        opened.add (target);
        return succeeds;
    }

    juce::StringArray opened;
    bool succeeds = true;
};

/** A save dialog the test answers: keeps what it was asked and the callback. */
struct ScriptedChooser : public Morvex::Platform::SaveChooser
{
    struct Request
    {
        juce::String title;
        juce::File startFolder;
        juce::String pattern;
        std::function<void (const juce::File&)> done;
    };

    void chooseFileToSave (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                           std::function<void (const juce::File&)> done) override
    {
        requests->push_back ({ title, startFolder, pattern, std::move (done) });
    }

    std::shared_ptr<std::vector<Request>> requests;
};

/** A desktop window holding a list and a menu over a fresh processor and a fake editor, with every
    folder of the product in a scratch folder, and alerts, the launcher and the save dialog replaced. */
class PresetPanelsFixture : public UiTest::DesktopWindowTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Builds the list and menu (after the test laid out its preset folder). */
    void makePanels();

    /** A preset file in the preset folder written by a second processor whose gain is `gain`. */
    juce::File writePreset (const juce::String& relativePath, float gain, const juce::String& presetVersion = "1.0");

    juce::File presetFolder() const { return Morvex::getPresetFolder (false); }
    juce::String livePath() const;
    void setLivePath (const juce::String& path);
    float gainParameter() const;
    /** Answers the last box shown and forgets it. */
    void answerLastAlert (int result);
    /** Answers the open save dialog with a file (or a cancel, with a default juce::File). */
    void answerDialog (const juce::File& chosen);
    /** The gain a preset file gives a fresh processor that loads it. */
    static float gainIn (const juce::File& file);

    std::unique_ptr<PresetsTestSupport::ScratchRoots> scratch;
    std::unique_ptr<TonvaleLowgrinderAudioProcessor> processor;
    FakeEditor editor;
    std::unique_ptr<List> list;
    std::unique_ptr<Menu> menu;
    std::unique_ptr<UiTest::RecordingAlertPresenter> alerts;
    RecordingLauncher* launcher = nullptr;
    std::shared_ptr<std::vector<ScriptedChooser::Request>> chooserRequests;
};
} // namespace PresetPanelsTest

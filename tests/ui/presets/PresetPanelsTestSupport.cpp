/*
 * Sets up and tears down a windowed test world for the preset list and menu: a scratch folder
 * tree, a fresh processor, and recording replacements for alerts, the launcher and the save
 * dialog. SetUp installs the replacements and creates the preset folder, the test lays out its
 * presets, makePanels then builds the panels, and TearDown undoes all of it in roughly reverse
 * order. Preset files are written and read back by separate processors, so the fixture's own
 * processor changes only through the panels. The answer helpers take the pending alert callback or
 * save request and run it, which lets a test step through a dialog by hand.
 */
#include "PresetPanelsTestSupport.h"

namespace PresetPanelsTest
{
void PresetPanelsFixture::SetUp()
{
    UiTest::DesktopWindowTest::SetUp();
    // The scratch roots exist before the processor is made and before the preset folder is created
    // at the end of SetUp.
    scratch = std::make_unique<PresetsTestSupport::ScratchRoots>();
    processor = ProcessorTestSupport::makeProcessor();
    alerts = std::make_unique<UiTest::RecordingAlertPresenter>();

    auto recording = std::make_unique<RecordingLauncher>();
    // The platform takes ownership of the launcher, so the fixture keeps only a raw pointer for
    // reading what was opened.
    launcher = recording.get();
    Morvex::Platform::setLauncher (std::move (recording));

    chooserRequests = std::make_shared<std::vector<ScriptedChooser::Request>>();
    // Each chooser the maker builds shares one request vector with the fixture, so answerDialog
    // sees requests from whichever chooser the panels made.
    Morvex::Platform::setSaveChooserMaker ([requests = chooserRequests]
                                           {
                                               auto chooser = std::make_unique<ScriptedChooser>();
                                               chooser->requests = requests;
                                               return chooser;
                                           });
    ASSERT_TRUE (presetFolder().createDirectory());
}

void PresetPanelsFixture::TearDown()
{
    // Open boxes go first, and the panels, which refer to the processor and the editor, are
    // destroyed before the processor and the scratch folders.
    dismissModalComponents();
    menu.reset();
    list.reset();
    Morvex::Platform::setSaveChooserMaker ({});
    Morvex::Platform::setLauncher (nullptr);
    alerts.reset();
    processor.reset();
    scratch.reset();
    UiTest::DesktopWindowTest::TearDown();
}

void PresetPanelsFixture::makePanels()
{
    list = std::make_unique<List> (*processor, editor);
    menu = std::make_unique<Menu> (*processor, editor, 650, 530);
    editor.list = list.get();
    show (*list, { 130, 0, 397, 30 });
    show (*menu, { 104, 4, 22, 22 });
}

juce::File PresetPanelsFixture::writePreset (const juce::String& relativePath, float gain, const juce::String& presetVersion)
{
    // A separate processor writes the file, so the fixture's processor keeps its own state.
    auto author = ProcessorTestSupport::makeProcessor();
    author->setParameterNotifyingHost (LowgrinderParameters::gainIndex, gain);
    auto xml = author->writePatchXml (true);

    // The version is overridden only when the patch XML has a Properties child; otherwise the file
    // keeps whatever the processor wrote.
    if (auto* properties = xml->getChildByName ("Properties"))
        properties->setAttribute ("presetVersion", presetVersion);

    const auto file = presetFolder().getChildFile (relativePath);
    EXPECT_TRUE (file.getParentDirectory().createDirectory());
    EXPECT_TRUE (xml->writeTo (file, {}));
    return file;
}

juce::String PresetPanelsFixture::livePath() const
{
    const auto program = processor->getCurrentProgram();
    return processor->programs.getPresetPath (program, processor->programs.getActiveChannel (program));
}

void PresetPanelsFixture::setLivePath (const juce::String& path)
{
    const auto program = processor->getCurrentProgram();
    processor->programs.setPresetPath (program, processor->programs.getActiveChannel (program), path);
}

void PresetPanelsFixture::answerLastAlert (int result)
{
    ASSERT_FALSE (alerts->callbacks.empty());
    auto callback = alerts->callbacks.back();
    // Popped before it runs, so a callback that shows another box leaves that new box as the last
    // one.
    alerts->callbacks.pop_back();

    if (callback)
        callback (result);
}

float PresetPanelsFixture::gainParameter() const
{
    return processor->getParameterByIndex (LowgrinderParameters::gainIndex)->getValue();
}
void PresetPanelsFixture::answerDialog (const juce::File& chosen)
{
    ASSERT_EQ (chooserRequests->size(), 1u);
    auto request = chooserRequests->back();
    // Cleared before done runs, so a done that opens another dialog leaves exactly one new request
    // for the next call.
    chooserRequests->clear();
    request.done (chosen);
}

float PresetPanelsFixture::gainIn (const juce::File& file)
{
    auto reader = ProcessorTestSupport::makeProcessor();
    // The failure message carries the file's full path.
    EXPECT_EQ (reader->loadPresetFile (file), PatchResult::presetApplied) << file.getFullPathName();
    return reader->getParameterByIndex (LowgrinderParameters::gainIndex)->getValue();
}
} // namespace PresetPanelsTest

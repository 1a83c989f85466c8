#pragma once

#include "Alerts.h"
#include "PatchXmlGuard.h"
#include "PluginProcessor.h"
#include "ProductInfo.h"
#include "SvgButtons.h"
#include "UserFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

namespace Morvex::List
{
/** The walk and order of the preset tree, apart from the list that shows it. */
namespace PresetTree
{
/** How deep the walk goes below the preset folder: presets in deeper folders are not listed. */
constexpr int maxFolderDepth = 8;
/** How many entries (files and folders, listed or not, hidden ones too) one walk reads at most, so
    that a folder holding a huge tree cannot hold up the editor. */
constexpr int maxEntriesRead = 20000;

/** Natural order without regard to case ("Lead 2" before "Lead 10"); names that differ only in case
    are ordered by their exact text, so the order never depends on the sort. */
bool compareFileNames (const juce::File& a, const juce::File& b);

/** What one walk did: the entries it read (each counted against maxEntriesRead), the folders it
    opened and the deepest level it opened (0 is the preset folder). */
struct WalkCounts
{
    int entriesRead = 0;
    int foldersRead = 0;
    int deepestLevel = 0;
};

/** Adds folder's visible sub-folders (sorted, each as a sub-menu holding its own walk, an empty one
    too) and then its visible regular files matching pattern (sorted) to menu. Item IDs continue from
    counter, and each file is appended to files, so files[k] belongs to item ID k + 1. The walk is
    bounded: at most maxFolderDepth levels of sub-folders and maxEntriesRead entries, hidden ones
    counted. Linked folders are followed, those that lead out of the folder too (a bank the user keeps
    elsewhere), but each real folder (device and inode) is entered once, so a link loop lists nothing
    twice and a link to "/" costs no more than the bounds allow. The folder's own tree is read first
    and then, level by level, what links lead to outside it, so such a link never hides the folder's
    own presets. Links to files are listed when they lead to a regular file; FIFOs, devices and
    sockets never are, nor files and folders whose names are not valid UTF-8 (a preset's path is kept
    as text in the host's state). counts, when given, receives what the walk did. Returns a copy of
    menu. */
juce::PopupMenu addPresetFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, int& counter, const juce::String& pattern,
                                       juce::Array<juce::File>& files, bool includeSubFolders, WalkCounts* counts = nullptr);

/** Where a program's preset path points: a relative path (as the factory default "Fat and
    Bright.zorta" is stored) inside the product's preset folder, a full path unchanged. */
juce::File resolvePresetPath (const juce::String& path);

/** Whether a path was written on another system ("C:\Users\...", or a relative path with
    backslashes). */
bool isForeignPath (const juce::String& path);

/** Whether the file is a regular file (of at most the patch size limit) holding a preset of this
    product. */
bool readsAsPreset (const juce::File& file);

/** The file "Save Preset" may write for a live preset path, with links resolved; a default juce::File
    when there is none. A path may come from a host's state, that is from anyone, so it is only a
    name: it gives a file to write when, resolved, it is an existing file that reads as one of our
    presets, or a preset file (existing as a regular file, or new in a folder that exists) inside the
    preset folder. Never a folder, never a path from another system, never one that needs a folder
    made. */
juce::File findSaveTarget (const juce::String& path);

/** Why "Save Preset" may no longer write target, the file the user was asked about for askedPath,
    now that the live path is path: a sentence for the user (the live preset changed, the path now
    leads to another file, the file is gone or is no longer a file or one of our presets). */
juce::String describeLostSaveTarget (const juce::String& path, const juce::String& askedPath, const juce::File& target);

/** The preset path of the live channel of the processor's current program. */
template <typename P>
juce::String getLivePresetPath (P& processor)
{
    const auto program = processor.getCurrentProgram();
    return processor.programs.getPresetPath (program, processor.programs.getActiveChannel (program));
}

template <typename P>
void setLivePresetPath (P& processor, const juce::String& path)
{
    const auto program = processor.getCurrentProgram();
    processor.programs.setPresetPath (program, processor.programs.getActiveChannel (program), path);
}
} // namespace PresetTree

/** The preset browser of the top bar: a combo box whose pop-up mirrors the product's preset folder
    (sub-folders as sub-menus), with previous and next arrows over its right end. Choosing an item
    loads that preset into the live channel of the current program; the text shows the live preset's
    name, with "*" while the parameters differ from its file. The folder is read again on every
    press on the combo box. Message thread only.

    P is the processor (TonvaleLowgrinderAudioProcessor); E the editor, which this list does not
    call. */
template <typename P, typename E>
class Preset : public juce::Component
{
public:
    /** The combo box; a press reads the folder again before the pop-up opens. */
    class ComboBox : public juce::ComboBox
    {
    public:
        explicit ComboBox (Preset& ownerList) : owner (ownerList) {}

        void mouseDown (const juce::MouseEvent& event) override
        {
            owner.refresh();
            juce::ComboBox::mouseDown (event);
        }

    private:
        Preset& owner;
    };

    Preset (P& processor, E& editor) : processor_ (&processor), editor_ (&editor)
    {
        comboBox_ = std::make_unique<ComboBox> (*this);
        comboBox_->setJustificationType (juce::Justification::centred);
        comboBox_->setBufferedToImage (true);
        addAndMakeVisible (*comboBox_);

        addAndMakeVisible (navigationButtons_.add (new Morvex::Button::Prev()));
        navigationButtons_[0]->onClick = [this] { step (-1); };
        addAndMakeVisible (navigationButtons_.add (new Morvex::Button::Next()));
        navigationButtons_[1]->onClick = [this] { step (+1); };

        comboBox_->onChange = [this]
        {
            const auto index = comboBox_->getSelectedItemIndex();
            loadPreset (index);
            updateNavigationButtons (index);
        };

        refresh();
    }

    void resized() override
    {
        auto area = getLocalBounds();
        area.removeFromTop (3);
        area.removeFromBottom (3);
        comboBox_->setBounds (area);

        auto arrows = area;
        arrows.removeFromRight (6);
        arrows = arrows.removeFromRight (24);
        navigationButtons_[0]->setBounds (arrows.removeFromLeft (12));
        navigationButtons_[1]->setBounds (arrows);
    }

    /** Reads the preset folder again, rebuilds the menu, then selects and marks the live preset. */
    void refresh()
    {
        presetFiles_.clearQuick();
        comboBox_->clear (juce::dontSendNotification);

        int counter = 0;
        PresetTree::addPresetFolderToMenu (*comboBox_->getRootMenu(), Morvex::getPresetFolder (false), counter,
                                           "*." + processor_->presetFileExtension, presetFiles_, true);

        const auto index = indexOfPreset (livePresetPath());

        if (index >= 0)
            comboBox_->setSelectedItemIndex (index, juce::dontSendNotification);

        updateNavigationButtons (comboBox_->getSelectedItemIndex());
        updateModifiedMark();
    }

    /** Shows a preset path's name (or nothing when it is not listed and no Init preset is), without
        a "*": the next modified check puts it back when it applies. A preset file that exists but is
        not listed yet (just saved, or copied in) makes the list read the folder again first. The
        arrows follow the preset shown. */
    void showPreset (const juce::String& path)
    {
        if (const auto file = PresetTree::resolvePresetPath (path); indexOfFile (file) < 0 && file.existsAsFile() && indexOfSameFile (file) < 0)
            refresh();

        const auto index = indexOfPreset (path);
        updateNavigationButtons (index);

        if (! juce::isPositiveAndBelow (index, presetFiles_.size()))
        {
            comboBox_->setText ({}, juce::dontSendNotification);
            return;
        }

        const auto name = presetFiles_.getReference (index).getFileNameWithoutExtension();
        comboBox_->changeItemText (index + 1, name);
        comboBox_->setText (name, juce::dontSendNotification);
    }

    /** Compares the live preset's file with the parameters and adds or removes the "*". */
    void updateModifiedMark()
    {
        const auto index = indexOfPreset (livePresetPath());

        if (! juce::isPositiveAndBelow (index, presetFiles_.size()))
            return;

        const auto& file = presetFiles_.getReference (index);

        if (! file.existsAsFile())
            return;

        const auto document = PatchXmlGuard::parseFile (file);
        const auto name = file.getFileNameWithoutExtension();

        if (processor_->isPresetModified (document.get()))
        {
            comboBox_->changeItemText (index + 1, name + "*");
            comboBox_->setText (name + "*", juce::dontSendNotification);
        }
        else if (name != comboBox_->getText())
        {
            comboBox_->changeItemText (index + 1, name);
            comboBox_->setText (name, juce::dontSendNotification);
        }
    }

    /** Loads listed preset k into the live channel. A file that can't be read (gone, unreadable, no
        longer a regular file) or is not a preset of this product loads nothing, leaves the live path
        as it was and says which it was; a preset from a newer version loads and says so. */
    void loadPreset (int index)
    {
        processor_->controlsRefreshPending = true;
        processor_->modifiedCheckPending = true;
        processor_->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails()
                                           .withLatencyChanged (true)
                                           .withParameterInfoChanged (true)
                                           .withProgramChanged (true));

        if (! juce::isPositiveAndBelow (index, presetFiles_.size()))
            return;

        const auto file = presetFiles_[index];
        const auto fileName = file.getFileName();
        const auto contents = Morvex::UserFiles::readFile (file, PatchXmlGuard::maxInputBytes);
        const auto result = contents.ok() ? processor_->loadPresetData (contents.data.getData(), contents.data.getSize())
                                          : PatchResult::nothingApplied;

        if (result != PatchResult::presetApplied && result != PatchResult::newerPresetApplied)
        {
            showPreset (livePresetPath());
            updateModifiedMark();
            updateNavigationButtons (comboBox_->getSelectedItemIndex());
            Morvex::showAlert (fileName,
                               contents.ok() ? juce::String ("is not a preset of Tonvale Lowgrinder, so nothing was loaded.")
                                             : "could not be read, so nothing was loaded. " + Morvex::UserFiles::describe (contents),
                               nullptr, {}, juce::MessageBoxIconType::WarningIcon);
            return;
        }

        PresetTree::setLivePresetPath (*processor_, file.getFullPathName());

        if (result == PatchResult::newerPresetApplied)
            Morvex::showNewerPresetVersionAlert (fileName, nullptr, {});
    }

    /** The list index of a preset path (or of the same file listed under another path), else of
        Init.zorta in the preset folder, else -1. */
    int indexOfPreset (const juce::String& path) const
    {
        const auto file = PresetTree::resolvePresetPath (path);
        auto index = indexOfFile (file);

        if (index < 0)
            index = indexOfSameFile (file);

        return index >= 0 ? index : indexOfFile (Morvex::getInitPresetFile (processor_->presetFileExtension, false));
    }

    int indexOfFile (const juce::File& file) const { return presetFiles_.indexOf (file); }

    /** The list index of a file listed under another path that leads to the same file (a project
        saved with the documents' real folder while the list reads them through a link), else -1.
        Only entries of the same name are resolved. */
    int indexOfSameFile (const juce::File& file) const
    {
        const auto name = file.getFileName();
        juce::File resolved;

        for (int i = 0; i < presetFiles_.size(); ++i)
        {
            if (presetFiles_.getReference (i).getFileName() != name)
                continue;

            if (resolved == juce::File() && (resolved = Morvex::UserFiles::resolveLinks (file)) == juce::File())
                return -1;

            if (Morvex::UserFiles::resolveLinks (presetFiles_.getReference (i)) == resolved)
                return i;
        }

        return -1;
    }

    /** Previous is enabled unless the first preset is selected, next unless the last is; with no
        presets neither is. */
    void updateNavigationButtons (int index)
    {
        const auto count = comboBox_->getNumItems();
        navigationButtons_[0]->setEnabled (count > 0 && index != 0);
        navigationButtons_[1]->setEnabled (count > 0 && index != count - 1);
    }

    juce::ComboBox& getComboBox() noexcept { return *comboBox_; }
    juce::Button& getPreviousButton() noexcept { return *navigationButtons_[0]; }
    juce::Button& getNextButton() noexcept { return *navigationButtons_[1]; }
    const juce::Array<juce::File>& getPresetFiles() const noexcept { return presetFiles_; }

private:
    juce::String livePresetPath() const { return PresetTree::getLivePresetPath (*processor_); }

    /** Selects the neighbour of the live preset; the change arrives on a later message. From an
        unlisted preset, next goes to the first and previous to the last. */
    void step (int direction)
    {
        const auto count = presetFiles_.size();
        const auto index = indexOfPreset (livePresetPath());
        const auto target = index < 0 ? (direction > 0 ? 0 : count - 1) : index + direction;

        if (juce::isPositiveAndBelow (target, count))
            comboBox_->setSelectedItemIndex (target, juce::sendNotificationAsync);
    }

    P* processor_;
    [[maybe_unused]] E* editor_;
    juce::OwnedArray<juce::Button> navigationButtons_;
    juce::Array<juce::File> presetFiles_;
    std::unique_ptr<ComboBox> comboBox_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preset)
};
} // namespace Morvex::List

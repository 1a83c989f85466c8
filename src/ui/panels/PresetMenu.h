#pragma once

#include "Alerts.h"
#include "Launcher.h"
#include "LookAndFeel.h"
#include "PluginProcessor.h"
#include "PresetList.h"
#include "ProductInfo.h"
#include "SvgButtons.h"
#include "UserFiles.h"
#include "platform/SaveChooser.h"

#include <cmath>
#include <unordered_map>

namespace Morvex::Tonvale::Menu
{
/** The pop-up menu's look-and-feel. The product draws its menu exactly as the library does; the two
    fields choose a short label for a closed combo box, which this product never draws with it. */
class LookAndFeel : public Morvex::LookAndFeel
{
public:
    int comboMode = 0;
    bool comboHighlighted = false;
};

/** Menu item IDs. */
enum ItemId
{
    savePresetItem = 1,
    savePresetAsItem = 2,
    goToPresetFolderItem = 3,
    resizeSmallItem = 4,
    resizeMediumItem = 5,
    resizeLargeItem = 6,
    resizeXLargeItem = 7,
    setDefaultSizeItem = 8,
    userManualItem = 9,
    visitWebSiteItem = 10,
    interfaceSizeItem = 13
};

/** The item texts by ID. */
const std::unordered_map<int, juce::String>& getItemTexts();

/** The menu: items 1, 2 | 3 | 9 | 10 | sub-menu 13 {4, 5, 6, 7 | 8} |. */
juce::PopupMenu buildMenu();

/** The editor size of a menu size item: the base size times 0.7071, 1, 1.4142 or 2, rounded to the
    nearest integer (halves to even); an empty rectangle for other IDs. */
juce::Rectangle<int> getSizeForItem (int itemId, int baseWidth, int baseHeight);

/** The hamburger button at the left of the top bar and the menu it opens: saving the live preset,
    the preset folder, the manual, the web site and the editor's sizes. Message thread only; every
    answer that arrives later (menu choice, question, save dialog) finds out first whether this menu
    still exists.

    P is the processor. E is the editor: a juce::Component with the fields defaultWidth and
    defaultHeight, saveSettings() (a juce::Result whose message says why it failed) and
    showPresetInList (path), which reads the preset folder again and shows the path in the list. */
template <typename P, typename E>
class Preset : public juce::Component
{
public:
    Preset (P& processor, E& editor, int width, int height)
        : processor_ (&processor), editor_ (&editor), width_ (width), height_ (height)
    {
        addAndMakeVisible (*hamburger_);
        hamburger_->onClick = [this] { showMenu(); };
    }

    ~Preset() override = default;

    void paint (juce::Graphics&) override {}
    void resized() override { hamburger_->setBounds (getLocalBounds()); }

    void showMenu()
    {
        auto menu = buildMenu();
        menu.setLookAndFeel (&lookAndFeel_);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (hamburger_.get()),
                            [safeThis = juce::Component::SafePointer<Preset> (this)] (int itemId)
                            {
                                if (safeThis != nullptr)
                                    safeThis->menuItemChosen (itemId);
                            });
    }

    void menuItemChosen (int itemId)
    {
        switch (itemId)
        {
            case savePresetItem: savePresetOverLiveFile(); break;
            case savePresetAsItem: savePresetAs(); break;
            case goToPresetFolderItem: openPresetFolder(); break;
            case resizeSmallItem:
            case resizeMediumItem:
            case resizeLargeItem:
            case resizeXLargeItem: editor_->setSize (getSizeForItem (itemId, width_, height_).getWidth(),
                                                     getSizeForItem (itemId, width_, height_).getHeight());
                break;
            case setDefaultSizeItem: setCurrentSizeAsDefault(); break;
            case userManualItem: openUserManual(); break;
            case visitWebSiteItem: Platform::openOrExplain (ProductInfo::webLink, this); break;
            default: break;
        }
    }

    /** Writes the live channel of the current program as a preset and makes file the live preset.
        The bytes go to writeTo when given (file with its links resolved: a preset reached through a
        link is written where it lies), else to file; the live path stays file, the path the list
        shows. The file is replaced whole or not at all, keeping its permissions; a read-only file or a
        folder is never replaced. Only a file the user chose in the save dialog (createFolder) gets its
        folder made. When the file cannot be written the user is told why, and the live path, the list
        and its "*" stay as they were. */
    bool savePreset (const juce::File& file, bool createFolder = false, const juce::File& writeTo = {})
    {
        const auto target = writeTo == juce::File() ? file : writeTo;

        if (createFolder)
            target.getParentDirectory().createDirectory();

        const auto written = Morvex::UserFiles::replaceFileWithText (target, processor_->writePatchXml (true)->toString());

        if (! written)
        {
            Morvex::showAlert (file.getFileName(),
                               "could not be saved. " + Morvex::UserFiles::describe (written, target), nullptr, {},
                               juce::MessageBoxIconType::WarningIcon);
            return false;
        }

        List::PresetTree::setLivePresetPath (*processor_, file.getFullPathName());
        processor_->modifiedCheckPending = true;
        editor_->showPresetInList (file.getFullPathName());
        return true;
    }

    juce::Button& getHamburger() noexcept { return *hamburger_; }

private:
    juce::String livePresetPath() const { return List::PresetTree::getLivePresetPath (*processor_); }

    /** "Save Preset": asks, then writes over the file the live path names (a bare name inside the
        preset folder). The path may have come with a host's state, so it only names a file: it is
        written only as findSaveTarget allows (one of our presets, or a preset file inside the preset
        folder, links followed). A live channel without such a path saves as "Save Preset As..." does,
        and one whose file is not there (deleted, renamed, or never made) opens the save dialog at
        that name: there is nothing to write over. A file outside the preset folder is named in full in
        the question. The answer saves only while the live path still leads to the file asked about,
        and that file may still be written; otherwise the user is told why nothing was saved. */
    void savePresetOverLiveFile()
    {
        const auto path = livePresetPath();
        const auto target = List::PresetTree::findSaveTarget (path);

        if (target == juce::File())
        {
            savePresetAs();
            return;
        }

        const auto entry = List::PresetTree::resolvePresetPath (path);

        if (! target.existsAsFile())
        {
            savePresetAs (entry);
            return;
        }

        const auto outside = ! Morvex::UserFiles::isInside (target, Morvex::getPresetFolder (false));

        Morvex::confirmPresetOverwrite (entry.getFileNameWithoutExtension(), this,
                                        [safeThis = juce::Component::SafePointer<Preset> (this), path, entry, target] (int answer)
                                        {
                                            if (safeThis == nullptr || answer != 0)
                                                return;

                                            const auto livePath = safeThis->livePresetPath();

                                            if (List::PresetTree::findSaveTarget (livePath) == target && target.existsAsFile())
                                            {
                                                safeThis->savePreset (List::PresetTree::resolvePresetPath (livePath), false, target);
                                                return;
                                            }

                                            Morvex::showAlert (entry.getFileName(),
                                                               "could not be saved. "
                                                                   + List::PresetTree::describeLostSaveTarget (livePath, path, target)
                                                                   + " Nothing was written.",
                                                               nullptr, {}, juce::MessageBoxIconType::WarningIcon);
                                        },
                                        outside ? target : juce::File());
    }

    /** "Save Preset As...": asks for a file, starting in the preset folder, or at start (a file whose
        name the dialog offers, or a folder). A name typed without the extension gets it, and an
        existing file of that name is only replaced after asking. */
    void savePresetAs (const juce::File& start = {})
    {
        const auto folder = Morvex::getPresetFolder (true);
        folder.createDirectory();

        fileChooser_ = Platform::makeSaveChooser();
        fileChooser_->chooseFileToSave ("Save", start == juce::File() ? folder : start, "*." + processor_->presetFileExtension,
                                        [safeThis = juce::Component::SafePointer<Preset> (this)] (const juce::File& chosen)
                                        {
                                            if (safeThis != nullptr && chosen != juce::File())
                                                safeThis->saveChosenFile (chosen);
                                        });
    }

    /** Tells the user why the dialog's answer was refused, then opens the dialog again at start. */
    void refuseAndAskAgain (const juce::String& message, const juce::File& start)
    {
        Morvex::showAlert ("Save Preset As...", message + " Nothing was saved.", nullptr,
                           [safeThis = juce::Component::SafePointer<Preset> (this), start] (int)
                           {
                               if (safeThis != nullptr)
                                   safeThis->savePresetAs (start);
                           },
                           juce::MessageBoxIconType::WarningIcon);
    }

    /** Whether a name holds a control character (a line break, a tab, ...): a native dialog passes
        them on, and such a name can't be shown in the list or typed again. */
    static bool hasControlCharacters (const juce::String& name)
    {
        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p < 0x20 || *p == 0x7f)
                return true;

        return false;
    }

    /** A name the list would never show (empty, or hidden behind a leading dot) is refused, and so is
        a folder: neither is asked about. A folder given as the answer (".", "..", a sub-folder: a
        native dialog can answer so) or a name with control characters is refused and the dialog asked
        again: nothing is ever written under a name the user did not give. */
    void saveChosenFile (const juce::File& chosen)
    {
        // A folder named with the extension is refused below, as the file it would be.
        if (chosen.isDirectory() && ! chosen.hasFileExtension (processor_->presetFileExtension))
        {
            refuseAndAskAgain (chosen.getFullPathName() + " is a folder. Open it, or choose a folder, and type the "
                                                          "preset's name.",
                               chosen);
            return;
        }

        for (auto part = chosen; ! part.isDirectory() && part != part.getParentDirectory(); part = part.getParentDirectory())
        {
            if (hasControlCharacters (part.getFileName()))
            {
                refuseAndAskAgain ("A preset's name may not hold a line break, a tab or another control character.",
                                   chosen.getParentDirectory().isDirectory() ? chosen.getParentDirectory() : juce::File());
                return;
            }
        }

        const auto extension = "." + processor_->presetFileExtension;
        const auto name = chosen.getFileName();
        const auto typedWithExtension = name.endsWithIgnoreCase (extension);
        const auto file = typedWithExtension ? chosen : chosen.getSiblingFile (name + extension);
        const auto stem = typedWithExtension ? name.dropLastCharacters (extension.length()) : name;

        if (stem.trim().isEmpty() || stem.startsWithChar ('.'))
        {
            Morvex::showAlert ("Save Preset As...",
                               "A preset needs a name, and one that does not begin with a dot: the preset list never shows "
                               "such a file. Nothing was saved.",
                               nullptr, {}, juce::MessageBoxIconType::WarningIcon);
            return;
        }

        if (file.isDirectory())
        {
            Morvex::showAlert (file.getFileName(),
                               "could not be saved. " + Morvex::UserFiles::describe ({ Morvex::UserFiles::WriteResult::Status::isFolder, 0 }, file),
                               nullptr, {}, juce::MessageBoxIconType::WarningIcon);
            return;
        }

        if (typedWithExtension || ! file.exists())
        {
            savePreset (file, true); // a name typed with the extension: the dialog has asked before replacing it
            return;
        }

        Morvex::confirmPresetOverwrite (file.getFileNameWithoutExtension(), this,
                                        [safeThis = juce::Component::SafePointer<Preset> (this), file] (int answer)
                                        {
                                            if (safeThis != nullptr && answer == 0)
                                                safeThis->savePreset (file, true);
                                        });
    }

    void openPresetFolder()
    {
        const auto folder = Morvex::getPresetFolder (true);
        folder.createDirectory();
        Platform::openOrExplain (folder.getFullPathName(), this);
    }

    void openUserManual()
    {
        const auto manual = ProductInfo::userManualFile();

        if (! manual.existsAsFile())
            Morvex::showUserManualNotFoundAlert (nullptr);
        else
            Platform::openOrExplain (manual.getFullPathName(), this);
    }

    /** Stores the editor's own size (not its window's, which may carry a title bar) as the default. */
    void setCurrentSizeAsDefault()
    {
        editor_->defaultWidth = editor_->getWidth();
        editor_->defaultHeight = editor_->getHeight();

        if (const auto saved = editor_->saveSettings(); saved.failed())
            Morvex::showAlert ("Tonvale Lowgrinder", "The default size could not be saved. " + saved.getErrorMessage(), nullptr, {},
                               juce::MessageBoxIconType::WarningIcon);
    }

    P* processor_;
    E* editor_;
    int width_;
    int height_;
    LookAndFeel lookAndFeel_;
    std::unique_ptr<Morvex::Button::Hamburger> hamburger_ = std::make_unique<Morvex::Button::Hamburger>();
    std::unique_ptr<Platform::SaveChooser> fileChooser_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preset)
};
} // namespace Morvex::Tonvale::Menu

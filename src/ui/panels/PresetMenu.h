#pragma once

#include "Alerts.h"
#include "Launcher.h"
#include "LookAndFeel.h"
#include "PluginProcessor.h"
#include "PresetList.h"
#include "ProductInfo.h"
#include "SvgButtons.h"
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
    defaultHeight, saveSettings() (true when written) and showPresetInList (path), which reads the
    preset folder again and shows the path in the list. */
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

    /** Writes the live channel of the current program to file (creating its folder) as a preset and
        makes it the live preset. When the file cannot be written the user is told, and the live path, the list and its
        "*" stay as they were. */
    bool savePreset (const juce::File& file)
    {
        if (! file.getParentDirectory().createDirectory() || ! processor_->savePresetFile (file))
        {
            Morvex::showAlert (file.getFileName(), "could not be saved. Check that the folder exists and that you may write to it:\n"
                                                        + file.getParentDirectory().getFullPathName(),
                               nullptr, {}, juce::MessageBoxIconType::WarningIcon);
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
        preset folder). The answer saves only while the live path still names the file asked about. A
        live channel without a path saves as "Save Preset As..." does. */
    void savePresetOverLiveFile()
    {
        const auto path = livePresetPath();

        if (path.isEmpty())
        {
            savePresetAs();
            return;
        }

        const auto file = List::PresetTree::resolvePresetPath (path);

        if (! file.exists())
        {
            savePreset (file);
            return;
        }

        Morvex::confirmPresetOverwrite (file.getFileNameWithoutExtension(), this,
                                        [safeThis = juce::Component::SafePointer<Preset> (this), file] (int answer)
                                        {
                                            if (safeThis == nullptr || answer != 0)
                                                return;

                                            if (List::PresetTree::resolvePresetPath (safeThis->livePresetPath()) == file)
                                                safeThis->savePreset (file);
                                        });
    }

    /** "Save Preset As...": asks for a file, starting in the preset folder. A name typed without the
        extension gets it, and an existing file of that name is only replaced after asking. */
    void savePresetAs()
    {
        const auto folder = Morvex::getPresetFolder (true);
        folder.createDirectory();

        fileChooser_ = Platform::makeSaveChooser();
        fileChooser_->chooseFileToSave ("Save", folder, "*." + processor_->presetFileExtension,
                                        [safeThis = juce::Component::SafePointer<Preset> (this)] (const juce::File& chosen)
                                        {
                                            if (safeThis != nullptr && chosen != juce::File())
                                                safeThis->saveChosenFile (chosen);
                                        });
    }

    void saveChosenFile (const juce::File& chosen)
    {
        if (chosen.hasFileExtension (processor_->presetFileExtension))
        {
            savePreset (chosen); // the dialog has asked before replacing it
            return;
        }

        const auto file = chosen.getSiblingFile (chosen.getFileName() + "." + processor_->presetFileExtension);

        if (! file.exists())
        {
            savePreset (file);
            return;
        }

        Morvex::confirmPresetOverwrite (file.getFileNameWithoutExtension(), this,
                                        [safeThis = juce::Component::SafePointer<Preset> (this), file] (int answer)
                                        {
                                            if (safeThis != nullptr && answer == 0)
                                                safeThis->savePreset (file);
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

        if (! editor_->saveSettings())
            Morvex::showAlert ("Tonvale Lowgrinder", "The default size could not be saved.", nullptr, {},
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

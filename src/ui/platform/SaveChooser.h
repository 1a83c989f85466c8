#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Morvex::Platform
{
/** Asks the user for a file to save to. Its owner keeps it alive until the answer has come. */
class SaveChooser
{
public:
    virtual ~SaveChooser() = default;

    /** Shows the dialog and returns at once; done runs later on the message thread with the chosen
        file, or with a default juce::File when the user cancelled. startFolder is the folder the
        dialog opens in, or a file: the dialog then opens in its folder with its name offered. An
        existing file is replaced only after the dialog has asked. */
    virtual void chooseFileToSave (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                                   std::function<void (const juce::File&)> done)
        = 0;
};

/** The framework's file chooser in save mode, with files selectable and the overwrite question on:
    zenity or kdialog where installed, the framework's own dialog otherwise. */
class NativeSaveChooser : public SaveChooser
{
public:
    static constexpr int browserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::warnAboutOverwriting;

    void chooseFileToSave (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                           std::function<void (const juce::File&)> done) override;

private:
    std::unique_ptr<juce::FileChooser> chooser;
};

/** A new chooser of the kind in use: a NativeSaveChooser unless a test replaced the maker. */
std::unique_ptr<SaveChooser> makeSaveChooser();

/** Replaces the maker of choosers (tests answer with a path or a cancel); an empty function restores
    the native one. */
void setSaveChooserMaker (std::function<std::unique_ptr<SaveChooser>()> maker);
} // namespace Morvex::Platform

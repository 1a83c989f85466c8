#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** editor PLUGIN OUT.png [--set NAME=VALUE ...] [--scale S] [--settings] [--page A|B] [--about] [--hover KNOB]
           [--menu ITEM] [--drag DX DY]

    Opens the plug-in's editor through its VST3 or LV2 wrapper in a window on the X display (run it
    under xvfb-run where there is none), does what a user would do with the pointer (--page B clicks
    "B", --settings clicks the gear, --about clicks the logo, --hover rests the pointer on a knob,
    named by its parameter, so that its value bubble shows, --menu chooses an item of the editor's
    menu by its text, "Resize to Small" say, through the hamburger button and the sub-menu it is in,
    --drag drags the editor's corner resizer by DX, DY pixels),
    and writes a PNG of what the screen shows over the window holding the editor, at the size that
    window has then. It prints that size, the size of the plug-in's own window inside it, and the
    editor scale the plug-in stored. --scale sizes the editor to 650 S x 530 S as a host resizing its window
    does. --set values are applied after the page switch, to the page shown. Returns the process exit
    code. */
int runEditor (const juce::StringArray& args);

/** menu X Y ITEM

    Chooses an item of the editor's menu, by its text ("Resize to Small"), in a window of another
    process (jalv, a DAW): clicks the editor's menu button at physical screen point X, Y with the real
    pointer and goes through the menu and its sub-menu as --menu does. Returns the process exit code
    once the menus have gone. */
int runMenu (const juce::StringArray& args);

/** A borderless desktop window holding a hosted plug-in editor; it follows the editor's size. */
class HostedEditorWindow : private juce::ComponentListener
{
public:
    /** Creates the instance's editor (null editor() when it has none) and puts it on the desktop. */
    explicit HostedEditorWindow (juce::AudioProcessor& instance);
    ~HostedEditorWindow() override;

    juce::AudioProcessorEditor* editor() const noexcept { return hostedEditor.get(); }
    juce::Component& window() noexcept { return holder; }

    /** Asks the editor for a new size through its wrapper; returns once the message loop ran. */
    void resizeEditor (int width, int height);

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    juce::AudioProcessor& processor;
    juce::Component holder;
    std::unique_ptr<juce::AudioProcessorEditor> hostedEditor;
};

/** Runs the message loop for a while (hosted plug-ins draw and time from it). */
void pumpMessageLoop (int milliseconds);

/** Readies Xlib for hosted editors (threads, and errors ignored as JUCE's standalone apps ignore
    them) before anything else opens the display; false when no X display can be opened. */
bool prepareXDisplay();

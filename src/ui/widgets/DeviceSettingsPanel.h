#pragma once

#include "LookAndFeel.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Morvex
{
class AudioDeviceSelectorComponent;

/** What a settings panel may offer: the device manager it drives and the channel limits. */
struct AudioDeviceSetupDetails
{
    juce::AudioDeviceManager* manager = nullptr;
    int minNumInputChannels = 0;
    int maxNumInputChannels = 0;
    int minNumOutputChannels = 0;
    int maxNumOutputChannels = 0;
    bool useStereoPairs = false;
};

/** A list whose rows each carry a tick box before their text: clicking the box, double-clicking the
    row or pressing return switches the row. An empty list shows a hint in grey. */
class TickBoxListBox : public juce::ListBox, protected juce::ListBoxModel
{
public:
    /** Switches row on or off. */
    virtual void flipEnablement (int row) = 0;

    void paint (juce::Graphics&) override;

protected:
    /** Subclasses call setModel (this) once they can answer for their rows. */
    explicit TickBoxListBox (const juce::String& noItemsText);

    virtual juce::String getRowText (int row) = 0;
    virtual bool isRowTicked (int row) = 0;
    /** Fills a row behind its tick box and text. */
    virtual void paintRowBackground (juce::Graphics&, bool rowIsSelected) = 0;

private:
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    int getTickX() const { return getRowHeight(); }

    const juce::String noItemsMessage;
};

/** A small bar meter of the device manager's input level, polled 20 times a second while showing. */
class SimpleDeviceManagerInputLevelMeter final : public juce::Component, private juce::Timer
{
public:
    explicit SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& manager);
    ~SimpleDeviceManagerInputLevelMeter() override;

    void paint (juce::Graphics&) override;

    /** The level last read from the device manager (0 while hidden). */
    float getLevel() const noexcept { return level; }

private:
    void timerCallback() override;

    juce::AudioDeviceManager::LevelMeter::Ptr levelGetter;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleDeviceManagerInputLevelMeter)
};

/** The audio part of the device selector for one device type: device boxes, channel lists, rate and
    buffer size, test sound, the device's own control panel and reset. Inputs come first, outputs
    below them. Lays itself out only inside an AudioDeviceSelectorComponent, whose item height it
    uses; it sets its own height. */
class AudioDeviceSettingsPanel final : public juce::Component, private juce::ChangeListener
{
public:
    /** The look of the panel's TEST, CONTROL PANEL and RESET DEVICE buttons: a faint grey rounded
        plate, brighter under the mouse, with the library's text font. */
    class TextButtonLookAndFeel final : public Morvex::LookAndFeel
    {
    public:
        TextButtonLookAndFeel();

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted,
                                   bool isDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    };

    /** A list of a device's input or output channels (or stereo pairs) with a tick box per row;
        clicking the box or double-clicking the row switches the channel within the panel's limits. */
    class ChannelSelectorListBox final : public TickBoxListBox
    {
    public:
        enum class BoxType
        {
            audioInputType,
            audioOutputType
        };

        ChannelSelectorListBox (const AudioDeviceSetupDetails& setup, BoxType type, const juce::String& noItemsText);

        /** Re-reads the channel names from the current device. */
        void refresh();

        /** Rows for at least two items and at most maxHeight pixels, with the outline. */
        int getBestHeight (int maxHeight);

        /** The row texts as shown: channel names, or pair names such as "Output 1 + 2". */
        const juce::StringArray& getItems() const noexcept { return items; }

        /** Whether row is active in the device manager's current setup (a pair when either is). */
        bool isRowEnabled (int row) const;

        /** Switches row on or off as a click on its tick box does, within the panel's limits. */
        void flipEnablement (int row) override;

        /** "Output 1" and "Output 2" give "Output 1 + 2": the second name loses the words that both
            names begin with. */
        static juce::String getNameForChannelPair (const juce::String& name1, const juce::String& name2);

    private:
        int getNumRows() override;
        juce::String getRowText (int row) override;
        bool isRowTicked (int row) override;
        void paintRowBackground (juce::Graphics&, bool rowIsSelected) override;

        const AudioDeviceSetupDetails setup;
        const BoxType type;
        juce::StringArray items;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelSelectorListBox)
    };

    AudioDeviceSettingsPanel (juce::AudioIODeviceType& type, const AudioDeviceSetupDetails& setup,
                              bool hideAdvancedOptionsWithButton);
    ~AudioDeviceSettingsPanel() override;

    void resized() override;

    /** Applies what the user chose in one of the boxes to the device manager; an error opening the
        device is shown in an alert. */
    void updateConfig (bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate, bool updateBufferSize);

    /** Rebuilds every control from the device manager's current device and setup. */
    void updateAllControls();

    void updateOutputsComboBox();
    void updateInputsComboBox();
    void updateControlPanelButton();
    void updateResetButton();
    void updateSampleRateComboBox (juce::AudioIODevice* currentDevice);
    void updateBufferSizeComboBox (juce::AudioIODevice* currentDevice);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void addNamesToDeviceBox (juce::ComboBox& box, bool isInputs);
    void showCorrectDeviceName (juce::ComboBox* box, bool isInput);
    void updateChannelList (std::unique_ptr<ChannelSelectorListBox>& list, std::unique_ptr<juce::Label>& label,
                            ChannelSelectorListBox::BoxType boxType, juce::AudioIODevice& device);
    std::unique_ptr<juce::TextButton> makePanelButton (const juce::String& text, const juce::String& tooltip,
                                                       std::function<void()> onClick);
    /** Makes the box with its label, or empties it (quietly) for new items. */
    void prepareBoxForItems (std::unique_ptr<juce::ComboBox>& box, std::unique_ptr<juce::Label>& label,
                             const juce::String& labelText);
    void toggleAdvancedSettings();
    bool showDeviceControlPanel();
    void showDeviceUIPanel();
    void resetDevice();
    int getLowestY() const;

    juce::AudioIODeviceType& type;
    const AudioDeviceSetupDetails setup;

    std::unique_ptr<juce::ComboBox> outputDeviceDropDown, inputDeviceDropDown, sampleRateDropDown, bufferSizeDropDown;
    std::unique_ptr<juce::Label> outputDeviceLabel, inputDeviceLabel, sampleRateLabel, bufferSizeLabel, inputChanLabel,
        outputChanLabel;
    std::unique_ptr<juce::TextButton> testButton;
    std::unique_ptr<SimpleDeviceManagerInputLevelMeter> inputLevelMeter;
    std::unique_ptr<juce::TextButton> showUIButton, showAdvancedSettingsButton, resetDeviceButton;

    TextButtonLookAndFeel textButtonLookAndFeel;

    std::unique_ptr<ChannelSelectorListBox> inputChanList, outputChanList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSettingsPanel)
};

/** Lets a user pick the device type, the devices, their channels, rate and buffer size, the MIDI
    inputs and the MIDI output of an AudioDeviceManager. Refreshes itself when the manager changes
    and once a second (MIDI devices come and go without telling the manager). */
class AudioDeviceSelectorComponent final : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    /** The MIDI inputs with a tick box each; ticking enables the input in the device manager. */
    class MidiInputSelectorComponentListBox final : public TickBoxListBox
    {
    public:
        MidiInputSelectorComponentListBox (juce::AudioDeviceManager& manager, const juce::String& noItemsText);

        /** Re-reads the list of MIDI inputs. */
        void updateDevices();

        /** Two rows at least, all rows at most, never above preferredHeight unless two rows need it. */
        int getBestHeight (int preferredHeight);

        /** Enables or disables the row's MIDI input in the device manager. */
        void flipEnablement (int row) override;

    private:
        int getNumRows() override;
        juce::String getRowText (int row) override;
        bool isRowTicked (int row) override;
        void paintRowBackground (juce::Graphics&, bool rowIsSelected) override;
        void selectedRowsChanged (int lastRowSelected) override;

        juce::AudioDeviceManager& deviceManager;
        juce::Array<juce::MidiDeviceInfo> items;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInputSelectorComponentListBox)
    };

    /** Channel limits apply to the device's channels (or pairs, halved, with stereo pairs);
        hideAdvancedOptionsWithButton puts rate and buffer size behind a show/hide button. */
    AudioDeviceSelectorComponent (juce::AudioDeviceManager& deviceManager, int minAudioInputChannels, int maxAudioInputChannels,
                                  int minAudioOutputChannels, int maxAudioOutputChannels, bool showMidiInputOptions,
                                  bool showMidiOutputSelector, bool showChannelsAsStereoPairs,
                                  bool hideAdvancedOptionsWithButton);
    ~AudioDeviceSelectorComponent() override;

    juce::AudioDeviceManager& deviceManager;

    /** Height of one row of controls (24 by default); lays the selector out again. */
    void setItemHeight (int itemHeight);
    int getItemHeight() const noexcept { return itemHeight; }

    /** The MIDI input list, or null when the selector shows none. */
    juce::ListBox* getMidiInputSelectorListBox() const noexcept;

    void resized() override;

    /** Brings every control in line with the device manager. */
    void updateAllControls();

    /** The settings panel of the current device type, or null when there is none. */
    AudioDeviceSettingsPanel* getSettingsPanel() const noexcept { return audioDeviceSettingsComp.get(); }

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void childBoundsChanged (juce::Component*) override;

    void updateDeviceType();
    void updateMidiOutput();
    void updateMidiOutputItems();

    int itemHeight = 24;
    const int minOutputChannels, maxOutputChannels, minInputChannels, maxInputChannels;
    const bool showChannelsAsStereoPairs;
    const bool hideAdvancedOptionsWithButton;

    std::unique_ptr<juce::ComboBox> deviceTypeDropDown;
    std::unique_ptr<juce::Label> deviceTypeDropDownLabel;
    std::unique_ptr<AudioDeviceSettingsPanel> audioDeviceSettingsComp;
    juce::String audioDeviceSettingsCompType;
    std::unique_ptr<MidiInputSelectorComponentListBox> midiInputsList;
    std::unique_ptr<juce::ComboBox> midiOutputSelector;
    std::unique_ptr<juce::Label> midiInputsLabel, midiOutputLabel;
    juce::Array<juce::MidiDeviceInfo> currentMidiOutputs;
    juce::String currentMidiOutputDefault;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSelectorComponent)
};
} // namespace Morvex

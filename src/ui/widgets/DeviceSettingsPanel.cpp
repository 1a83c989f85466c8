/*
 * Provides an audio and MIDI device selector built on an AudioDeviceManager.
 * AudioDeviceSelectorComponent holds an optional device-type box, one AudioDeviceSettingsPanel for
 * the current device type, a MIDI input tick list and a MIDI output box. The panel builds its
 * device, channel, sample-rate, buffer-size and button controls from the manager's current setup.
 * Every edit is written back as a changed copy of that setup through setAudioDeviceSetup. The
 * manager's change messages, plus a one-second timer for MIDI, rebuild the controls through
 * updateAllControls. TickBoxListBox is the shared base that draws and toggles rows; its subclasses
 * supply row texts, tick states and flipEnablement.
 */
#include "DeviceSettingsPanel.h"

#include "SharedConstants.h"

namespace Morvex
{
namespace
{
// The item text for "no device", used in both audio device boxes and at the top of the MIDI output
// box, where it always has the item id -1.
juce::String getNoDeviceString()
{
    return "<< " + TRANS ("none") + " >>";
}

/** Switches channel index on or off: never below minNumber active, and switching one on beyond
    maxNumber drops the lowest active one (or the highest when index lies below it). */
void flipBit (juce::BigInteger& chans, int index, int minNumber, int maxNumber)
{
    // Counted before any change, so the limits apply to the state the user sees. A set bit is only
    // cleared while more than minNumber bits stay set; at exactly minNumber the call does nothing.
    const auto numActive = chans.countNumberOfSetBits();

    if (chans[index])
    {
        if (numActive > minNumber)
            chans.setBit (index, false);
        return;
    }

    // Example with bits {1, 3}, maxNumber 2 and index 5: numActive 2 reaches the limit,
    // firstActive is 1, and 5 > 1 clears bit 1, giving {3, 5}. With index 0 instead, 0 < 1 clears
    // the highest bit 3, giving {0, 1}.
    if (numActive >= maxNumber)
    {
        const auto firstActive = chans.findNextSetBit (0);
        chans.clearBit (index > firstActive ? firstActive : chans.getHighestBit());
    }

    chans.setBit (index, true);
}

// The label sits to the left of owner (attachToComponent with onLeft true) and follows it when
// owner moves. The caller keeps the returned pointer alive for as long as owner is shown.
std::unique_ptr<juce::Label> makeAttachedLabel (const juce::String& text, juce::Component& owner)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->attachToComponent (&owner, true);
    return label;
}
} // namespace

//==============================================================================
TickBoxListBox::TickBoxListBox (const juce::String& noItemsText)
    : juce::ListBox (juce::String(), nullptr)
    , noItemsMessage (noItemsText)
{
    // The model stays null here; each subclass calls setModel (this) at the end of its own
    // constructor, once its item list is filled.
    setOutlineThickness (1);
}

void TickBoxListBox::paint (juce::Graphics& g)
{
    juce::ListBox::paint (g);

    // With no rows, the message is drawn over the top half of the box at half the row height, in
    // grey.
    if (getNumRows() == 0)
    {
        g.setColour (juce::Colours::grey);
        g.setFont (0.5f * (float)getRowHeight());
        g.drawText (noItemsMessage, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
    }
}

void TickBoxListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Rows past the data are left unpainted, so a ListBox taller than its content shows nothing
    // below the last item.
    if (!juce::isPositiveAndBelow (row, getNumRows()))
        return;

    paintRowBackground (g, rowIsSelected);

    const auto ticked = isRowTicked (row);
    const auto x = getTickX();
    // The tick box is 75% of the row height, square, and ends at the tick x with its middle on the
    // row's middle. For a 20 px row it is 15 px, drawn from y 2.5.
    const auto tickW = (float)height * 0.75f;
    getLookAndFeel().drawTickBox (g, *this, (float)x - tickW, ((float)height - tickW) * 0.5f, tickW, tickW, ticked, true, true,
                                  false);

    g.setFont ((float)height * 0.6f);
    // Unticked rows keep their text but at 60% alpha, so enabled channels or devices stand out.
    g.setColour (findColour (juce::ListBox::textColourId, true).withMultipliedAlpha (ticked ? 1.0f : 0.6f));
    g.drawText (getRowText (row), x + 5, 0, width - x - 5, height, juce::Justification::centredLeft, true);
}

void TickBoxListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);

    // A single click always selects the row but only toggles it when it lands left of the tick x.
    // Double-click and Return toggle from anywhere in the row.
    if (e.x < getTickX())
        flipEnablement (row);
}

void TickBoxListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    flipEnablement (row);
}

void TickBoxListBox::returnKeyPressed (int row)
{
    flipEnablement (row);
}

//==============================================================================
SimpleDeviceManagerInputLevelMeter::SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& manager)
    : levelGetter (manager.getInputLevelGetter())
{
    // The meter polls the manager's input level 20 times per second instead of being pushed
    // values.
    startTimerHz (20);
}

SimpleDeviceManagerInputLevelMeter::~SimpleDeviceManagerInputLevelMeter() = default;

void SimpleDeviceManagerInputLevelMeter::timerCallback()
{
    // While hidden, the meter skips the level getter and holds 0. When it is shown again, the
    // first real reading differs from 0 and forces a repaint.
    if (!isShowing())
    {
        level = 0.0f;
        return;
    }

    const auto newLevel = (float)levelGetter->getCurrentLevel();
    // Changes of 0.005 or less are ignored so that noise on a steady signal does not repaint 20
    // times per second.
    if (std::abs (level - newLevel) > 0.005f)
    {
        level = newLevel;
        repaint();
    }
}

// Example: a level of 0.125 is drawn as 0.5. A level of 0 gives a log of minus infinity and an exp
// of 0, so silence draws an empty meter.
void SimpleDeviceManagerInputLevelMeter::paint (juce::Graphics& g)
{
    // The cube root lifts quiet signals so that they show.
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), (float)std::exp (std::log (level) / 3.0));
}

//==============================================================================
AudioDeviceSettingsPanel::TextButtonLookAndFeel::TextButtonLookAndFeel()
{
    // The panel's buttons use a 20% alpha grey as their base colour, which drawButtonBackground
    // then adjusts per state.
    setColour (juce::TextButton::buttonColourId, SharedConstants::greyColour.withAlpha (0.2f));
}

void AudioDeviceSettingsPanel::TextButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                            const juce::Colour& backgroundColour,
                                                                            bool isHighlighted, bool isDown)
{
    constexpr auto cornerSize = 4.0f;
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);

    // Keyboard focus raises the saturation (×1.3) and no focus lowers it (×0.9); a disabled button
    // is drawn at half alpha.
    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Pressing gives a stronger contrast shift than hovering (0.2 against 0.05). Mouse-over
    // brightening is applied on top of either.
    if (isDown)
        colour = colour.contrasting (0.2f);
    else if (isHighlighted)
        colour = colour.contrasting (0.05f);

    if (button.isMouseOver())
        colour = colour.brighter (0.4f);

    g.setColour (colour);

    const auto flatLeft = button.isConnectedOnLeft();
    const auto flatRight = button.isConnectedOnRight();
    const auto flatTop = button.isConnectedOnTop();
    const auto flatBottom = button.isConnectedOnBottom();

    // A corner is rounded only when neither of its two edges is connected. For example, a button
    // connected on its left gets square top-left and bottom-left corners, so it butts cleanly
    // against its neighbour.
    if (flatLeft || flatRight || flatTop || flatBottom)
    {
        juce::Path path;
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), cornerSize, cornerSize,
                                  !(flatLeft || flatTop), !(flatRight || flatTop), !(flatLeft || flatBottom),
                                  !(flatRight || flatBottom));
        g.fillPath (path);
    }
    else
    {
        g.fillRoundedRectangle (bounds, cornerSize);
    }
}

juce::Font AudioDeviceSettingsPanel::TextButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // Every text button on this look-and-feel uses the library font, whatever its height.
    return Morvex::getLibraryFont();
}

//==============================================================================
AudioDeviceSettingsPanel::ChannelSelectorListBox::ChannelSelectorListBox (const AudioDeviceSetupDetails& setupDetails,
                                                                          BoxType boxType, const juce::String& noItemsText)
    : TickBoxListBox (noItemsText)
    , setup (setupDetails)
    , type (boxType)
{
    // Items are filled before the model is set, so the first row query by the ListBox already sees
    // the device's channels.
    refresh();
    setModel (this);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::refresh()
{
    // Cleared first, so with no open device the list is empty and TickBoxListBox shows its "no
    // channels" text.
    items.clear();

    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        const auto names = type == BoxType::audioInputType ? device->getInputChannelNames() : device->getOutputChannelNames();
        if (setup.useStereoPairs)
        {
            // Channels are listed two per row. With an odd count the last channel gets a row of
            // its own; for example, names A, B and C give "A + B" and "C".
            for (int i = 0; i < names.size(); i += 2)
                items.add (i + 1 < names.size() ? getNameForChannelPair (names[i], names[i + 1]) : names[i].trim());
        }
        else
        {
            items = names;
        }
    }

    updateContent();
    repaint();
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getBestHeight (int maxHeight)
{
    // The row count is clamped between 2 and maxHeight / rowH (itself at least 2). Example: rowH
    // 22 and maxHeight 100 allow up to 4 rows, so 7 channels show 4 rows (88 px plus the outline),
    // and 0 channels still reserve 2 rows.
    const auto rowH = getRowHeight();
    return rowH * juce::jlimit (2, juce::jmax (2, maxHeight / rowH), getNumRows()) + getOutlineThickness() * 2;
}

juce::String AudioDeviceSettingsPanel::ChannelSelectorListBox::getNameForChannelPair (const juce::String& name1,
                                                                                      const juce::String& name2)
{
    // Keeps the longest case-insensitive shared prefix shorter than name1. For "Input 11" and
    // "Input 12" that is "Input 1", which the loop below cuts back to "Input ".
    juce::String common;
    for (int length = 0; length < name1.length(); ++length)
        if (name1.substring (0, length).equalsIgnoreCase (name2.substring (0, length)))
            common = name1.substring (0, length);

    // Cut only at a blank, so that "Input 11" and "Input 12" make "Input 11 + 12", not "Input 11 + 2".
    while (common.isNotEmpty() && !juce::CharacterFunctions::isWhitespace (common.getLastCharacter()))
        common = common.dropLastCharacters (1);

    return name1.trim() + " + " + name2.substring (common.length()).trim();
}

bool AudioDeviceSettingsPanel::ChannelSelectorListBox::isRowEnabled (int row) const
{
    // Tick state is read from the manager's live setup on every call, not cached, so it follows
    // changes made elsewhere.
    const auto config = setup.manager->getAudioDeviceSetup();
    const auto& channels = type == BoxType::audioInputType ? config.inputChannels : config.outputChannels;

    // A stereo row shows as ticked when either of its two channels is on.
    if (setup.useStereoPairs)
        return channels[row * 2] || channels[row * 2 + 1];

    return channels[row];
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::flipEnablement (int row)
{
    if (!juce::isPositiveAndBelow (row, items.size()))
        return;

    // A copy of the live setup is edited and sent back whole. Clearing the useDefault flag makes
    // the manager keep the explicit channel bits instead of choosing its own.
    auto config = setup.manager->getAudioDeviceSetup();
    const auto isInput = type == BoxType::audioInputType;
    auto& channels = isInput ? config.inputChannels : config.outputChannels;
    const auto minNumber = isInput ? setup.minNumInputChannels : setup.minNumOutputChannels;
    const auto maxNumber = isInput ? setup.maxNumInputChannels : setup.maxNumOutputChannels;

    if (isInput)
        config.useDefaultInputChannels = false;
    else
        config.useDefaultOutputChannels = false;

    if (setup.useStereoPairs)
    {
        // A pair counts as active when either of its channels is; the limits count pairs.
        juce::BigInteger pairs;
        // Pair i/2 is active when channel i or i + 1 is; the first 256 channels are folded into
        // pair bits.
        for (int i = 0; i < 256; i += 2)
            pairs.setBit (i / 2, channels[i] || channels[i + 1]);

        // Channel limits become pair limits by integer division. For example, a maximum of 5
        // channels allows 2 pairs, and a minimum of 1 allows 0 pairs.
        flipBit (pairs, row, minNumber / 2, maxNumber / 2);

        // Both channels of each pair are rewritten from the pair bit, so a pair with only one
        // channel on becomes fully on after any click.
        for (int i = 0; i < 256; ++i)
            channels.setBit (i, pairs[i / 2]);
    }
    else
    {
        flipBit (channels, row, minNumber, maxNumber);
    }

    // The manager reopens the device with the edited setup. Its change message then brings the
    // panel back through updateAllControls, which refreshes the ticks.
    setup.manager->setAudioDeviceSetup (config, true);
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getNumRows()
{
    return items.size();
}

juce::String AudioDeviceSettingsPanel::ChannelSelectorListBox::getRowText (int row)
{
    return items[row];
}

bool AudioDeviceSettingsPanel::ChannelSelectorListBox::isRowTicked (int row)
{
    return isRowEnabled (row);
}

// Rows are always filled with the list background, so a selected row is not highlighted here.
void AudioDeviceSettingsPanel::ChannelSelectorListBox::paintRowBackground (juce::Graphics& g, bool)
{
    g.fillAll (findColour (juce::ListBox::backgroundColourId));
}

//==============================================================================
AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (juce::AudioIODeviceType& deviceType,
                                                    const AudioDeviceSetupDetails& setupDetails,
                                                    bool hideAdvancedOptionsWithButton)
    : type (deviceType)
    , setup (setupDetails)
{
    // The toggle button exists only when advanced options are hidden behind it. Without it, the
    // rate and buffer boxes are always visible (see advancedVisible in resized).
    if (hideAdvancedOptionsWithButton)
    {
        showAdvancedSettingsButton = std::make_unique<juce::TextButton> (TRANS ("Show advanced settings..."));
        showAdvancedSettingsButton->setClickingTogglesState (true);
        showAdvancedSettingsButton->onClick = [this] { toggleAdvancedSettings(); };
        addAndMakeVisible (*showAdvancedSettingsButton);
    }

    // The type scans before any control asks it for device names or indices.
    type.scanForDevices();
    // The panel starts listening before building, so a change that happens while the controls are
    // built still triggers a rebuild.
    setup.manager->addChangeListener (this);
    updateAllControls();
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel()
{
    setup.manager->removeChangeListener (this);

    // The buttons outlive textButtonLookAndFeel (declared before it): let none point to it.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setLookAndFeel (nullptr);
}

// Every panel button shares the panel's textButtonLookAndFeel (which the destructor detaches
// again) and is shown right away. Ownership goes to the caller's unique_ptr.
std::unique_ptr<juce::TextButton>
AudioDeviceSettingsPanel::makePanelButton (const juce::String& text, const juce::String& tooltip, std::function<void()> onClick)
{
    auto button = std::make_unique<juce::TextButton> (text, tooltip);
    button->setLookAndFeel (&textButtonLookAndFeel);
    button->onClick = std::move (onClick);
    addAndMakeVisible (*button);
    return button;
}

void AudioDeviceSettingsPanel::resized()
{
    // Item heights come from the enclosing selector. Until the panel has one as an ancestor,
    // layout is skipped and the children keep their current bounds.
    auto* selector = findParentComponentOfClass<AudioDeviceSelectorComponent>();
    if (selector == nullptr)
        return;

    // Controls take a column from 35% to 95% of the width; labels attached to their left fill the
    // remaining space. The 3000 px height is only a bound, since the real height is set from r at
    // the end.
    constexpr int maxListBoxHeight = 100;
    const auto h = selector->getItemHeight();
    const auto space = h / 4;
    juce::Rectangle<int> r (proportionOfWidth (0.35f), 0, proportionOfWidth (0.6f), 3000);

    // Each list's row height is capped at 22 px and its height comes from getBestHeight (at most
    // 100 px). Its label is the unattached one made in updateChannelList, spanning the left side
    // and centred on the list.
    const auto layOutChannelList = [&] (ChannelSelectorListBox& list, juce::Label& label)
    {
        list.setRowHeight (juce::jmin (22, h));
        list.setBounds (r.removeFromTop (list.getBestHeight (maxListBoxHeight)));
        label.setBounds (0, list.getBounds().getCentreY() - h / 2, r.getX(), h);
        r.removeFromTop (space);
    };

    // Inputs first. The meter is as wide as the test button was before this pass fits it below.
    if (inputDeviceDropDown != nullptr)
    {
        auto row = r.removeFromTop (h);
        inputLevelMeter->setBounds (row.removeFromRight (testButton != nullptr ? testButton->getWidth() : row.getWidth() / 6));
        row.removeFromRight (space);
        inputDeviceDropDown->setBounds (row);
        r.removeFromTop (space);
    }

    if (inputChanList != nullptr)
        layOutChannelList (*inputChanList, *inputChanLabel);

    // With h 24, space is 6, so a gap of 12 px separates the input block from the output block.
    r.removeFromTop (space * 2);

    if (outputDeviceDropDown != nullptr)
    {
        auto row = r.removeFromTop (h);

        if (testButton != nullptr)
        {
            // The test button is resized to fit its text here, after the input row has already
            // used its width. The meter therefore matches the width from the previous pass.
            testButton->changeWidthToFitText (h);
            testButton->setBounds (row.removeFromRight (testButton->getWidth()));
            row.removeFromRight (space);
        }

        outputDeviceDropDown->setBounds (row);
        r.removeFromTop (space);
    }

    if (outputChanList != nullptr)
        layOutChannelList (*outputChanList, *outputChanLabel);

    r.removeFromTop (space * 2);

    // The toggle appears only when both advanced boxes exist, so it never toggles nothing.
    if (showAdvancedSettingsButton != nullptr && sampleRateDropDown != nullptr && bufferSizeDropDown != nullptr)
    {
        showAdvancedSettingsButton->setBounds (r.removeFromTop (h));
        r.removeFromTop (space);
        showAdvancedSettingsButton->changeWidthToFitText();
    }

    // Without a toggle button, advanced controls are always shown; otherwise they follow its
    // toggle state.
    const auto advancedVisible = showAdvancedSettingsButton == nullptr || showAdvancedSettingsButton->getToggleState();

    for (auto* box : {sampleRateDropDown.get(), bufferSizeDropDown.get()})
    {
        if (box == nullptr)
            continue;

        // Hidden boxes take no vertical space, so the panel gets shorter when advanced settings
        // are hidden.
        box->setVisible (advancedVisible);
        if (advancedVisible)
        {
            box->setBounds (r.removeFromTop (h));
            r.removeFromTop (space);
        }
    }

    r.removeFromTop (space);

    // CONTROL PANEL and RESET DEVICE share one row from the left, each fitted to its text, and
    // follow the advanced-settings visibility.
    if (showUIButton != nullptr || resetDeviceButton != nullptr)
    {
        auto buttons = r.removeFromTop (h);

        for (auto* button : {showUIButton.get(), resetDeviceButton.get()})
        {
            if (button == nullptr)
                continue;

            button->setVisible (advancedVisible);
            button->changeWidthToFitText (h);
            button->setBounds (buttons.removeFromLeft (button->getWidth()));
            buttons.removeFromLeft (space);
        }

        r.removeFromTop (space);
    }

    // The panel's height becomes exactly what the layout used. The selector reads it through
    // getHeight and childBoundsChanged.
    setSize (getWidth(), r.getY());
}

void AudioDeviceSettingsPanel::updateConfig (bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate,
                                             bool updateBufferSize)
{
    auto config = setup.manager->getAudioDeviceSetup();
    juce::String error;

    // A missing box keeps the current name; the "none" item (id -1) yields an empty name, which
    // asks the manager for no device on that side.
    const auto chosenName = [] (juce::ComboBox* box, juce::String current)
    {
        if (box == nullptr)
            return current;
        return box->getSelectedId() < 0 ? juce::String() : box->getText();
    };

    if (updateOutputDevice || updateInputDevice)
    {
        config.outputDeviceName = chosenName (outputDeviceDropDown.get(), config.outputDeviceName);
        config.inputDeviceName = chosenName (inputDeviceDropDown.get(), config.inputDeviceName);

        // Device types without separate inputs and outputs have only the output box (labelled
        // "Device"), and its choice opens both sides.
        if (!type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        // Only the side whose box changed goes back to the manager's default channels; the other
        // side keeps its channel choice.
        if (updateInputDevice)
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        error = setup.manager->setAudioDeviceSetup (config, true);

        // After the manager has tried to open the device, both boxes reselect what is actually
        // open, which may differ from the choice when opening failed.
        showCorrectDeviceName (inputDeviceDropDown.get(), true);
        showCorrectDeviceName (outputDeviceDropDown.get(), false);
        updateControlPanelButton();
        resized();
    }
    else if (updateSampleRate && sampleRateDropDown != nullptr)
    {
        // The item id is the rate in whole Hz. An id of 0 means the current text matches no item
        // (setText can show a rate that is not in the list), and then nothing is sent.
        if (sampleRateDropDown->getSelectedId() > 0)
        {
            config.sampleRate = sampleRateDropDown->getSelectedId();
            error = setup.manager->setAudioDeviceSetup (config, true);
        }
    }
    else if (updateBufferSize && bufferSizeDropDown != nullptr)
    {
        if (bufferSizeDropDown->getSelectedId() > 0)
        {
            config.bufferSize = bufferSizeDropDown->getSelectedId();
            error = setup.manager->setAudioDeviceSetup (config, true);
        }
    }

    // Errors from any branch are shown asynchronously, so this handler returns before the user
    // dismisses the box.
    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                TRANS ("Error when trying to open audio device!"), error);
}

void AudioDeviceSettingsPanel::updateAllControls()
{
    // Device boxes and buttons are updated first, since they do not need an open device; the
    // channel, rate and buffer controls below do.
    updateOutputsComboBox();
    updateInputsComboBox();
    updateControlPanelButton();
    updateResetButton();

    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        updateChannelList (outputChanList, outputChanLabel, ChannelSelectorListBox::BoxType::audioOutputType, *device);
        updateChannelList (inputChanList, inputChanLabel, ChannelSelectorListBox::BoxType::audioInputType, *device);
        updateSampleRateComboBox (device);
        updateBufferSizeComboBox (device);
    }
    else
    {
        // No device: nothing to choose channels, rate or buffer size of.
        outputChanList.reset();
        outputChanLabel.reset();
        inputChanList.reset();
        inputChanLabel.reset();
        sampleRateLabel.reset();
        bufferSizeLabel.reset();
        sampleRateDropDown.reset();
        bufferSizeDropDown.reset();

        // -1 selects the "none" item added by addNamesToDeviceBox.
        for (auto* box : {outputDeviceDropDown.get(), inputDeviceDropDown.get()})
            if (box != nullptr)
                box->setSelectedId (-1, juce::dontSendNotification);
    }

    // Children created during this pass pick up the current look-and-feel before they are laid
    // out.
    sendLookAndFeelChange();
    resized();
    // The final height is the lowest child's bottom plus a 4 px margin, replacing the height that
    // resized just set.
    setSize (getWidth(), getLowestY() + 4);
}

void AudioDeviceSettingsPanel::updateChannelList (std::unique_ptr<ChannelSelectorListBox>& list,
                                                  std::unique_ptr<juce::Label>& label, ChannelSelectorListBox::BoxType boxType,
                                                  juce::AudioIODevice& device)
{
    const auto isInput = boxType == ChannelSelectorListBox::BoxType::audioInputType;
    const auto maxNumber = isInput ? setup.maxNumInputChannels : setup.maxNumOutputChannels;
    const auto minNumber = isInput ? setup.minNumInputChannels : setup.minNumOutputChannels;
    const auto numChannels = (isInput ? device.getInputChannelNames() : device.getOutputChannelNames()).size();

    // A list only when the user has a choice to make.
    if (maxNumber <= 0 || minNumber >= numChannels)
    {
        list.reset();
        label.reset();
        return;
    }

    // The list and label are made once and then only refreshed; they are rebuilt only after being
    // reset because no choice was left.
    if (list == nullptr)
    {
        list = std::make_unique<ChannelSelectorListBox> (
            setup, boxType, isInput ? TRANS ("(no audio input channels found)") : TRANS ("(no audio output channels found)"));
        addAndMakeVisible (*list);

        // This label is not attached to the list; resized positions it through layOutChannelList.
        label = std::make_unique<juce::Label> (juce::String(), isInput ? TRANS ("Input Channels") : TRANS ("Output Channels"));
        label->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (*label);
    }
    else
    {
        list->refresh();
    }
}

void AudioDeviceSettingsPanel::updateOutputsComboBox()
{
    // The output box also stands in for the single box of combined device types, even when no
    // outputs are wanted.
    if (setup.maxNumOutputChannels > 0 || !type.hasSeparateInputsAndOutputs())
    {
        if (outputDeviceDropDown == nullptr)
        {
            outputDeviceDropDown = std::make_unique<juce::ComboBox>();
            outputDeviceDropDown->onChange = [this] { updateConfig (true, false, false, false); };
            addAndMakeVisible (*outputDeviceDropDown);

            outputDeviceLabel = makeAttachedLabel (type.hasSeparateInputsAndOutputs() ? TRANS ("Output") : TRANS ("Device"),
                                                   *outputDeviceDropDown);

            // The test tone needs output channels, so the TEST button exists only when outputs are
            // allowed.
            if (setup.maxNumOutputChannels > 0)
                testButton =
                    makePanelButton (TRANS ("TEST"), TRANS ("Plays a test tone"), [this] { setup.manager->playTestSound(); });
        }

        // Names are refilled on every update so that devices appearing after a rescan show up.
        // showCorrectDeviceName then replaces the "none" selection set there.
        addNamesToDeviceBox (*outputDeviceDropDown, false);
    }

    showCorrectDeviceName (outputDeviceDropDown.get(), false);
}

void AudioDeviceSettingsPanel::updateInputsComboBox()
{
    // A separate input box exists only for types with separate inputs and outputs; the level meter
    // is created and shown with it.
    if (setup.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceDropDown == nullptr)
        {
            inputDeviceDropDown = std::make_unique<juce::ComboBox>();
            inputDeviceDropDown->onChange = [this] { updateConfig (false, true, false, false); };
            addAndMakeVisible (*inputDeviceDropDown);

            inputDeviceLabel = makeAttachedLabel (TRANS ("Input"), *inputDeviceDropDown);

            inputLevelMeter = std::make_unique<SimpleDeviceManagerInputLevelMeter> (*setup.manager);
            addAndMakeVisible (*inputLevelMeter);
        }

        addNamesToDeviceBox (*inputDeviceDropDown, true);
    }

    showCorrectDeviceName (inputDeviceDropDown.get(), true);
}

void AudioDeviceSettingsPanel::updateControlPanelButton()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    // The button is destroyed and remade on every call, so it always reflects the current device's
    // hasControlPanel.
    showUIButton.reset();

    if (device != nullptr && device->hasControlPanel())
        showUIButton = makePanelButton (TRANS ("CONTROL PANEL"), TRANS ("Opens the device's own control panel"),
                                        [this] { showDeviceUIPanel(); });

    resized();
}

void AudioDeviceSettingsPanel::updateResetButton()
{
    auto* device = setup.manager->getCurrentAudioDevice();

    // The reset button is tied to the same condition as the control-panel button, but an existing
    // one is kept rather than remade.
    if (device == nullptr || !device->hasControlPanel())
    {
        resetDeviceButton.reset();
        return;
    }

    if (resetDeviceButton == nullptr)
    {
        resetDeviceButton = makePanelButton (TRANS ("RESET DEVICE"),
                                             TRANS ("Resets the audio interface - sometimes needed after changing a "
                                                    "device's properties in its custom control panel"),
                                             [this] { resetDevice(); });
        resized();
    }
}

void AudioDeviceSettingsPanel::prepareBoxForItems (std::unique_ptr<juce::ComboBox>& box, std::unique_ptr<juce::Label>& label,
                                                   const juce::String& labelText)
{
    // The label is created only together with a new box; an existing box is just emptied, and its
    // label is kept.
    if (box == nullptr)
    {
        box = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (*box);
        label = makeAttachedLabel (labelText, *box);
        return;
    }

    box->clear (juce::dontSendNotification);
}

void AudioDeviceSettingsPanel::updateSampleRateComboBox (juce::AudioIODevice* device)
{
    prepareBoxForItems (sampleRateDropDown, sampleRateLabel, TRANS ("Sample rate"));

    // Item ids are rates rounded to whole Hz; for example, 44100.0 gives id 44100 and text "44100
    // Hz". updateConfig reads the id back as the new rate.
    const auto rateText = [] (int rate) { return juce::String (rate) + " Hz"; };

    for (auto rate : device->getAvailableSampleRates())
        sampleRateDropDown->addItem (rateText (juce::roundToInt (rate)), juce::roundToInt (rate));

    // setText shows the current rate even if the device reports it outside its list of available
    // rates.
    sampleRateDropDown->setText (rateText (juce::roundToInt (device->getCurrentSampleRate())), juce::dontSendNotification);
    sampleRateDropDown->onChange = [this] { updateConfig (false, false, true, false); };
}

void AudioDeviceSettingsPanel::updateBufferSizeComboBox (juce::AudioIODevice* device)
{
    prepareBoxForItems (bufferSizeDropDown, bufferSizeLabel, TRANS ("Audio buffer size"));

    auto rate = device->getCurrentSampleRate();
    // The fallback rate only feeds the millisecond figure in the item texts; it is never sent to
    // the device.
    if (rate <= 0.0)
        rate = 48000.0;

    // Example: 256 samples at 48000 Hz show as "256 samples (5.3 ms)". The item id is the sample
    // count, which updateConfig sends as the buffer size.
    for (auto size : device->getAvailableBufferSizes())
        bufferSizeDropDown->addItem (juce::String (size) + " samples (" + juce::String (size * 1000.0 / rate, 1) + " ms)", size);

    bufferSizeDropDown->setSelectedId (device->getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeDropDown->onChange = [this] { updateConfig (false, false, false, true); };
}

void AudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void AudioDeviceSettingsPanel::addNamesToDeviceBox (juce::ComboBox& box, bool isInputs)
{
    const auto names = type.getDeviceNames (isInputs);

    // Device ids are 1-based (index + 1), so id 0 stays free for "nothing selected" and -1 marks
    // "none".
    box.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        box.addItem (names[i], i + 1);

    box.addItem (getNoDeviceString(), -1);
    box.setSelectedId (-1, juce::dontSendNotification);
}

void AudioDeviceSettingsPanel::showCorrectDeviceName (juce::ComboBox* box, bool isInput)
{
    if (box == nullptr)
        return;

    // An index of -1 (device not found for this side) selects "none"; otherwise the id is index +
    // 1, matching addNamesToDeviceBox.
    const auto index = type.getIndexOfDevice (setup.manager->getCurrentAudioDevice(), isInput);
    box->setSelectedId (index < 0 ? index : index + 1, juce::dontSendNotification);

    // The test tone is only offered while an output device is open.
    if (testButton != nullptr && !isInput)
        testButton->setEnabled (index >= 0);
}

void AudioDeviceSettingsPanel::toggleAdvancedSettings()
{
    // setClickingTogglesState has already flipped the state when onClick runs, so the text names
    // the action the next click will take.
    showAdvancedSettingsButton->setButtonText (
        (showAdvancedSettingsButton->getToggleState() ? TRANS ("Hide ") : TRANS ("Show ")) + TRANS ("advanced settings..."));
    resized();
}

bool AudioDeviceSettingsPanel::showDeviceControlPanel()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    if (device == nullptr)
        return false;

    // A device's own panel may run a native loop of its own: keep our windows from taking input meanwhile.
    juce::Component blocker;
    blocker.setOpaque (true);
    blocker.addToDesktop (0);
    blocker.enterModalState();
    return device->showControlPanel();
}

void AudioDeviceSettingsPanel::showDeviceUIPanel()
{
    // The device is restarted only when showControlPanel returns true.
    if (!showDeviceControlPanel())
        return;

    // Closing and restarting makes the device reopen with whatever was changed in its own panel;
    // the window is then raised again, since the native panel may have covered it.
    setup.manager->closeAudioDevice();
    setup.manager->restartLastAudioDevice();
    getTopLevelComponent()->toFront (true);
}

void AudioDeviceSettingsPanel::resetDevice()
{
    // Same close-and-restart as after the control panel, without showing the panel.
    setup.manager->closeAudioDevice();
    setup.manager->restartLastAudioDevice();
}

int AudioDeviceSettingsPanel::getLowestY() const
{
    // Starts at 0, so a panel with no children reports 0.
    int y = 0;
    for (auto* child : getChildren())
        y = juce::jmax (y, child->getBottom());
    return y;
}

//==============================================================================
AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::MidiInputSelectorComponentListBox (
    juce::AudioDeviceManager& manager, const juce::String& noItemsText)
    : TickBoxListBox (noItemsText)
    , deviceManager (manager)
{
    // Devices are read before setModel so that the first row query sees them.
    updateDevices();
    setModel (this);
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::updateDevices()
{
    // Only replaces the item array; callers must then call updateContent and repaint, as
    // updateAllControls does.
    items = juce::MidiInput::getAvailableDevices();
}

int AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::getBestHeight (int preferredHeight)
{
    // At least two rows high, otherwise the full content capped at preferredHeight. Example: row
    // height 22, outline 1 and 3 devices give min(68, preferredHeight), but never less than 46.
    const auto extra = getOutlineThickness() * 2;
    return juce::jmax (getRowHeight() * 2 + extra, juce::jmin (getRowHeight() * getNumRows() + extra, preferredHeight));
}

int AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::getNumRows()
{
    return items.size();
}

juce::String AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::getRowText (int row)
{
    return items[row].name;
}

bool AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::isRowTicked (int row)
{
    // Ticks come from the manager by device identifier, so devices enabled elsewhere show as
    // ticked.
    return deviceManager.isMidiInputDeviceEnabled (items[row].identifier);
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::paintRowBackground (juce::Graphics& g, bool rowIsSelected)
{
    // Only selected rows get a background, a 30% alpha text-highlight colour; other rows stay
    // transparent.
    if (rowIsSelected)
        g.fillAll (findColour (juce::TextEditor::highlightColourId).withMultipliedAlpha (0.3f));
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::selectedRowsChanged (int)
{
    // Repainting the whole list lets the selection highlight move with the selected row.
    repaint();
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::flipEnablement (int row)
{
    if (!juce::isPositiveAndBelow (row, items.size()))
        return;

    const auto identifier = items[row].identifier;
    // The state is flipped in the manager rather than stored here; the next paint reads it back
    // through isRowTicked.
    deviceManager.setMidiInputDeviceEnabled (identifier, !deviceManager.isMidiInputDeviceEnabled (identifier));
}

//==============================================================================
AudioDeviceSelectorComponent::AudioDeviceSelectorComponent (juce::AudioDeviceManager& manager, int minAudioInputChannels,
                                                            int maxAudioInputChannels, int minAudioOutputChannels,
                                                            int maxAudioOutputChannels, bool showMidiInputOptions,
                                                            bool showMidiOutputSelector, bool showChannelsAsStereoPairsToUse,
                                                            bool hideAdvancedOptionsWithButtonToUse)
    : deviceManager (manager)
    , minOutputChannels (minAudioOutputChannels)
    , maxOutputChannels (maxAudioOutputChannels)
    , minInputChannels (minAudioInputChannels)
    , maxInputChannels (maxAudioInputChannels)
    , showChannelsAsStereoPairs (showChannelsAsStereoPairsToUse)
    , hideAdvancedOptionsWithButton (hideAdvancedOptionsWithButtonToUse)
{
    // Each minimum must lie between 0 and its maximum; the panel's channel limits rely on this.
    jassert (minAudioOutputChannels >= 0 && minAudioOutputChannels <= maxAudioOutputChannels);
    jassert (minAudioInputChannels >= 0 && minAudioInputChannels <= maxAudioInputChannels);

    const auto& types = deviceManager.getAvailableDeviceTypes();

    // The type box appears only when there is a choice. Its ids are type indices plus 1, which
    // updateAllControls and updateDeviceType turn back into indices.
    if (types.size() > 1)
    {
        deviceTypeDropDown = std::make_unique<juce::ComboBox>();
        for (int i = 0; i < types.size(); ++i)
            deviceTypeDropDown->addItem (types.getUnchecked (i)->getTypeName(), i + 1);

        addAndMakeVisible (*deviceTypeDropDown);
        deviceTypeDropDown->onChange = [this] { updateDeviceType(); };

        deviceTypeDropDownLabel = makeAttachedLabel (TRANS ("Audio device type"), *deviceTypeDropDown);
        deviceTypeDropDownLabel->setJustificationType (juce::Justification::centredRight);
    }

    if (showMidiInputOptions)
    {
        midiInputsList =
            std::make_unique<MidiInputSelectorComponentListBox> (deviceManager, "(" + TRANS ("No MIDI inputs available") + ")");
        addAndMakeVisible (*midiInputsList);

        midiInputsLabel = makeAttachedLabel (TRANS ("MIDI inputs"), *midiInputsList);
        midiInputsLabel->setJustificationType (juce::Justification::topRight);
    }

    if (showMidiOutputSelector)
    {
        midiOutputSelector = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (*midiOutputSelector);
        midiOutputSelector->onChange = [this] { updateMidiOutput(); };

        midiOutputLabel = makeAttachedLabel (TRANS ("MIDI Output"), *midiOutputSelector);
    }

    // Listening starts before the first build. The one-second timer polls MIDI devices, which the
    // manager does not report.
    deviceManager.addChangeListener (this);
    updateAllControls();
    startTimer (1000);
}

AudioDeviceSelectorComponent::~AudioDeviceSelectorComponent()
{
    deviceManager.removeChangeListener (this);
}

void AudioDeviceSelectorComponent::setItemHeight (int newItemHeight)
{
    // The panel reads the item height through getItemHeight in its own resized, so both layouts
    // follow the new value.
    itemHeight = newItemHeight;
    resized();
}

juce::ListBox* AudioDeviceSelectorComponent::getMidiInputSelectorListBox() const noexcept
{
    return midiInputsList.get();
}

void AudioDeviceSelectorComponent::resized()
{
    // Layout starts 15 px from the top, using the same 35% / 60% column as the panel.
    juce::Rectangle<int> r (proportionOfWidth (0.35f), 15, proportionOfWidth (0.6f), 3000);
    const auto space = itemHeight / 4;

    if (deviceTypeDropDown != nullptr)
    {
        deviceTypeDropDown->setBounds (r.removeFromTop (itemHeight));
        r.removeFromTop (space * 3);
    }

    if (audioDeviceSettingsComp != nullptr)
    {
        // The panel lays itself out on the full width and reports its height.
        audioDeviceSettingsComp->resized();
        audioDeviceSettingsComp->setBounds (
            r.removeFromTop (audioDeviceSettingsComp->getHeight()).withX (0).withWidth (getWidth()));
        r.removeFromTop (space);
    }

    if (midiInputsList != nullptr)
    {
        // The list's height is capped at 8 items and at the space left after one more item (for
        // the output box). getBestHeight then still keeps its two-row minimum.
        midiInputsList->setRowHeight (juce::jmin (22, itemHeight));
        midiInputsList->setBounds (r.removeFromTop (
            midiInputsList->getBestHeight (juce::jmin (itemHeight * 8, getHeight() - r.getY() - space - itemHeight))));
        r.removeFromTop (space);
    }

    if (midiOutputSelector != nullptr)
        midiOutputSelector->setBounds (r.removeFromTop (itemHeight));

    // One item height of empty space is left at the bottom before the height is set to what was
    // used.
    r.removeFromTop (itemHeight);
    setSize (getWidth(), r.getY());
}

void AudioDeviceSelectorComponent::childBoundsChanged (juce::Component* child)
{
    // The panel changes its own height in its resized, and this relayout moves the MIDI controls
    // to match.
    if (child == audioDeviceSettingsComp.get())
        resized();
}

void AudioDeviceSelectorComponent::updateAllControls()
{
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setText (deviceManager.getCurrentAudioDeviceType(), juce::dontSendNotification);

    if (audioDeviceSettingsComp == nullptr || audioDeviceSettingsCompType != deviceManager.getCurrentAudioDeviceType())
    {
        audioDeviceSettingsCompType = deviceManager.getCurrentAudioDeviceType();
        audioDeviceSettingsComp.reset();

        // With a single type there is no box, and index 0 is that type.
        const auto typeIndex = deviceTypeDropDown == nullptr ? 0 : deviceTypeDropDown->getSelectedId() - 1;

        // An out-of-range index yields null from getAvailableDeviceTypes, and then no panel is
        // made.
        if (auto* type = deviceManager.getAvailableDeviceTypes()[typeIndex])
        {
            AudioDeviceSetupDetails details;
            details.manager = &deviceManager;
            details.minNumInputChannels = minInputChannels;
            details.maxNumInputChannels = maxInputChannels;
            details.minNumOutputChannels = minOutputChannels;
            details.maxNumOutputChannels = maxOutputChannels;
            details.useStereoPairs = showChannelsAsStereoPairs;

            audioDeviceSettingsComp = std::make_unique<AudioDeviceSettingsPanel> (*type, details, hideAdvancedOptionsWithButton);
            addAndMakeVisible (*audioDeviceSettingsComp);
            // Runs the panel's update again now that it has this selector as parent; during its
            // constructor its resized found no selector and laid out nothing.
            audioDeviceSettingsComp->updateAllControls();
        }
    }

    // The MIDI input list is refreshed on every call, including each timer tick, so plugged-in
    // devices appear within a second.
    if (midiInputsList != nullptr)
    {
        midiInputsList->updateDevices();
        midiInputsList->updateContent();
        midiInputsList->repaint();
    }

    if (midiOutputSelector != nullptr)
        updateMidiOutputItems();

    resized();
}

void AudioDeviceSelectorComponent::updateMidiOutputItems()
{
    auto outputs = juce::MidiOutput::getAvailableDevices();
    const auto defaultIdentifier = deviceManager.getDefaultMidiOutputIdentifier();

    // Rebuilding an unchanged list would close the box's menu under the user's hand every second.
    if (outputs == currentMidiOutputs && defaultIdentifier == currentMidiOutputDefault && midiOutputSelector->getNumItems() > 0)
        return;

    currentMidiOutputs = std::move (outputs);
    currentMidiOutputDefault = defaultIdentifier;

    midiOutputSelector->clear (juce::dontSendNotification);
    // "none" comes first with id -1, then a separator, then outputs with ids index + 1. If the
    // stored default matches no output, no item is selected.
    midiOutputSelector->addItem (getNoDeviceString(), -1);
    midiOutputSelector->addSeparator();

    for (int i = 0; i < currentMidiOutputs.size(); ++i)
    {
        const auto& output = currentMidiOutputs.getReference (i);
        midiOutputSelector->addItem (output.name, i + 1);

        if (defaultIdentifier.isNotEmpty() && output.identifier == defaultIdentifier)
            midiOutputSelector->setSelectedId (i + 1, juce::dontSendNotification);
    }
}

void AudioDeviceSelectorComponent::timerCallback()
{
    // The manager tells us about audio device changes but not about MIDI devices coming and going.
    updateAllControls();
}

void AudioDeviceSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void AudioDeviceSelectorComponent::updateDeviceType()
{
    // The box's id minus 1 is the type index; an out-of-range index yields null, and then nothing
    // changes.
    if (auto* type = deviceManager.getAvailableDeviceTypes()[deviceTypeDropDown->getSelectedId() - 1])
    {
        // The old panel is destroyed before the type switch, so no control of the previous type
        // reacts to the manager's change.
        audioDeviceSettingsComp.reset();
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
        updateAllControls(); // the type may not have changed, and then the manager says nothing
    }
}

void AudioDeviceSelectorComponent::updateMidiOutput()
{
    const auto selectedId = midiOutputSelector->getSelectedId();

    // -1 ("none") clears the default output with an empty identifier. Ids outside the stored list,
    // including 0 for no selection, are ignored.
    if (selectedId == -1)
        deviceManager.setDefaultMidiOutputDevice ({});
    else if (juce::isPositiveAndBelow (selectedId - 1, currentMidiOutputs.size()))
        deviceManager.setDefaultMidiOutputDevice (currentMidiOutputs[selectedId - 1].identifier);
}
} // namespace Morvex

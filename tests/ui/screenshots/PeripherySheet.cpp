/*
 * Builds one tall component showing the composite slider in three modes, the MIDI-learn knob and
 * footswitch with their menu, two audio device selectors over in-memory device types, and text
 * buttons in four states. The constructor lays everything out with a moving cursor: subtitle
 * starts a titled block, place puts a captioned widget in a slot to the right, and nextRow drops
 * below the tallest widget of the row. The cursor's final height becomes the component's height.
 * Text is not drawn by child components but kept as rectangles and painted in paint.
 * makePeripherySection hands the section out as a plain component.
 */
#include "PeripherySheet.h"

#include "CompositeSlider.h"
#include "DeviceSettingsPanel.h"
#include "FakeAudioDevices.h"
#include "LookAndFeel.h"
#include "MidiLearnWidgets.h"
#include "SharedConstants.h"

namespace
{
/** The learn menu's items drawn by the library's look-and-feel, as the open menu shows them. */
class MidiLearnMenuPreview final : public juce::Component
{
public:
    // Walks the real learn menu item by item, giving separators 9 px and other items 24 px below a
    // 4 px top inset, and draws each item at its offset with the inherited look-and-feel.
    void paint (juce::Graphics& g) override
    {
        auto& look = getLookAndFeel();
        const auto menu = MidiLearn::createMenu();
        look.drawPopupMenuBackground (g, getWidth(), getHeight());

        int y = 4;
        bool highlighted = true;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            const int height = item.isSeparator ? 9 : 24;
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (0, y);
            look.drawPopupMenuItem (g, {getWidth(), height}, item.isSeparator, item.isEnabled, highlighted && !item.isSeparator,
                                    item.isTicked, false, item.text, {}, nullptr, nullptr);
            // highlighted stays true only across leading separators, so only the first
            // non-separator item is drawn highlighted.
            highlighted = highlighted && item.isSeparator;
            y += height;
        }
    }
};

/** Devices with a realistic spread: separate inputs and outputs (one output with a control panel), and
    a shared interface. */
std::unique_ptr<FakeAudio::DeviceType> makeSplitDevices()
{
    FakeAudio::DeviceSpec headphones{"Headphones", {}, {"Phones L", "Phones R"}};
    headphones.controlPanel = true;
    // The separate type passes true and lists inputs and outputs apart; the shared type below
    // passes false and hands one list to both sides.
    return std::make_unique<FakeAudio::DeviceType> (
        "Separate devices", true,
        std::vector<FakeAudio::DeviceSpec>{{"Line In", {"Line 1", "Line 2", "Line 3", "Line 4"}, {}},
                                           {"Microphone", {"Mic"}, {}}},
        std::vector<FakeAudio::DeviceSpec>{headphones, {"Speakers", {}, {"Left", "Right"}}});
}

std::unique_ptr<FakeAudio::DeviceType> makeSharedDevices()
{
    std::vector<FakeAudio::DeviceSpec> devices{
        {"Studio Interface", {"Input 1", "Input 2"}, {"Output 1", "Output 2", "Output 3", "Output 4"}}};
    return std::make_unique<FakeAudio::DeviceType> ("Shared devices", false, devices, devices);
}

class PeripherySection final : public juce::Component
{
public:
    PeripherySection (const juce::Image& knobStrip, const juce::Image& footswitchStrip, int width)
    {
        // Both in-memory types are registered before initialise, and the explicit setup afterwards
        // picks the separate input and output devices.
        splitManager.addAudioDeviceType (makeSplitDevices());
        splitManager.addAudioDeviceType (makeSharedDevices());
        splitManager.initialise (2, 2, nullptr, false);
        juce::AudioDeviceManager::AudioDeviceSetup splitSetup;
        splitSetup.inputDeviceName = "Line In";
        splitSetup.outputDeviceName = "Headphones";
        splitManager.setAudioDeviceSetup (splitSetup, true);

        sharedManager.addAudioDeviceType (makeSharedDevices());
        // Two inputs and four outputs are requested, the counts the shared interface declares.
        sharedManager.initialise (2, 4, nullptr, false);

        subtitle ("Composite slider  (Morvex::Slider: level, balance, mix)");
        struct SliderState
        {
            int mode;
            double value;
        };
        // Three rows, one per slider mode 0, 1 and 2, each at three values.
        for (const auto& row :
             {std::vector<SliderState>{{0, 0.0}, {0, 0.5}, {0, 1.0}}, std::vector<SliderState>{{1, 0.25}, {1, 0.5}, {1, 0.75}},
              std::vector<SliderState>{{2, 0.0}, {2, 0.3}, {2, 0.8}}})
        {
            for (const auto& s : row)
            {
                auto slider = std::make_unique<Morvex::Slider> (s.mode);
                slider->getSlider()->setValue (s.value, juce::dontSendNotification);
                // No notification is sent with the value, so the value labels are updated by an
                // explicit call.
                slider->updateValueLabels();
                place (std::move (slider), 220, 50, "mode " + juce::String (s.mode) + ", value " + juce::String (s.value));
            }
            nextRow();
        }

        subtitle ("MIDI-learn knob and footswitch  (right click opens the menu)");
        auto knob = std::make_unique<MorvexKnobMidiLearn> ("gainKnob_");
        knob->setStrip (knobStrip, 101, false);
        knob->setValue (0.5, juce::dontSendNotification);
        place (std::move (knob), 71, 72, "MorvexKnobMidiLearn");
        auto footswitch = std::make_unique<Morvex4StateButton3PDTMidiLearn> ("onSwitch_");
        footswitch->setImage (footswitchStrip);
        footswitch->setToggleState (true, juce::dontSendNotification);
        place (std::move (footswitch), 73, 97, "Morvex4StateButton3PDTMidiLearn");
        place (std::make_unique<MidiLearnMenuPreview>(), 180, 65, "its menu, \"Learn\" highlighted");
        nextRow();

        subtitle ("Audio device selector  (Morvex::AudioDeviceSelectorComponent, on in-memory devices)");
        // Two selectors share one row: with width 952, half is (952 - 48) / 2 = 452, so each gets
        // a 452 px slot followed by the 24 px gap.
        const auto half = (width - 2 * gap) / 2;
        placeSelector (splitManager, half, false, false, "separate inputs and outputs; the output has a control panel");
        placeSelector (sharedManager, half, true, true, "shared device, stereo pairs, advanced settings hidden");
        nextRow();

        struct ButtonState
        {
            const char* name;
            juce::Button::ButtonState state;
            bool enabled;
        };
        for (const auto& s : {ButtonState{"panel button", juce::Button::buttonNormal, true},
                              {"under the mouse", juce::Button::buttonOver, true},
                              {"pressed", juce::Button::buttonDown, true},
                              {"disabled", juce::Button::buttonNormal, false}})
        {
            // Each button uses the settings panel's button look-and-feel, which the destructor
            // clears again.
            auto button = std::make_unique<juce::TextButton> ("TEST");
            button->setLookAndFeel (&buttonLook);
            button->setEnabled (s.enabled);
            auto* shown = place (std::move (button), 70, 24, s.name);
            // The state is set after place has added the button to this component.
            shown->setState (s.state);
        }
        nextRow();

        // The height is wherever the cursor ended after the last nextRow, so it includes room for
        // the last row's captions.
        setSize (width, cursor.y);
    }

    // Clears each owned widget's look-and-feel while buttonLook still exists; the widgets
    // themselves are deleted afterwards with owned, which is declared after buttonLook.
    ~PeripherySection() override
    {
        for (auto* c : owned)
            c->setLookAndFeel (nullptr);
    }

    // Subtitles and captions are drawn here rather than by child labels; each caption is fitted
    // into at most two lines.
    void paint (juce::Graphics& g) override
    {
        g.setFont (Morvex::getLibraryFont().withHeight (13.0f));
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        for (const auto& s : subtitles)
            g.drawText (s.second, s.first, juce::Justification::bottomLeft);

        g.setFont (Morvex::getLibraryFont().withHeight (11.0f));
        g.setColour (SharedConstants::greyColour);
        for (const auto& c : captions)
            g.drawFittedText (c.second, c.first, juce::Justification::centredTop, 2);
    }

private:
    // Example: a 71 px wide knob gets a 190 px slot and sits (190 - 71) / 2 = 59 px into it; the
    // cursor then moves 190 + 24 = 214 px right, and the caption box starts 4 px below the widget
    // and is 28 px tall. Ownership passes to owned, and the returned raw pointer stays valid as
    // long as the section exists.
    template <typename ComponentType>
    ComponentType* place (std::unique_ptr<ComponentType> component, int w, int h, const juce::String& caption)
    {
        // A narrow widget gets a slot as wide as its caption, and sits in its middle.
        const auto slot = juce::jmax (w, 190);
        auto* c = component.get();
        c->setBounds (cursor.x + (slot - w) / 2, cursor.y, w, h);
        addAndMakeVisible (*c);
        owned.add (component.release());
        captions.emplace_back (juce::Rectangle<int> (cursor.x, cursor.y + h + 4, slot, 28), caption);
        cursor.x += slot + gap;
        rowHeight = juce::jmax (rowHeight, h);
        return c;
    }

    void placeSelector (juce::AudioDeviceManager& manager, int w, bool stereoPairs, bool hideAdvanced,
                        const juce::String& caption)
    {
        // The selector gets a first height of 10 and is laid out once; whatever height it has
        // after resized becomes the slot height passed to place.
        auto selector =
            std::make_unique<Morvex::AudioDeviceSelectorComponent> (manager, 0, 4, 0, 4, true, true, stereoPairs, hideAdvanced);
        selector->setSize (w, 10);
        selector->resized();
        const auto h = selector->getHeight();
        place (std::move (selector), w, h, caption);
    }

    void subtitle (const juce::String& text)
    {
        // Subtitle rectangles are 900 px wide and 18 px tall; the cursor moves 26 px down and back
        // to x = 0.
        subtitles.emplace_back (juce::Rectangle<int> (0, cursor.y, 900, 18), text);
        cursor = {0, cursor.y + 26};
    }

    void nextRow()
    {
        // Moving 36 px past the tallest widget leaves room for the 4 px offset and the 28 px
        // caption box.
        cursor = {0, cursor.y + rowHeight + 36};
        rowHeight = 0;
    }

    static constexpr int gap = 24;

    // Outlive the components that use them.
    juce::AudioDeviceManager splitManager, sharedManager;
    Morvex::AudioDeviceSettingsPanel::TextButtonLookAndFeel buttonLook;

    juce::OwnedArray<juce::Component> owned;
    std::vector<std::pair<juce::Rectangle<int>, juce::String>> subtitles, captions;
    juce::Point<int> cursor;
    // Height of the tallest widget placed in the current row; nextRow resets it.
    int rowHeight = 0;
};
} // namespace

std::unique_ptr<juce::Component> makePeripherySection (const juce::Image& knobStrip, const juce::Image& footswitchStrip,
                                                       int width)
{
    return std::make_unique<PeripherySection> (knobStrip, footswitchStrip, width);
}

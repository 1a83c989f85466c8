/*
 * Gives two widgets a right-click menu for MIDI controller learning and turns the chosen item into
 * a text action message. A widget's mouse handler opens the menu asynchronously through
 * showMenuFor, registered for that widget as a component. The static midiLearnMenuResult then
 * hands the result to announce, which builds the text with messageFor and broadcasts it from the
 * widget. The knob opens the menu on press. The footswitch waits for release and keeps its normal
 * look in between.
 */
#include "MidiLearnWidgets.h"

namespace MidiLearn
{
juce::PopupMenu createMenu()
{
    juce::PopupMenu menu;
    // The ids come from MenuItem so that messageFor can match them; both items are enabled and
    // unticked.
    menu.addItem (learnItem, "Learn", true, false);
    menu.addSeparator();
    menu.addItem (clearItem, "Clear Controllers", true, false);
    return menu;
}

juce::String messageFor (const juce::String& classWord, int menuResult, const juce::String& componentName)
{
    switch (menuResult)
    {
        case learnItem:
            // The component name is appended straight after "paramName:", so a widget with an
            // empty name sends a message that ends at the colon.
            return classWord + " midiLearn paramName:" + componentName;
        case clearItem:
            return classWord + " midiClear paramName:" + componentName;
        // A dismissed menu returns 0 and lands here. The empty text tells announce to send
        // nothing.
        default:
            return {};
    }
}

namespace
{
/** Opens the menu at the mouse; its answer reaches Widget::midiLearnMenuResult, with a null widget
    when the widget was deleted while the menu was open. */
template <typename Widget> void showMenuFor (Widget& widget)
{
    createMenu().showMenuAsync (juce::PopupMenu::Options(),
                                juce::ModalCallbackFunction::forComponent (Widget::midiLearnMenuResult, &widget));
}

template <typename Widget> void announce (Widget* widget, const juce::String& classWord, int menuResult)
{
    if (widget == nullptr)
        return;

    // The widget's component name identifies it in the message, so each learnable widget needs a
    // name set by its owner.
    const auto message = messageFor (classWord, menuResult, widget->getName());
    if (message.isNotEmpty())
        widget->sendActionMessage (message);
}
} // namespace
} // namespace MidiLearn

//==============================================================================
MorvexKnobMidiLearn::MorvexKnobMidiLearn (const juce::String& name)
    : MorvexKnob (name)
{
}

MorvexKnobMidiLearn::~MorvexKnobMidiLearn() = default;

void MorvexKnobMidiLearn::mouseDown (const juce::MouseEvent& e)
{
    // A right click never reaches Slider::mouseDown, so no drag or value change starts.
    if (e.mods.isPopupMenu())
        MidiLearn::showMenuFor (*this);
    else
        juce::Slider::mouseDown (e);
}

// Static so that it can serve as the modal callback; the class word names this class in the
// message.
void MorvexKnobMidiLearn::midiLearnMenuResult (int menuResult, MorvexKnobMidiLearn* knob)
{
    MidiLearn::announce (knob, "MorvexKnobMidiLearn", menuResult);
}

//==============================================================================
Morvex4StateButton3PDTMidiLearn::Morvex4StateButton3PDTMidiLearn (const juce::String& buttonName)
    : Morvex4StateButton3PDT (buttonName)
{
}

Morvex4StateButton3PDTMidiLearn::~Morvex4StateButton3PDTMidiLearn() = default;

void Morvex4StateButton3PDTMidiLearn::mouseDown (const juce::MouseEvent& e)
{
    // Left clicks go straight to Button, which presses and toggles as usual.
    if (!e.mods.isPopupMenu())
    {
        juce::Button::mouseDown (e);
        return;
    }

    // The click gave the button the focus, which shows it pressed while a mouse button is down.
    setState (isMouseOver() ? buttonOver : buttonNormal);
}

void Morvex4StateButton3PDTMidiLearn::mouseDrag (const juce::MouseEvent& e)
{
    // Moving with the right button held would show the switch pressed too.
    if (!e.mods.isPopupMenu())
        juce::Button::mouseDrag (e);
}

void Morvex4StateButton3PDTMidiLearn::mouseUp (const juce::MouseEvent& e)
{
    // Button::mouseUp is skipped for the right button, so the right click never counts as a click
    // or a toggle.
    if (e.mods.isPopupMenu())
        MidiLearn::showMenuFor (*this);
    else
        juce::Button::mouseUp (e);
}

void Morvex4StateButton3PDTMidiLearn::midiLearnMenuResult (int menuResult, Morvex4StateButton3PDTMidiLearn* button)
{
    MidiLearn::announce (button, "Morvex4StateButton3PDTMidiLearn", menuResult);
}

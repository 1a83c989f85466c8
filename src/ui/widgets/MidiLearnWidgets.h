#pragma once

#include "FilmStripKnobs.h"
#include "FourStateButtons.h"

/** Right-click menus for MIDI controller learning on the film-strip knob and the footswitch. A
    choice is announced as a text action message, e.g. "MorvexKnobMidiLearn midiLearn paramName:"
    followed at once by the widget's component name; whoever listens does the learning. */
namespace MidiLearn
{
/** Menu item ids. */
enum MenuItem
{
    learnItem = 1,
    clearItem = 2
};

/** "Learn", a separator, "Clear Controllers". */
juce::PopupMenu createMenu();

/** The message announcing a menu result for a widget, or an empty text for any result other than
    learnItem and clearItem (a dismissed menu gives 0). */
juce::String messageFor (const juce::String& classWord, int menuResult, const juce::String& componentName);
} // namespace MidiLearn

/** A film-strip knob whose right click opens the learn menu instead of starting a drag. */
class MorvexKnobMidiLearn : public MorvexKnob, public juce::ActionBroadcaster
{
public:
    explicit MorvexKnobMidiLearn (const juce::String& name);
    ~MorvexKnobMidiLearn() override;

    void mouseDown (const juce::MouseEvent&) override;

    /** The menu's answer for knob; nothing happens when the knob has been deleted meanwhile (null). */
    static void midiLearnMenuResult (int menuResult, MorvexKnobMidiLearn* knob);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvexKnobMidiLearn)
};

/** A footswitch whose right click opens the learn menu on release and neither presses nor toggles it. */
class Morvex4StateButton3PDTMidiLearn : public Morvex4StateButton3PDT, public juce::ActionBroadcaster
{
public:
    explicit Morvex4StateButton3PDTMidiLearn (const juce::String& buttonName);
    ~Morvex4StateButton3PDTMidiLearn() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The menu's answer for button; nothing happens when the button has been deleted meanwhile (null). */
    static void midiLearnMenuResult (int menuResult, Morvex4StateButton3PDTMidiLearn* button);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Morvex4StateButton3PDTMidiLearn)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The review sheet's section for the composite slider, the MIDI-learn knob and footswitch, and the
    audio device selector (on in-memory devices), laid out within the given width. */
std::unique_ptr<juce::Component> makePeripherySection (const juce::Image& knobStrip, const juce::Image& footswitchStrip,
                                                       int width);

#pragma once

#include "ProgramTable.h"
#include "SharedConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Morvex::Tonvale::Panel
{
/** Holds the preset list's place in the top bar until the list itself is built: it shows the name
    of the preset it is given and nothing else. */
template <typename P, typename E>
class PresetListPlaceholder : public juce::Component
{
public:
    PresetListPlaceholder (P&, E&) {}

    void showPreset (const juce::String& path)
    {
        name = ProgramTable::nameFromPresetPath (path);
        repaint();
    }

    void updateModifiedMark() {}

    juce::String getShownName() const { return name; }

    void paint (juce::Graphics& g) override
    {
        g.setColour (SharedConstants::greyColour.brighter (1.0f));
        g.setFont (juce::Font (SharedConstants::openSansSemiBold()).withHeight (15.0f));
        g.drawText (name, getLocalBounds().reduced (30, 0), juce::Justification::centred, true);
    }

private:
    juce::String name;
};

/** Holds the preset menu's place in the top bar until the menu itself is built. */
template <typename P, typename E>
class PresetMenuPlaceholder : public juce::Component
{
public:
    PresetMenuPlaceholder (P&, E&, int, int) {}
};
} // namespace Morvex::Tonvale::Panel

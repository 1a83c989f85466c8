#pragma once

/** Where the pedal's controls sit on its artwork, in artwork pixels (the background picture is
    1300 x 1060 and is shown at half size times the user's scale).

    The editor places its footswitch and knobs from this table, and the artwork generator prints each
    knob's label under the same rectangle, so the two can never disagree.
*/
namespace PedalLayout
{
struct Rect
{
    int x, y, width, height;
};

inline constexpr int artworkWidth = 1300;
inline constexpr int artworkHeight = 1060;

inline constexpr Rect footswitch { 929, 672, 146, 194 };

inline constexpr int knobWidth = 142;
inline constexpr int knobHeight = 144;
inline constexpr int knobTop = 321;

struct KnobPlace
{
    const char* componentName;
    const char* label;
    Rect bounds;
};

/** The five knobs from left to right, in the order the editor creates them. */
inline constexpr KnobPlace knobs[] {
    { "gainKnob_", "GAIN", { 166, knobTop, knobWidth, knobHeight } },
    { "lowKnob_", "LOW", { 372, knobTop, knobWidth, knobHeight } },
    { "highKnob_", "HIGH", { 579, knobTop, knobWidth, knobHeight } },
    { "presenceKnob_", "PRESENCE", { 786, knobTop, knobWidth, knobHeight } },
    { "levelKnob_", "LEVEL", { 992, knobTop, knobWidth, knobHeight } },
};

/** Editor pixels before scaling: the top bar and the settings panel lie over the top of the
    artwork (the artwork's top 120 pixels when both show). */
inline constexpr Rect topBar { 0, 0, 650, 30 };
inline constexpr Rect settingsPanel { 0, 29, 650, 31 };
} // namespace PedalLayout

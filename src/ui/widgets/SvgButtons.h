#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The library's icon buttons. Each shows pictures made from SVG documents embedded in the library
    (resources/svg): normal, over and down, for the off and the on state. What a click does and the
    toggle state belong to the owner. */
namespace Morvex::Button
{
/** The maker's mark (opens the About page): outlined at rest, red facets under the mouse, grey pressed. */
class Logo : public juce::DrawableButton
{
public:
    Logo();
};

/** The settings gear; under the mouse it turns white and a half tooth anticlockwise. */
class Gear : public juce::DrawableButton
{
public:
    Gear();
};

/** Copies one A/B page to the other: a right arrow while off, a left arrow while on. */
class Copy : public juce::DrawableButton
{
public:
    Copy();
};

/** Previous preset: a left arrow. */
class Prev : public juce::DrawableButton
{
public:
    Prev();
};

/** Next preset: a right arrow; pressed, it moves a pixel to the left. */
class Next : public juce::DrawableButton
{
public:
    Next();
};

/** The preset menu: three bars. */
class Hamburger : public juce::DrawableButton
{
public:
    Hamburger();
};

/** The SVG document embedded under the file name (e.g. "gear_over.svg"), or an empty string. */
juce::String getSvgText (const juce::String& fileName);
} // namespace Morvex::Button

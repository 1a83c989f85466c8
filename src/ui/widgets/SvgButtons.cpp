/*
 * Builds picture buttons from SVG files compiled into the LowgrinderSvg resource tables.
 * getSvgText finds a file's bytes by their original filename, and makeDrawable parses them into a
 * Drawable. setPictures hands six of these to a DrawableButton as the normal, over and down
 * pictures for the off and on states. The button classes differ only in the six names they pass.
 */
#include "SvgButtons.h"

#include "LowgrinderSvg.h"

namespace Morvex::Button
{
juce::String getSvgText (const juce::String& fileName)
{
    // A linear search of the resource tables. Names must match exactly, case included, and an
    // unknown name gives an empty string.
    for (int i = 0; i < LowgrinderSvg::namedResourceListSize; ++i)
    {
        if (fileName == LowgrinderSvg::originalFilenames[i])
        {
            int size = 0;
            // getNamedResource fills in the byte count, which bounds the UTF-8 decode.
            const auto* data = LowgrinderSvg::getNamedResource (LowgrinderSvg::namedResourceList[i], size);
            return juce::String::fromUTF8 (data, size);
        }
    }

    return {};
}

namespace
{
std::unique_ptr<juce::Drawable> makeDrawable (const juce::String& fileName)
{
    // Empty or malformed text makes parseXML return null, which falls through to the assertion and
    // an empty pointer.
    if (const auto svg = juce::parseXML (getSvgText (fileName)))
        return juce::Drawable::createFromSVG (*svg);

    jassertfalse; // every picture is embedded: a missing one is a build fault
    return {};
}

/** Names the six SVG files (without ".svg"): normal, over, down, then the same for the on state. */
void setPictures (juce::DrawableButton& button, std::initializer_list<const char*> names)
{
    std::vector<std::unique_ptr<juce::Drawable>> pictures;
    for (const auto* name : names)
        pictures.push_back (makeDrawable (juce::String (name) + ".svg"));

    jassert (pictures.size() == 6);
    // Both disabled-picture slots get null.
    button.setImages (pictures[0].get(), pictures[1].get(), pictures[2].get(), nullptr, pictures[3].get(),
                      pictures[4].get(), pictures[5].get(), nullptr);
}
} // namespace

Logo::Logo()
    : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    // The on-state pictures repeat the off-state ones, so toggling does not change how the logo
    // looks.
    setPictures (*this, { "morvex_normal", "morvex_over", "morvex_down", "morvex_normal", "morvex_over", "morvex_down" });
}

Gear::Gear()
    : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    // Same pictures for both states, as for the logo.
    setPictures (*this, { "gear_normal", "gear_over", "gear_down", "gear_normal", "gear_over", "gear_down" });
}

Copy::Copy()
    : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    // Unlike the other buttons, Copy uses different picture sets for off and on, so its look
    // follows its toggle state.
    setPictures (*this, { "nav-next-normal", "nav-next-hover", "copy-next-pressed", "nav-prev-normal", "nav-prev-hover",
                          "nav-prev-pressed" });
}

Prev::Prev()
    : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    // Same pictures for both states.
    setPictures (*this, { "nav-prev-normal", "nav-prev-hover", "nav-prev-pressed", "nav-prev-normal", "nav-prev-hover",
                          "nav-prev-pressed" });
}

Next::Next()
    : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    // Same pictures for both states.
    setPictures (*this, { "nav-next-normal", "nav-next-hover", "nav-next-pressed", "nav-next-normal", "nav-next-hover",
                          "nav-next-pressed" });
}

Hamburger::Hamburger()
    : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    // Same pictures for both states.
    setPictures (*this, { "hamburger_normal", "hamburger_over", "hamburger_down", "hamburger_normal", "hamburger_over",
                          "hamburger_down" });
}
} // namespace Morvex::Button

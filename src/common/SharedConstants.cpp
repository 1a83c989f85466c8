/*
 * Builds the shared UI data that the header's constants need when the library starts: the table of
 * UI size names, the embedded typefaces and the meter outlines. Each typeface is made from its
 * embedded font bytes on its first call and kept in a function-local static, so every later call
 * returns the same object. makeMeterSegmentPaths parses ten bar outlines and puts a combined
 * outline of all of them in front.
 */
#include "SharedConstants.h"

#include "LowgrinderFonts.h"

UiSizeTable::UiSizeTable()
{
    sizeNames.add ({ "ENORMOUS", "XL" });
    sizeNames.add ({ "LARGE", "L" });
    sizeNames.add ({ "MEDIUM", "M" });
    sizeNames.add ({ "SMALL", "S" });
    sizeNames.add ({ "MINI", "XS" });

    // Index i maps to the first string of pair i, which is the long name. For example, 0 gives
    // ENORMOUS and 4 gives MINI.
    for (int i = 0; i < sizeNames.size(); ++i)
        longNameByIndex.emplace (i, sizeNames.getReference (i)[0]);
}

namespace SharedConstants
{
namespace
{
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    // The font data gives its size as an int, which is converted to size_t for the call.
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

juce::Typeface::Ptr openSansRegular()
{
    // C++ guarantees that a function-local static is initialised only once, on the first call,
    // even when several threads call at the same time.
    static const auto typeface = makeTypeface (LowgrinderFonts::OpenSansRegular_ttf, LowgrinderFonts::OpenSansRegular_ttfSize);
    return typeface;
}

juce::Typeface::Ptr openSansSemiBold()
{
    static const auto typeface = makeTypeface (LowgrinderFonts::OpenSansSemibold_ttf, LowgrinderFonts::OpenSansSemibold_ttfSize);
    return typeface;
}

juce::Typeface::Ptr openSansBold()
{
    static const auto typeface = makeTypeface (LowgrinderFonts::OpenSansBold_ttf, LowgrinderFonts::OpenSansBold_ttfSize);
    return typeface;
}

// The packaged Open Sans family has no Medium weight; nothing draws with it, so Regular stands in.
juce::Typeface::Ptr openSansMedium()
{
    return openSansRegular();
}

juce::Array<juce::Path> makeMeterSegmentPaths()
{
    static const char* const bars[] = {
        "M7.77,23L4,23L7.77,7L11.55,7L7.77,23Z",
        "M12.49,23L8.72,23L12.49,7L16.26,7L12.49,23Z",
        "M17.21,23L13.43,23L17.21,7L20.98,7L17.21,23Z",
        "M21.92,23L18.15,23L21.92,7L25.7,7L21.92,23Z",
        "M26.64,23L22.87,23L26.64,7L30.42,7L26.64,23Z",
        "M31.36,23L27.58,23L31.36,7L35.13,7L31.36,23Z",
        "M36.08,23L32.3,23L36.08,7L39.85,7L36.08,23Z",
        "M40.79,23L37.02,23L40.79,7L44.57,7L40.79,23Z",
        "M45.51,23L41.74,23L45.51,7L49.28,7L45.51,23Z",
        "M50.23,23L46.45,23L50.23,7L54,7L50.23,23Z",
    };

    // The all-bars outline lists the bars in this order.
    juce::String allBars;
    // The bar numbers start at 1, so bar 1 is bars[0]. Joining the ten subpaths into one string
    // makes a single path that holds all ten bars.
    for (int bar : { 1, 9, 2, 4, 6, 8, 10, 3, 5, 7 })
        allBars += bars[bar - 1];

    juce::Array<juce::Path> paths;
    // The combined path is added first, so the single bars that follow land at indexes 1 to 10.
    paths.add (juce::Drawable::parseSVGPath (allBars));

    for (const auto* bar : bars)
        paths.add (juce::Drawable::parseSVGPath (bar));

    return paths;
}
} // namespace SharedConstants

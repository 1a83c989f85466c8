#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

/** Long and short names of the UI sizes, by index. */
struct UiSizeTable
{
    UiSizeTable();

    std::unordered_map<int, juce::String> longNameByIndex;
    juce::Array<juce::StringArray> sizeNames;
};

/** Process-wide constants: the state's element names, the palette, the typefaces, the meter's
    outlines and the texts the editor shows. One instance each per library; the typefaces are made
    on first use, so loading the library scans no fonts. */
namespace SharedConstants
{
// Names in the state XML and the component tree.
inline const juce::Identifier value { "value" };
inline const juce::Identifier id { "id" };
inline const juce::String MISCELLANEOUS { "MISCELLANEOUS" };
inline const juce::String VIEW { "VIEW" };
inline const juce::String SCALE { "SCALE" };
inline const juce::String TOP { "TOP" };

// Palette.
inline const juce::Colour greyColour { 0xffa5a4a4 };
inline const juce::Colour orangeColour { 0xffed562b };
inline const juce::Colour redColour { 0xffeb364b };
inline const juce::Colour blueColour { 0xff61d0ff };
inline const juce::Colour meterGreenColour { 0xff6fbe44 };
inline const juce::Colour meterYellowColour { 0xfffed402 };
inline const juce::Colour meterRedColour { 0xffc72026 };
inline const juce::Colour backgroundColour { 0xff000000 };
inline const juce::Colour menuBackgroundColour = juce::Colour (0xff000000).brighter (0.1f);
inline const juce::Colour highlightColour = greyColour.withAlpha (0.1f);
inline const juce::Colour shadowColour { 0xff000000 };

/** Colour k lights meter bar k; entry 0 is the unlit background of all bars. */
inline const juce::Array<juce::Colour> meterColours {
    greyColour,
    meterGreenColour, meterGreenColour, meterGreenColour, meterGreenColour, meterGreenColour, meterGreenColour,
    meterYellowColour, meterYellowColour, meterYellowColour,
    meterRedColour
};

// Typefaces from the embedded Open Sans files, each created once, on first use.
juce::Typeface::Ptr openSansRegular();
juce::Typeface::Ptr openSansSemiBold();
juce::Typeface::Ptr openSansBold();
juce::Typeface::Ptr openSansMedium();

/** Path 0 holds all ten bars; paths 1 to 10 are the single bars from left to right. */
juce::Array<juce::Path> makeMeterSegmentPaths();
inline const juce::Array<juce::Path> meterSegmentPaths = makeMeterSegmentPaths();

// Character sets of numeric text entry ("0" stands twice: it restricts characters, not formats).
inline const juce::String numberCharacters { "01234567890" };
inline const juce::String signedNumberCharacters = numberCharacters + "-.";

// About page credits.
inline const juce::String developedByText { "Developed by :" };
inline const juce::StringArray creditNames {
    "Ada Brennick", "Tomas Verhaal", "Ines Calloway", "Ruben Ostrander", "Mira Talvenor", "Jonas Pelgrim",
    "Selma Quarton", "Piet Ravensloot", "Lena Marchetti", "Oskar Hallberg", "Nadia Fennimore",
    "Victor Delacourt", "Elin Sandqvist", "Hugo Trevanion"
};

inline const juce::StringArray channelNames { "L", "R", "CENTER" };
/** Label texts of the composite slider by mode (level, balance, mix), shown until the first value. */
inline const juce::Array<juce::StringArray> sliderLabelTexts {
    juce::StringArray { "LEVEL", "-INF dB" },
    juce::StringArray { "BALANCE", "100%", "L" },
    juce::StringArray { "DRY", "WET", "MIX", "100%", "0%" }
};
inline const UiSizeTable uiSizes;
} // namespace SharedConstants

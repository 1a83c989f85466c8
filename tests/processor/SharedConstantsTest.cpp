/*
 * Checks the plug-in's shared constants against fixed expected values: state and component names,
 * the colour palette, the meter's colour and outline tables, the numeric input character sets,
 * text tables and the typeface getters. Most tests compare values directly. The meter outline test
 * also renders the paths into an image, so the shapes are compared pixel by pixel. The typeface
 * test additionally checks that repeated calls return the same object.
 */
#include "SharedConstants.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (SharedConstants, NamesOfTheStateAndComponents)
{
    EXPECT_EQ (SharedConstants::value.toString(), "value");
    EXPECT_EQ (SharedConstants::id.toString(), "id");
    EXPECT_EQ (SharedConstants::MISCELLANEOUS, "MISCELLANEOUS");
    EXPECT_EQ (SharedConstants::VIEW, "VIEW");
    EXPECT_EQ (SharedConstants::SCALE, "SCALE");
    EXPECT_EQ (SharedConstants::TOP, "TOP");
    EXPECT_EQ (ProcessorConstants::presetExtension, "zorta");
    EXPECT_TRUE (ProcessorConstants::productIdentifier.startsWith ("com.morvex."));
}

TEST (SharedConstants, PaletteIncludingDerivedColours)
{
    // Each case carries its own name, so a failing colour is reported by name, not by loop
    // position.
    struct Case { const char* name; juce::Colour colour; juce::uint32 argb; };
    const Case cases[] = {
        { "grey", SharedConstants::greyColour, 0xffa5a4a4 },
        { "orange", SharedConstants::orangeColour, 0xffed562b },
        { "red", SharedConstants::redColour, 0xffeb364b },
        { "blue", SharedConstants::blueColour, 0xff61d0ff },
        { "meter green", SharedConstants::meterGreenColour, 0xff6fbe44 },
        { "meter yellow", SharedConstants::meterYellowColour, 0xfffed402 },
        { "meter red", SharedConstants::meterRedColour, 0xffc72026 },
        { "background", SharedConstants::backgroundColour, 0xff000000 },
        { "menu background (truncated, 23 not 24)", SharedConstants::menuBackgroundColour, 0xff171717 },
        { "highlight (alpha 25.5 rounds to 26)", SharedConstants::highlightColour, 0x1aa5a4a4 },
        { "shadow", SharedConstants::shadowColour, 0xff000000 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << c.name;
}

TEST (SharedConstants, MeterColoursLightGreenYellowRed)
{
    const auto& colours = SharedConstants::meterColours;
    // All eleven entries are checked: index 0 grey, 1 to 6 green, 7 to 9 yellow and 10 red.
    ASSERT_EQ (colours.size(), 11);
    EXPECT_EQ (colours[0], SharedConstants::greyColour);
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ (colours[k], SharedConstants::meterGreenColour) << k;
    for (int k = 7; k <= 9; ++k)
        EXPECT_EQ (colours[k], SharedConstants::meterYellowColour) << k;
    EXPECT_EQ (colours[10], SharedConstants::meterRedColour);
}

TEST (SharedConstants, MeterOutlinesCoverTheBarsWithoutOverlap)
{
    const auto& paths = SharedConstants::meterSegmentPaths;
    ASSERT_EQ (paths.size(), 11);

    // Entry 0 is the outline of all the bars together; its bounds span 50 by 16 units, from x 4 to
    // 54 and y 7 to 23.
    const auto all = paths[0].getBounds();
    EXPECT_NEAR (all.getX(), 4.0f, 1e-4f);
    EXPECT_NEAR (all.getRight(), 54.0f, 1e-4f);
    EXPECT_NEAR (all.getY(), 7.0f, 1e-4f);
    EXPECT_NEAR (all.getBottom(), 23.0f, 1e-4f);

    // Bars run left to right and lean right: the top edge sits about 3.77 units right of the bottom.
    for (int k = 1; k <= 10; ++k)
    {
        const auto bar = paths[k].getBounds();
        // Ten boxes of about 7.55 units add up to 75.5, more than the 50-unit span, so
        // neighbouring bounding boxes overlap because of the lean. Only the left edges' order is
        // checked here, and overlap is judged by rendering below.
        EXPECT_NEAR (bar.getWidth(), 7.55f, 0.02f) << k;
        if (k > 1)
        {
            EXPECT_GT (bar.getX(), paths[k - 1].getBounds().getX()) << k;
        }
    }

    // Filling the all-bars outline equals filling the ten bars one by one.
    auto render = [] (const juce::Array<juce::Path>& toFill)
    {
        // At scale 4, the cleared 232 by 96 image covers 58 by 24 units, enough for the outline's
        // extent up to x 54 and y 23.
        juce::Image image (juce::Image::ARGB, 232, 96, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (4.0f));
        g.setColour (juce::Colours::white);
        for (const auto& p : toFill)
            g.fillPath (p);
        return image;
    };

    juce::Array<juce::Path> single, bars;
    single.add (paths[0]);
    for (int k = 1; k <= 10; ++k)
        bars.add (paths[k]);

    const auto a = render (single), b = render (bars);
    int differing = 0, lit = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // Counting lit pixels guards against both renders being empty, which would make the
            // comparison pass trivially.
            lit += a.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            // Full colour equality, antialiased edges included: any pixel covered differently by
            // the union and by the separate bars counts.
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_GT (lit, 1000);
    EXPECT_EQ (differing, 0);
}

TEST (SharedConstants, NumericCharacterSets)
{
    // The loop below checks each printable ASCII character from 32 to 126 alone, so membership can
    // be judged apart from the set lengths.
    EXPECT_EQ (SharedConstants::numberCharacters.length(), 11);
    EXPECT_EQ (SharedConstants::signedNumberCharacters.length(), 13);
    EXPECT_TRUE (SharedConstants::signedNumberCharacters.endsWith ("-."));

    for (juce::juce_wchar c = 32; c < 127; ++c)
    {
        const juce::String s = juce::String::charToString (c);
        // A one-character string passes containsOnly exactly when that character is in the set.
        EXPECT_EQ (s.containsOnly (SharedConstants::numberCharacters), juce::CharacterFunctions::isDigit (c)) << (char) c;
        EXPECT_EQ (s.containsOnly (SharedConstants::signedNumberCharacters),
                   juce::CharacterFunctions::isDigit (c) || c == '-' || c == '.') << (char) c;
    }
}

TEST (SharedConstants, TextsAndTables)
{
    EXPECT_EQ (SharedConstants::developedByText, "Developed by :");
    EXPECT_EQ (SharedConstants::creditNames.size(), 14);
    EXPECT_EQ (SharedConstants::channelNames, juce::StringArray ({ "L", "R", "CENTER" }));
    // The composite slider lays out 2, 3 and 5 labels in its three modes.
    ASSERT_EQ (SharedConstants::sliderLabelTexts.size(), 3);
    EXPECT_EQ (SharedConstants::sliderLabelTexts[0].size(), 2);
    EXPECT_EQ (SharedConstants::sliderLabelTexts[1].size(), 3);
    EXPECT_EQ (SharedConstants::sliderLabelTexts[2].size(), 5);

    const auto& sizes = SharedConstants::uiSizes;
    ASSERT_EQ (sizes.longNameByIndex.size(), 5u);
    const char* longNames[] = { "ENORMOUS", "LARGE", "MEDIUM", "SMALL", "MINI" };
    const char* shortNames[] = { "XL", "L", "M", "S", "XS" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (sizes.longNameByIndex.at (i), longNames[i]);
        // Each sizeNames entry pairs the long name with its short form, in the same order as
        // longNameByIndex.
        EXPECT_EQ (sizes.sizeNames[i], juce::StringArray ({ longNames[i], shortNames[i] }));
    }
}

TEST (SharedConstants, TypefacesAreOpenSansAndMadeOnce)
{
    // get points at one of the getter functions, so each case can call it twice and compare the
    // results.
    struct Case { const char* name; juce::Typeface::Ptr (*get)(); const char* style; };
    const Case cases[] = {
        { "regular", SharedConstants::openSansRegular, "Regular" },
        { "semibold", SharedConstants::openSansSemiBold, "Semibold" },
        { "bold", SharedConstants::openSansBold, "Bold" },
        { "medium (regular stands in)", SharedConstants::openSansMedium, "Regular" },
    };

    for (const auto& c : cases)
    {
        const auto typeface = c.get();
        ASSERT_NE (typeface, nullptr) << c.name;
        EXPECT_EQ (typeface->getName(), "Open Sans") << c.name;
        EXPECT_EQ (typeface->getStyle(), c.style) << c.name;
        // Equal raw pointers from two separate calls show that each getter returns one shared
        // typeface rather than building a new one.
        EXPECT_EQ (typeface.get(), c.get().get()) << c.name << " is created once";
    }
}

// The pedal's pictures as the plug-in embeds them: their layout, that the generator redraws them
// byte for byte, and the things a designer relies on (the knob's light and shadow stand still while
// its pointer turns, the LED shows the state, pressed reads as pressed, labels sit under their knobs).

#include "Artwork.h"
#include "ArtworkGeometry.h"
#include "LowgrinderArtwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace ArtworkGeometry;

// Decodes a picture from memory and converts it to ARGB, so getPixelAt reports alpha the same way
// for every picture. Bytes that cannot be decoded give an invalid image, which the size test stops
// on with isValid.
juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size)).convertedToFormat (juce::Image::ARGB);
}

// Each helper decodes one array the build embedded, using the size the build stored beside it.
juce::Image background() { return decode (LowgrinderArtwork::background_png, LowgrinderArtwork::background_pngSize); }
juce::Image knobStrip() { return decode (LowgrinderArtwork::knob_strip_png, LowgrinderArtwork::knob_strip_pngSize); }
juce::Image footswitchStrip()
{
    return decode (LowgrinderArtwork::footswitch_strip_png, LowgrinderArtwork::footswitch_strip_pngSize);
}
juce::Image logoStrip() { return decode (LowgrinderArtwork::logo_strip_png, LowgrinderArtwork::logo_strip_pngSize); }

// Frames are stacked top to bottom at full width, so frame i covers rows i * frameHeight up to (i
// + 1) * frameHeight. For example, with a frame height of 100, frame 3 is rows 300 to 399.
juce::Image frameOf (const juce::Image& strip, int index, int frameHeight)
{
    return strip.getClippedImage ({ 0, index * frameHeight, strip.getWidth(), frameHeight });
}

// BT.709 luma on 0..255 channels, so white reads 255 and the thresholds below (80, 150) are on
// that scale. Alpha is ignored, so a transparent pixel reads by whatever colour it stores.
float luminance (juce::Colour c)
{
    return 0.2126f * c.getRed() + 0.7152f * c.getGreen() + 0.0722f * c.getBlue();
}

// Takes the values by copy because nth_element reorders them. For an even count it returns the
// upper of the two middle values (size 4 gives index 2), not their mean. An empty input gives 0.
float median (std::vector<float> values)
{
    if (values.empty())
        return 0.0f;

    const auto middle = values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

// Measures from the pixel's centre (x + 0.5, y + 0.5), so pixel 10 lies at distance 0 from a
// centre at 10.5.
float distance (int x, int y, float cx, float cy)
{
    return std::hypot (static_cast<float> (x) + 0.5f - cx, static_cast<float> (y) + 0.5f - cy);
}

//==============================================================================
struct PictureCase
{
    const char* name;
    // A decoder function rather than an image, so the table below decodes nothing until a test
    // calls it.
    juce::Image (*decodeEmbedded)();
    // The size of one frame; the whole picture must be frames of this size stacked vertically.
    int frameWidth, frameHeight, frames;
    // Opaque pictures must have every pixel counted as visible; the others must leave part of each
    // frame fully transparent.
    bool opaque;
};

// The background is a single frame; the strips hold one frame per state or turn.
const PictureCase pictures[] {
    { "background", background, backgroundWidth, backgroundHeight, 1, true },
    { "knob strip", knobStrip, knobFrameWidth, knobFrameHeight, knobFrameCount, false },
    { "footswitch strip", footswitchStrip, footswitchFrameWidth, footswitchFrameHeight, footswitchFrameCount, false },
    { "logo strip", logoStrip, logoFrameSize, logoFrameSize, logoFrameCount, false },
};

TEST (ArtworkPictures, HaveTheirSizesAndEveryFrameShowsSomething)
{
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.name);
        const juce::Image image = picture.decodeEmbedded();
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.frameWidth);
        EXPECT_EQ (image.getHeight(), picture.frameHeight * picture.frames);

        for (int f = 0; f < picture.frames; ++f)
        {
            const juce::Image frame = frameOf (image, f, picture.frameHeight);
            int visible = 0, transparent = 0;

            for (int y = 0; y < frame.getHeight(); ++y)
                for (int x = 0; x < frame.getWidth(); ++x)
                {
                    const auto alpha = frame.getPixelAt (x, y).getAlpha();
                    // Visible means alpha above 64 and transparent means alpha exactly 0.
                    // Half-faded edge pixels in between count as neither.
                    visible += alpha > 64 ? 1 : 0;
                    transparent += alpha == 0 ? 1 : 0;
                }

            SCOPED_TRACE ("frame " + std::to_string (f));
            // More than 4% of each frame must show. For example, a 100 x 100 frame needs more than
            // 400 visible pixels.
            EXPECT_GT (visible, frame.getWidth() * frame.getHeight() / 25);

            if (picture.opaque)
            {
                // Opaque here only requires alpha above 64 everywhere, not full alpha.
                EXPECT_EQ (visible, frame.getWidth() * frame.getHeight());
            }
            else
            {
                // The face must show around the knob, the switch and the mark.
                EXPECT_GT (transparent, frame.getWidth() * frame.getHeight() / 10);
            }
        }
    }
}

//==============================================================================
// The generator as the build runs it, started as a separate program.
struct GeneratorRun
{
    // Stays -1 when the process cannot start or does not finish within the wait, so both cases
    // fail the exit-code checks.
    int exitCode = -1;
    juce::String output;
};

// Runs the executable named by LOWGRINDER_ARTWORK_GENERATOR with the font folder and the output
// folder as its two arguments. Standard output and standard error are captured together.
GeneratorRun runGenerator (const juce::String& fontFolder, const juce::File& outputFolder)
{
    juce::ChildProcess process;
    GeneratorRun run;

    if (! process.start (juce::StringArray { LOWGRINDER_ARTWORK_GENERATOR, fontFolder, outputFolder.getFullPathName() },
                         juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    // Reads both streams until the process closes them. Only then is the exit code awaited, with a
    // limit of 120 seconds.
    run.output = process.readAllProcessOutput();

    if (process.waitForProcessToFinish (120000))
        run.exitCode = static_cast<int> (process.getExitCode());

    return run;
}

class ArtworkGenerator : public ::testing::Test
{
protected:
    // Removes the output folder and everything the generator wrote into it, even when the test
    // failed.
    void TearDown() override { folder.deleteRecursively(); }

    // A fresh, unique path in the system's temp directory. Nothing is created here; the path is
    // handed to the generator as its output folder.
    const juce::File folder = juce::File::createTempFile ("artwork");
};

TEST_F (ArtworkGenerator, DrawsTheSameBytesAsTheBuildEmbedded)
{
    const GeneratorRun run = runGenerator (LOWGRINDER_FONT_DIR, folder);
    // The generator's own output is attached to the failure, so a crash or a missing font is
    // visible in the log.
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // Each row pairs the file name the generator writes with the bytes and size the build embedded
    // under that name.
    const std::tuple<const char*, const char*, int> embedded[] {
        { Artwork::backgroundFile, LowgrinderArtwork::background_png, LowgrinderArtwork::background_pngSize },
        { Artwork::knobStripFile, LowgrinderArtwork::knob_strip_png, LowgrinderArtwork::knob_strip_pngSize },
        { Artwork::footswitchStripFile, LowgrinderArtwork::footswitch_strip_png, LowgrinderArtwork::footswitch_strip_pngSize },
        { Artwork::logoStripFile, LowgrinderArtwork::logo_strip_png, LowgrinderArtwork::logo_strip_pngSize },
    };

    for (const auto& [name, data, size] : embedded)
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock drawn;
        ASSERT_TRUE (folder.getChildFile (name).loadFileAsData (drawn));
        // Compares the whole files, so any differing byte fails, not just a differing picture.
        EXPECT_TRUE (drawn == juce::MemoryBlock (data, static_cast<size_t> (size)));
    }
}

TEST_F (ArtworkGenerator, FailsAndWritesNothingWithoutItsFonts)
{
    // Points the generator at a font folder that does not exist inside the fresh output path.
    const GeneratorRun run = runGenerator (folder.getChildFile ("no-fonts").getFullPathName(), folder);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("OpenSans-Regular.ttf")) << run.output;
    // A failed run must not leave a partial background behind.
    EXPECT_FALSE (folder.getChildFile (Artwork::backgroundFile).exists());
}

//==============================================================================
class KnobStrip : public ::testing::Test
{
protected:
    // Decodes the strip once for the whole suite. Every test reads through this pointer, which is
    // deleted when the suite ends.
    static void SetUpTestSuite() { strip = new juce::Image (knobStrip()); }
    static void TearDownTestSuite() { delete strip; }

    static juce::Image frame (int i) { return frameOf (*strip, i, knobFrameHeight); }

    /** The pointer's direction in a frame, clockwise from up, in degrees: where the skirt's band is
        brighter than it usually is at that spot. */
    static std::vector<float> pointerAngles()
    {
        struct Spot
        {
            int x, y;
            std::vector<float> brightness;
        };

        // Holds the ring between the pointer's inner and outer radius, narrowed by half a pixel on
        // each side. This keeps only pixels whose centres lie well inside the ring.
        std::vector<Spot> band;

        for (int y = 0; y < knobFrameHeight; ++y)
            for (int x = 0; x < knobFrameWidth; ++x)
            {
                const float r = distance (x, y, knobCentreX, knobCentreY);

                if (r > knobPointerInnerRadius + 0.5f && r < knobPointerOuterRadius - 0.5f)
                    band.push_back ({ x, y, {} });
            }

        for (int f = 0; f < knobFrameCount; ++f)
        {
            const juce::Image image = frame (f);

            for (auto& spot : band)
                spot.brightness.push_back (luminance (image.getPixelAt (spot.x, spot.y)));
        }

        // A spot's median over all frames is its usual look, because the pointer crosses any one
        // spot in only a few frames.
        std::vector<float> usual;

        for (const auto& spot : band)
            usual.push_back (median (spot.brightness));

        std::vector<float> angles;

        for (int f = 0; f < knobFrameCount; ++f)
        {
            float sx = 0.0f, sy = 0.0f;

            for (size_t i = 0; i < band.size(); ++i)
            {
                // Only brightness more than 40 above the spot's usual value counts. That excess
                // weights the spot's offset from the centre, so the sum points toward the lit
                // pointer.
                const float excess = band[i].brightness[static_cast<size_t> (f)] - usual[i] - 40.0f;

                if (excess > 0.0f)
                {
                    sx += excess * (static_cast<float> (band[i].x) + 0.5f - knobCentreX);
                    sy += excess * (static_cast<float> (band[i].y) + 0.5f - knobCentreY);
                }
            }

            // Image y grows downward, so -sy points up, and atan2 (sx, -sy) is 0 straight up and
            // grows clockwise. A pointer to the right (sx > 0, sy = 0) gives 90, and one straight
            // down gives 180. NaN marks a frame with no spot above the margin.
            angles.push_back (sx == 0.0f && sy == 0.0f ? NAN : std::atan2 (sx, -sy) * 180.0f / pi);
        }

        return angles;
    }

    static inline juce::Image* strip = nullptr;
};

TEST_F (KnobStrip, ShadowOutsideTheSkirtIsTheSameInEveryFrame)
{
    const juce::Image first = frame (0);
    float shadowAbove = 0.0f, shadowBelow = 0.0f;

    // Sums alpha outside the skirt, with a 1.5 pixel margin, split into rows above and below the
    // centre.
    for (int y = 0; y < knobFrameHeight; ++y)
        for (int x = 0; x < knobFrameWidth; ++x)
            if (distance (x, y, knobCentreX, knobCentreY) > knobSkirtRadius + 1.5f)
                (y < knobCentreY ? shadowAbove : shadowBelow) += first.getPixelAt (x, y).getFloatAlpha();

    // The light comes from above: the shadow falls below the knob.
    EXPECT_GT (shadowBelow, 3.0f * shadowAbove);
    // The shadow below must weigh more than 200 fully opaque pixels' worth of alpha.
    EXPECT_GT (shadowBelow, 200.0f);

    // Every later frame must equal frame 0 exactly, ARGB, outside the skirt; only the knob itself
    // may change as it turns.
    for (int f = 1; f < knobFrameCount; ++f)
    {
        const juce::Image image = frame (f);
        int changed = 0;

        for (int y = 0; y < knobFrameHeight; ++y)
            for (int x = 0; x < knobFrameWidth; ++x)
                if (distance (x, y, knobCentreX, knobCentreY) > knobSkirtRadius + 1.5f
                    && image.getPixelAt (x, y).getARGB() != first.getPixelAt (x, y).getARGB())
                    ++changed;

        EXPECT_EQ (changed, 0) << "frame " << f;
    }
}

TEST_F (KnobStrip, PointerTurnsSteadilyFromMinus135ToPlus135Degrees)
{
    const std::vector<float> angles = pointerAngles();
    ASSERT_EQ (angles.size(), static_cast<size_t> (knobFrameCount));
    // Spreads 270 degrees over the gaps between frames. If knobFrameCount were 101, each frame
    // would turn 2.7 degrees.
    constexpr float step = 270.0f / (knobFrameCount - 1);

    for (int f = 0; f < knobFrameCount; ++f)
    {
        SCOPED_TRACE ("frame " + std::to_string (f));
        ASSERT_FALSE (std::isnan (angles[static_cast<size_t> (f)])) << "no pointer found";
        // Frame f must point to within 2 degrees of -135 + step * f.
        EXPECT_NEAR (angles[static_cast<size_t> (f)], -135.0f + step * static_cast<float> (f), 2.0f);

        if (f > 0)
        {
            // Each frame must turn by more than half a step past the previous one, so no two
            // frames repeat and the turn never goes back.
            EXPECT_GT (angles[static_cast<size_t> (f)], angles[static_cast<size_t> (f - 1)] + 0.5f * step);
        }
    }
}

TEST_F (KnobStrip, LightStaysAboveWhateverTheTurn)
{
    // Checks every tenth frame, starting at frame 0.
    for (int f = 0; f < knobFrameCount; f += 10)
    {
        const juce::Image image = frame (f);
        std::vector<float> upper, lower;

        for (int y = 0; y < knobFrameHeight; ++y)
            for (int x = 0; x < knobFrameWidth; ++x)
                if (distance (x, y, knobCentreX, knobCentreY) < knobTopRadius - 2.0f
                    && std::abs (static_cast<float> (y) + 0.5f - knobCentreY) > 6.0f)
                    (y < knobCentreY ? upper : lower).push_back (luminance (image.getPixelAt (x, y)));

        // The upper half's median luminance must exceed the lower half's by more than 8.
        EXPECT_GT (median (upper), median (lower) + 8.0f) << "frame " << f;
    }
}

//==============================================================================
TEST (FootswitchStrip, LedIsLitInTheOnFramesOnly)
{
    const juce::Image strip = footswitchStrip();

    for (int f = 0; f < footswitchFrameCount; ++f)
    {
        SCOPED_TRACE ("frame " + std::to_string (f));
        const juce::Image frame = frameOf (strip, f, footswitchFrameHeight);
        float red = 0.0f, green = 0.0f, glow = 0.0f;
        int lens = 0;

        for (int y = 0; y < footswitchFrameHeight; ++y)
            for (int x = 0; x < footswitchFrameWidth; ++x)
            {
                const float r = distance (x, y, ledCentreX, ledCentreY);
                const auto colour = frame.getPixelAt (x, y);

                // The inner lens gives the average red and green. A ring 4 to 10 pixels outside
                // the bezel gives the glow, summed as alpha.
                if (r < ledLensRadius - 2.0f)
                {
                    red += colour.getRed();
                    green += colour.getGreen();
                    ++lens;
                }
                else if (r > ledBezelRadius + 4.0f && r < ledBezelRadius + 10.0f)
                    glow += colour.getFloatAlpha();
            }

        red /= static_cast<float> (lens);
        green /= static_cast<float> (lens);

        // isOn sorts each frame index into lit and unlit, whether or not it is pressed.
        if (isOn (static_cast<FootswitchFrame> (f)))
        {
            EXPECT_GT (red, 200.0f);
            EXPECT_GT (red, 1.5f * green); // red or amber, not white
            EXPECT_GT (glow, 20.0f);       // a halo on the face around it
        }
        else
        {
            EXPECT_LT (red, 110.0f);
            EXPECT_LT (glow, 1.0f);
        }
    }
}

TEST (FootswitchStrip, PressedCapSitsLowerWithATighterShadow)
{
    const juce::Image strip = footswitchStrip();
    const int column = static_cast<int> (footswitchCentreX);

    struct Profile
    {
        int capTop = -1, shadowBottom = -1;
    };

    auto profileOf = [&] (FootswitchFrame f)
    {
        const juce::Image frame = frameOf (strip, static_cast<int> (f), footswitchFrameHeight);
        Profile p;

        // Scans one column downward, starting 10 pixels below the bottom of the LED bezel so the
        // LED is not mistaken for the cap.
        for (int y = static_cast<int> (ledCentreY + ledBezelRadius) + 10; y < footswitchFrameHeight; ++y)
        {
            const auto colour = frame.getPixelAt (column, y);

            // The cap's top is the first bright, nearly opaque pixel. The shadow's bottom is the
            // last pixel with any noticeable alpha.
            if (p.capTop < 0 && colour.getAlpha() > 200 && luminance (colour) > 80.0f)
                p.capTop = y;

            if (colour.getAlpha() > 20)
                p.shadowBottom = y;
        }

        return p;
    };

    const std::pair<FootswitchFrame, FootswitchFrame> releasedAndPressed[] {
        { FootswitchFrame::off, FootswitchFrame::offPressed },
        { FootswitchFrame::on, FootswitchFrame::onPressed },
    };

    for (const auto& [released, pressed] : releasedAndPressed)
    {
        SCOPED_TRACE (isOn (released) ? "on" : "off");
        const Profile up = profileOf (released);
        const Profile down = profileOf (pressed);
        ASSERT_GT (up.capTop, 0);
        ASSERT_GT (down.capTop, 0);
        // Pressing must lower the cap by at least 3 pixels and pull the shadow's bottom edge up.
        EXPECT_GE (down.capTop, up.capTop + 3);
        EXPECT_LT (down.shadowBottom, up.shadowBottom);
    }
}

//==============================================================================
TEST (LogoStrip, EveryShownFrameMoves)
{
    const juce::Image strip = logoStrip();

    // Starts at 2, so the pair of frames 0 and 1 is not compared. Each later frame must differ
    // from the one before it in more than 100 pixels, by over 8 in luminance or in alpha.
    for (int f = 2; f < logoFrameCount; ++f)
    {
        const juce::Image previous = frameOf (strip, f - 1, logoFrameSize);
        const juce::Image current = frameOf (strip, f, logoFrameSize);
        int changed = 0;

        for (int y = 0; y < logoFrameSize; ++y)
            for (int x = 0; x < logoFrameSize; ++x)
                if (std::abs (luminance (current.getPixelAt (x, y)) - luminance (previous.getPixelAt (x, y))) > 8.0f
                    || std::abs (current.getPixelAt (x, y).getAlpha() - previous.getPixelAt (x, y).getAlpha()) > 8)
                    ++changed;

        EXPECT_GT (changed, 100) << "frame " << f << " looks like frame " << f - 1;
    }
}

//==============================================================================
TEST (Background, LabelsArePrintedUnderTheirKnobsAndNothingOverThem)
{
    const juce::Image face = background();
    // Ink is any pixel brighter than 150 in luminance, whatever its colour.
    auto isInk = [&face] (int x, int y) { return luminance (face.getPixelAt (x, y)) > 150.0f; };

    for (const auto& knob : PedalLayout::knobs)
    {
        SCOPED_TRACE (knob.label);
        const auto& b = knob.bounds;
        // The knob's centre on the face: its bounds' origin plus the centre within one knob frame.
        const float centreX = static_cast<float> (b.x) + knobCentreX;
        const float centreY = static_cast<float> (b.y) + knobCentreY;

        // The strip under the knob holds the label, centred on the knob.
        int ink = 0;
        double sumX = 0.0;

        // Searches the 60 rows directly below the knob's bounds, across the bounds' width.
        for (int y = b.y + b.height; y < b.y + b.height + 60; ++y)
            for (int x = b.x; x < b.x + b.width; ++x)
                if (isInk (x, y))
                {
                    ++ink;
                    sumX += x + 0.5;
                }

        ASSERT_GT (ink, 150);
        // The label's ink must weigh in at more than 150 pixels, with its mean x within 3 pixels
        // of the knob's centre.
        EXPECT_NEAR (sumX / ink, centreX, 3.0);

        // Where the knob stands, the face is bare.
        int covered = 0;

        for (int y = b.y; y < b.y + b.height; ++y)
            for (int x = b.x; x < b.x + b.width; ++x)
                if (distance (x, y, centreX, centreY) < knobScaleInnerRadius - 2.0f && isInk (x, y))
                    ++covered;

        EXPECT_EQ (covered, 0);
    }

    // The settings panel hides the face's top rows: nothing is printed there.
    int hidden = 0;

    // From 2 rows below the enclosure rim down to hiddenTopRows, with 40 pixel margins on both
    // sides.
    for (int y = static_cast<int> (enclosureTop + enclosureRimWidth) + 2; y < hiddenTopRows; ++y)
        for (int x = 40; x < backgroundWidth - 40; ++x)
            hidden += isInk (x, y) ? 1 : 0;

    EXPECT_EQ (hidden, 0);
}

TEST (Background, SmallPrintAtTheJacksIsLegibleAtTheSmallestEditorSize)
{
    const juce::Image face = background();
    // Printed ink is a warm off-white; the steel of the screws beside it is a cool grey.
    auto isPrinted = [&face] (int x, int y)
    {
        const auto c = face.getPixelAt (x, y);
        // Red above blue keeps warm ink and drops the neutral or bluish steel.
        return luminance (c) > 150.0f && c.getRed() > c.getBlue();
    };

    // The editor's smallest width is 460 pixels: the artwork is shown at 460 / 1300 of its size.
    constexpr float smallestScale = 460.0f / static_cast<float> (backgroundWidth);
    const int firstRow = hiddenTopRows;
    const int lastRow = PedalLayout::knobTop - 20; // above the knobs' printed scales

    struct Mark { const char* text; int fromX, toX; };
    // Each mark is searched only within its own column range.
    const Mark marks[] { { "OUTPUT", 40, 420 }, { "9V DC", 520, 780 }, { "INPUT", 880, backgroundWidth - 40 } };

    for (const auto& mark : marks)
    {
        SCOPED_TRACE (mark.text);
        int top = -1, bottom = -1;

        for (int y = firstRow; y < lastRow; ++y)
            for (int x = mark.fromX; x < mark.toX; ++x)
                if (isPrinted (x, y))
                {
                    top = top < 0 ? y : top;
                    bottom = y;
                }

        ASSERT_GE (top, 0) << "nothing printed";
        // Capitals under about 4.5 screen pixels blur into a grey line.
        EXPECT_GE (static_cast<float> (bottom - top + 1) * smallestScale, 4.5f);
    }
}
} // namespace

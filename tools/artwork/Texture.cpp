/*
 * Texture tools for the artwork. Random is a seeded 64-bit-state generator, so the same seed
 * always yields the same grain and noise. Paths become float coverage masks, which are blurred by
 * repeated box passes and turned into shadow images. downsample averages oversampled renders. The
 * grain and noise functions shift the brightness of pixels already drawn, in proportion to their
 * alpha.
 */
#include "Texture.h"

#include <algorithm>
#include <cmath>

namespace Texture
{
// The state is stepped, offset by the seed and stepped again, so nearby seeds start far apart in
// the sequence.
Random::Random (std::uint64_t seed)
{
    nextBits();
    state += seed;
    nextBits();
}

std::uint32_t Random::nextBits()
{
    const std::uint64_t old = state;
    state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    // Output is taken from the old state: an xor-shift folds high bits down, then the top five
    // bits choose a rotation. Masking the left shift with 31 avoids a shift by 32 when the
    // rotation is 0.
    const auto xorShifted = static_cast<std::uint32_t> (((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t> (old >> 59u);
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

float Random::nextFloat()
{
    // The top 24 bits scaled by 2^-24 give values in [0, 1), each exactly representable as a
    // float.
    return static_cast<float> (nextBits() >> 8) * (1.0f / 16777216.0f);
}

float Random::nextGaussian()
{
    // The sum of four uniforms has variance 4/12; scale it to 1.
    const float sum = nextFloat() + nextFloat() + nextFloat() + nextFloat() - 2.0f;
    // This approximates a Gaussian but is bounded at about plus or minus 3.46.
    return sum * 1.7320508f;
}

//==============================================================================
Mask maskOfPath (const juce::Path& path, int width, int height)
{
    // The path is filled in pixel coordinates; its antialiased 0 to 255 coverage becomes 0 to 1 in
    // the mask.
    juce::Image coverage (juce::Image::SingleChannel, width, height, true);

    {
        juce::Graphics g (coverage);
        g.setColour (juce::Colours::white);
        g.fillPath (path);
    }

    Mask mask (width, height);
    const juce::Image::BitmapData data (coverage, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask.at (x, y) = static_cast<float> (*data.getPixelPointer (x, y)) / 255.0f;

    return mask;
}

namespace
{
// One running-sum box pass of the given radius along rows (horizontal) or columns; samples beyond
// the edge count as zero, so a shape near the edge fades out rather than smearing.
void boxPass (Mask& mask, int radius, bool horizontal)
{
    const int length = horizontal ? mask.width : mask.height;
    const int lines = horizontal ? mask.height : mask.width;
    const float scale = 1.0f / static_cast<float> (2 * radius + 1);
    // Each line is copied first, because the sum reads samples that the in-place writes would
    // already have overwritten.
    std::vector<float> line (static_cast<size_t> (length));

    for (int l = 0; l < lines; ++l)
    {
        auto value = [&] (int i) -> float&
        { return horizontal ? mask.at (i, l) : mask.at (l, i); };

        for (int i = 0; i < length; ++i)
            line[static_cast<size_t> (i)] = value (i);

        // The sum is kept in double to limit drift over long lines. For radius 1, output i is
        // (line[i-1] + line[i] + line[i+1]) / 3, with out-of-range terms taken as 0.
        double sum = 0.0;

        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < length)
                sum += line[static_cast<size_t> (i)];

        for (int i = 0; i < length; ++i)
        {
            value (i) = static_cast<float> (sum) * scale;

            const int leaving = i - radius;
            const int entering = i + radius + 1;

            if (leaving >= 0)
                sum -= line[static_cast<size_t> (leaving)];

            if (entering < length)
                sum += line[static_cast<size_t> (entering)];
        }
    }
}
} // namespace

void blur (Mask& mask, float sigma)
{
    if (sigma <= 0.0f)
        return;

    // Three box passes of width w have variance 3 (w^2 - 1) / 12.
    const int radius = std::max (1, static_cast<int> (std::lround ((std::sqrt (4.0f * sigma * sigma + 1.0f) - 1.0f) / 2.0f)));

    for (int pass = 0; pass < 3; ++pass)
    {
        boxPass (mask, radius, true);
        boxPass (mask, radius, false);
    }
}

juce::Image shadowFromMask (const Mask& mask, juce::Colour colour, float opacity)
{
    juce::Image image (juce::Image::ARGB, mask.width, mask.height, true);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
        {
            // Pixels left at alpha 0 stay transparent, since the image starts cleared.
            const float alpha = juce::jlimit (0.0f, 1.0f, mask.at (x, y) * opacity);

            if (alpha > 0.0f)
                data.setPixelColour (x, y, colour.withAlpha (alpha));
        }

    return image;
}

juce::Image downsample (const juce::Image& source, int factor)
{
    // Both sides must divide exactly by the factor, or the last partial block is dropped.
    jassert (factor >= 1 && source.getWidth() % factor == 0 && source.getHeight() % factor == 0);
    const juce::Image argb = source.convertedToFormat (juce::Image::ARGB);
    const int width = argb.getWidth() / factor;
    const int height = argb.getHeight() / factor;
    juce::Image result (juce::Image::ARGB, width, height, false);

    const juce::Image::BitmapData in (argb, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    // Sums stay far within range: at most 255 times the number of samples.
    const unsigned count = static_cast<unsigned> (factor * factor);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            unsigned a = 0, r = 0, g = 0, b = 0;

            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx)
                {
                    const auto* p = reinterpret_cast<const juce::PixelARGB*> (
                        in.getPixelPointer (x * factor + dx, y * factor + dy));
                    a += p->getAlpha();
                    r += p->getRed();
                    g += p->getGreen();
                    b += p->getBlue();
                }

            auto* q = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
            // Rounded averages of premultiplied values stay premultiplied (each colour <= alpha).
            q->setARGB (static_cast<juce::uint8> ((a + count / 2) / count), static_cast<juce::uint8> ((r + count / 2) / count),
                        static_cast<juce::uint8> ((g + count / 2) / count), static_cast<juce::uint8> ((b + count / 2) / count));
        }

    return result;
}

namespace
{
// Adds a brightness offset to a premultiplied pixel, scaled by its alpha so edges stay clean.
void addBrightness (juce::PixelARGB& p, float offset)
{
    const float alpha = p.getAlpha();

    if (alpha <= 0.0f)
        return;

    // The offset is a fraction of full scale. On an opaque pixel, 0.1 adds 25.5, and at alpha 128
    // it adds 12.8, so red 100 becomes 113. Clamping to alpha keeps the pixel premultiplied.
    const float delta = offset * alpha;
    auto shift = [&] (juce::uint8 c)
    { return static_cast<juce::uint8> (juce::jlimit (0.0f, alpha, static_cast<float> (c) + delta) + 0.5f); };

    p.setARGB (p.getAlpha(), shift (p.getRed()), shift (p.getGreen()), shift (p.getBlue()));
}
} // namespace

void addBrushedGrain (juce::Image& image, juce::Rectangle<int> area, const BrushedGrain& grain, std::uint64_t seed)
{
    jassert (image.getFormat() == juce::Image::ARGB);
    // Only the part of the area inside the image is touched.
    area = area.getIntersection (image.getBounds());
    Random random (seed);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    const int width = area.getWidth();
    const int length = std::max (1, grain.streakLength);
    // Dividing a sum of `length` unit Gaussians by sqrt(length) keeps its spread at 1. A length of
    // 16 scales the sum by 0.25.
    const float streakScale = std::sqrt (static_cast<float> (length)) / static_cast<float> (length);
    std::vector<float> white (static_cast<size_t> (width + length));

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        // Random values are drawn in a fixed order: the row's offset, then width + length samples
        // of white noise, then one speckle per pixel. Changing the area or the streak length
        // therefore changes the whole pattern.
        const float rowOffset = random.nextGaussian() * grain.rowAmount;

        for (auto& w : white)
            w = random.nextGaussian();

        // A running mean over `length` samples: smooth along the row, independent between rows.
        float sum = 0.0f;

        for (int i = 0; i < length; ++i)
            sum += white[static_cast<size_t> (i)];

        for (int i = 0; i < width; ++i)
        {
            const float streak = sum * streakScale;
            // The window then slides one sample, so pixel i's streak averages white[i] up to
            // white[i + length - 1].
            sum += white[static_cast<size_t> (i + length)] - white[static_cast<size_t> (i)];

            const float offset = rowOffset + streak * grain.streakAmount + random.nextGaussian() * grain.speckleAmount;
            addBrightness (*reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (area.getX() + i, y)), offset);
        }
    }
}

// One Gaussian per pixel over the whole image, drawn in row order, scaled to a fraction of full
// brightness by `amount`.
void addFineNoise (juce::Image& image, float amount, std::uint64_t seed)
{
    jassert (image.getFormat() == juce::Image::ARGB);
    Random random (seed);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            addBrightness (*reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y)), random.nextGaussian() * amount);
}
} // namespace Texture

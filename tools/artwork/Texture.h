#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/** Pixel-level helpers of the artwork generator: a seeded random generator, grain and noise, blurred
    shadows and box downsampling. Everything here is deterministic: the same call gives the same pixels.
*/
namespace Texture
{
/** PCG32 (O'Neill): small, fast and the same sequence on every platform. */
class Random
{
public:
    explicit Random (std::uint64_t seed);

    std::uint32_t nextBits();

    /** Uniform in [0, 1). */
    float nextFloat();

    /** Roughly normal, mean 0 and variance 1 (sum of four uniforms). */
    float nextGaussian();

private:
    std::uint64_t state = 0;
};

/** A single-channel float picture: coverage masks and the shadows blurred from them. */
struct Mask
{
    Mask (int w, int h) : width (w), height (h), values (static_cast<size_t> (w * h), 0.0f) {}

    float& at (int x, int y) { return values[static_cast<size_t> (y * width + x)]; }
    float at (int x, int y) const { return values[static_cast<size_t> (y * width + x)]; }

    int width, height;
    std::vector<float> values;
};

/** The coverage of a path filled at the given size (anti-aliased), as a mask. */
Mask maskOfPath (const juce::Path& path, int width, int height);

/** Approximates a Gaussian blur of the given standard deviation with three box passes. */
void blur (Mask& mask, float sigma);

/** A picture of the colour whose alpha is the mask times the opacity. */
juce::Image shadowFromMask (const Mask& mask, juce::Colour colour, float opacity);

/** Averages factor x factor blocks: draw at a multiple of the size, then keep fine detail without
    aliasing. Works on premultiplied pixels, which is what averaging needs. */
juce::Image downsample (const juce::Image& source, int factor);

/** Brushed-metal grain: long streaks along x with row-to-row variation and fine speckle, added to
    the opaque pixels inside the area. Amounts are in 0..1 brightness units. */
struct BrushedGrain
{
    float rowAmount = 0.012f;
    float streakAmount = 0.02f;
    float speckleAmount = 0.008f;
    int streakLength = 64;
};

void addBrushedGrain (juce::Image& image, juce::Rectangle<int> area, const BrushedGrain& grain, std::uint64_t seed);

/** Fine luminance noise on every pixel (scaled by the pixel's alpha), like the grain of a photo. */
void addFineNoise (juce::Image& image, float amount, std::uint64_t seed);
} // namespace Texture

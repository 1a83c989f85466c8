// The factory bank in resources/presets is written by the plug-in's own patch writer from the table
// below. To change the bank, edit the table and run
//   LOWGRINDER_REGENERATE_PRESETS=1 build/tests/lowgrinder_presets_tests --gtest_filter='FactoryBank.*'
// then commit the files it wrote.

#include "ProcessorTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
using ProcessorTestSupport::makeProcessor;

struct FactoryPreset
{
    // Also the file stem of the preset in the bank folder.
    const char* name;
    // Normalised values in parameter index order: on, input, gain, low, high, presence, level,
    // dry/wet; then the oversampling index 0..3 (1 x, 2 x, 4 x, 8 x).
    float on, input, gain, low, high, presence, level, dryWet;
    // Written as index / 3, so 2 becomes about 0.667 normalised.
    int oversampling;
};

// Editing a row changes the expected file text, so the matching .zorta file must be regenerated
// with it.
const FactoryPreset factoryBank[] = {
    { "Init", 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0 },
    { "Fat and Bright", 1.0f, 0.5f, 0.672f, 0.389f, 0.917f, 0.07f, 0.487f, 1.0f, 0 },
    { "Clean Boost", 1.0f, 0.5f, 0.1f, 0.5f, 0.55f, 0.3f, 0.7f, 1.0f, 0 },
    { "Edge of Break-up", 1.0f, 0.5f, 0.35f, 0.45f, 0.6f, 0.35f, 0.55f, 1.0f, 0 },
    { "Fat Drive", 1.0f, 0.55f, 0.7f, 0.72f, 0.5f, 0.25f, 0.32f, 1.0f, 1 },
    { "Bright Lead", 1.0f, 0.55f, 0.82f, 0.35f, 0.85f, 0.7f, 0.55f, 1.0f, 1 },
    { "Full Grind", 1.0f, 0.6f, 1.0f, 0.65f, 0.75f, 0.55f, 0.31f, 1.0f, 2 },
    { "Dark Rumble", 1.0f, 0.5f, 0.6f, 0.8f, 0.15f, 0.05f, 0.3f, 1.0f, 0 },
    { "Scooped Grind", 1.0f, 0.55f, 0.9f, 0.85f, 0.9f, 0.15f, 0.2f, 1.0f, 1 },
    { "Bass DI Blend", 1.0f, 0.5f, 0.75f, 0.6f, 0.6f, 0.4f, 0.62f, 0.35f, 1 },
};

// The committed files are read from, and when regenerating written to, the folder named by this
// macro.
const juce::File bankFolder { LOWGRINDER_FACTORY_PRESETS_DIR };

juce::File bankFile (const FactoryPreset& preset)
{
    return bankFolder.getChildFile (juce::String (preset.name) + ".zorta");
}

/** The preset file's text as our patch writer writes it. */
juce::String writePreset (const FactoryPreset& preset)
{
    auto processor = makeProcessor();
    // One value per parameter, in index order, as the loop below sets them by index.
    const float values[] = { preset.on, preset.input, preset.gain, preset.low, preset.high, preset.presence, preset.level,
                             preset.dryWet, (float) preset.oversampling / 3.0f };

    for (int index = 0; index < LowgrinderParameters::numParameters; ++index)
        processor->setParameterNotifyingHost (index, values[index]);

    // Taking the text from the processor's own writer after setting every parameter means the
    // expected text follows any change to the writer's format.
    return processor->writePatchXml (true)->toString();
}

/** A second of a plucked low E and its octave, stereo, 48 kHz. */
juce::AudioBuffer<float> bassPhrase()
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> buffer (2, (int) rate);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto t = (double) i / rate;
        // The first half second sounds 41.2 Hz, the second 82.4 Hz, an octave up. Age restarts at
        // 0.5 s, so each note decays from its own onset.
        const auto note = t < 0.5 ? 41.2 : 82.4;
        const auto age = t < 0.5 ? t : t - 0.5;
        double sample = 0.0;

        // Six harmonics at amplitude 1/h. The envelope exp(-4 * age) falls to about 0.135 by the
        // end of each half-second note.
        for (int harmonic = 1; harmonic <= 6; ++harmonic)
            sample += std::sin (juce::MathConstants<double>::twoPi * note * harmonic * t) / harmonic;

        buffer.setSample (0, i, (float) (0.3 * sample * std::exp (-4.0 * age)));
    }

    // The right channel is an exact copy of the left.
    buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
    return buffer;
}

/** The phrase through a processor that loaded the preset file before the host prepared it. */
juce::AudioBuffer<float> render (const juce::File& presetFile)
{
    auto processor = makeProcessor();
    // Loading before prepareToPlay follows the order of a host that restores a preset and then
    // prepares.
    EXPECT_EQ (processor->loadPresetFile (presetFile), PatchResult::presetApplied) << presetFile.getFileName();
    processor->prepareToPlay (48000.0, 512);

    auto buffer = bassPhrase();
    juce::MidiBuffer midi;

    // 48000 samples in blocks of 512 gives 93 full blocks and a last one of 384.
    for (int start = 0; start < buffer.getNumSamples(); start += 512)
    {
        const auto length = juce::jmin (512, buffer.getNumSamples() - start);
        // The block refers to the buffer's own memory at an offset, so processing is in place and
        // buffer ends up holding the output.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, length);
        processor->processBlock (block, midi);
    }

    processor->releaseResources();
    return buffer;
}

double rms (const juce::AudioBuffer<float>& buffer)
{
    // Combines the channel RMS values as sqrt((L² + R²) / 2), the RMS over both channels together.
    return std::sqrt ((buffer.getRMSLevel (0, 0, buffer.getNumSamples()) * buffer.getRMSLevel (0, 0, buffer.getNumSamples())
                       + buffer.getRMSLevel (1, 0, buffer.getNumSamples()) * buffer.getRMSLevel (1, 0, buffer.getNumSamples()))
                      / 2.0);
}

// Expects both buffers to have two channels and the same length.
double rmsOfDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double sum = 0.0;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const double d = a.getSample (channel, i) - b.getSample (channel, i);
            sum += d * d;
        }

    return std::sqrt (sum / (2.0 * a.getNumSamples()));
}
} // namespace

TEST (FactoryBank, CommittedFilesAreWhatThePatchWriterWritesFromTheTable)
{
    // Only whether the variable is set is checked, not its value.
    const bool regenerate = std::getenv ("LOWGRINDER_REGENERATE_PRESETS") != nullptr;

    for (const auto& preset : factoryBank)
    {
        const auto text = writePreset (preset);

        if (regenerate)
        {
            // Written with LF line endings and no byte-order header.
            ASSERT_TRUE (bankFile (preset).replaceWithText (text, false, false, "\n"));
        }

        // Line endings are normalised on both sides, so a checkout that converts to CRLF still
        // compares equal.
        EXPECT_EQ (bankFile (preset).loadFileAsString().replace ("\r\n", "\n"), text.replace ("\r\n", "\n")) << preset.name;
    }

    // Counts only *.zorta files directly in the folder, so a file left behind after a row is
    // removed or renamed fails here.
    EXPECT_EQ (bankFolder.getNumberOfChildFiles (juce::File::findFiles, "*.zorta"), (int) std::size (factoryBank))
        << "a preset in the folder that the table does not hold";
}

TEST (FactoryBank, FatAndBrightHoldsExactlyTheDefaultsAndInitExists)
{
    auto fresh = makeProcessor();
    const auto defaults = fresh->writePatchXml (true);

    const auto fatAndBright = juce::parseXML (bankFolder.getChildFile (ProcessorConstants::defaultPresetPath));
    ASSERT_NE (fatAndBright, nullptr);
    // The false argument makes attribute order count in this comparison.
    EXPECT_TRUE (fatAndBright->isEquivalentTo (defaults.get(), false));
    // The default preset must not show as modified in a fresh instance.
    EXPECT_FALSE (fresh->isPresetModified (fatAndBright.get())) << "a fresh instance would show \"Fat and Bright*\"";

    EXPECT_TRUE (bankFolder.getChildFile ("Init.zorta").existsAsFile());
}

TEST (FactoryBank, EveryPresetSoundsFiniteDistinctAndAtAComparableLoudness)
{
    std::vector<juce::AudioBuffer<float>> outputs;
    std::vector<double> levels;

    for (const auto& preset : factoryBank)
    {
        // Each render builds a fresh processor, so one preset's state cannot carry into the next.
        outputs.push_back (render (bankFile (preset)));
        const auto& output = outputs.back();
        levels.push_back (juce::Decibels::gainToDecibels (rms (output)));

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (channel, i))) << preset.name;

        // The printed levels help when retuning the table's level column.
        std::cout << "  " << preset.name << ": " << juce::String (levels.back(), 1) << " dB RMS\n";
    }

    // Each pair is compared once, 45 pairs for ten presets. Each pair must differ by more than a
    // tenth of the louder one's RMS.
    for (size_t a = 0; a < outputs.size(); ++a)
        for (size_t b = a + 1; b < outputs.size(); ++b)
            EXPECT_GT (rmsOfDifference (outputs[a], outputs[b]), 0.1 * juce::jmax (rms (outputs[a]), rms (outputs[b])))
                << factoryBank[a].name << " and " << factoryBank[b].name << " sound alike";

    const auto [quietest, loudest] = std::minmax_element (levels.begin(), levels.end());
    // The quietest and loudest presets must lie within 6 dB of each other.
    EXPECT_LT (*loudest - *quietest, 6.0) << "stepping through the bank jumps in loudness";
}

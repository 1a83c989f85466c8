#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The nine host parameters. Their IDs never change: hosts store automation by them. */
namespace LowgrinderParameters
{
constexpr int numParameters = 9;

/** Parameter index order, shared by the host, the program table, the patch format and the model. */
enum Index
{
    onBypassIndex = 0,
    inputVolIndex,
    gainIndex,
    lowIndex,
    highIndex,
    presenceIndex,
    levelIndex,
    dryWetIndex,
    oversamplingIndex
};

enum class Kind
{
    switchKind,
    floatKind,
    choiceKind
};

struct Definition
{
    const char* id;
    const char* name;
    Kind kind;
    float defaultValue; // plain value: 0/1 for the switch, the choice index for the choice
};

/** In index order. */
extern const std::array<Definition, numParameters> definitions;

/** The oversampling choices, index 0 to 3. */
const juce::StringArray& oversamplingChoices();

/** Creates the parameter of one definition (the caller hands it to addParameter). */
std::unique_ptr<juce::RangedAudioParameter> createParameter (const Definition& definition);

/** Snaps an on/bypass value to 0 or 1 at the switch's one threshold (0.5 and above is on), so that
    what plays, what is saved and what is restored agree. */
inline float snapSwitch (float normalised) noexcept { return normalised >= 0.5f ? 1.0f : 0.0f; }
} // namespace LowgrinderParameters

/** One record per parameter: how its value is written to and read from a patch. Filled once at
    construction, never changed. */
struct ParameterMirror
{
    int index = 0;
    juce::String name;
    /** 0: the boolean kind; above 0: a number, an integer number when isInteger is set. */
    int maxValue = 0;
    bool isInteger = false;
    /** The parameter's plain value at construction. */
    float value = 0.0f;

    bool isBoolean() const noexcept { return maxValue == 0; }

    /** The normalised value the program table starts from. */
    float getInitialNormalisedValue() const noexcept;

    /** The mirror of a freshly created parameter. */
    static ParameterMirror fromParameter (int index, const juce::RangedAudioParameter& parameter);
};

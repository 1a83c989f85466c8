#pragma once

#include "Parameters.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <mutex>

/** One program: two channels (the A and B pages), each a full set of normalised values and the
    path of the preset it came from, and the channel that is live. */
struct ProgramEntry
{
    static constexpr int numChannels = 2;

    /** 0 (page A) or 1 (page B); nothing else is ever stored. */
    std::atomic<int> activeChannel { 0 };
    std::array<std::array<std::atomic<float>, LowgrinderParameters::numParameters>, numChannels> values {};

private:
    friend class ProgramTable;
    std::array<juce::String, numChannels> presetPath; // guarded by the table's path lock
};

/** The 12 programs. Values and active channels are atomics: the parameter road writes them from any
    thread, the audio thread included. The preset paths are strings and are guarded by a lock that
    only non-audio threads take. Every index is bounds-checked: reads outside the table give 0 or an
    empty text, writes outside it do nothing. */
class ProgramTable
{
public:
    static constexpr int numPrograms = 12;
    static constexpr int numChannels = ProgramEntry::numChannels;
    static constexpr int numValues = LowgrinderParameters::numParameters;

    static bool isValidProgram (int program) noexcept { return program >= 0 && program < numPrograms; }
    static bool isValidChannel (int channel) noexcept { return channel >= 0 && channel < numChannels; }
    static bool isValidValue (int index) noexcept { return index >= 0 && index < numValues; }

    int getActiveChannel (int program) const noexcept;
    /** Stores 1 when channel is 1 and 0 for anything else. */
    void setActiveChannel (int program, int channel) noexcept;

    float getValue (int program, int channel, int index) const noexcept;
    void setValue (int program, int channel, int index, float value) noexcept;

    /** The value of index in the active channel of program. */
    float getActiveValue (int program, int index) const noexcept;
    void setActiveValue (int program, int index, float value) noexcept;

    /** Copies the nine values of one channel of program into its other channel. */
    void copyChannel (int program, int fromChannel, int toChannel) noexcept;

    /** Not for the audio thread: takes the path lock. */
    juce::String getPresetPath (int program, int channel) const;
    void setPresetPath (int program, int channel, const juce::String& path);

    /** The program's name: the file name, without extension, of its active channel's preset path. */
    juce::String getProgramName (int program) const;

    /** The display name of a preset path: the text after the last '/' or '\\' (paths saved on
        Windows use backslashes), without its extension. */
    static juce::String nameFromPresetPath (const juce::String& path);

private:
    std::array<ProgramEntry, numPrograms> programs;
    mutable std::mutex pathLock;
};

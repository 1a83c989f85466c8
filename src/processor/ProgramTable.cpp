/*
 * Keeps the program table behind bounds checks: values and active channels use relaxed atomics so
 * any thread can call their accessors, while preset paths are read and written under the path
 * lock. The active-value accessors look up the program's live channel and then go through the
 * plain accessors, so an invalid program reads 0 and writes nothing. Program names come from the
 * active channel's path rather than being stored.
 */
#include "ProgramTable.h"

int ProgramTable::getActiveChannel (int program) const noexcept
{
    if (! isValidProgram (program))
        return 0;

    // Any stored value other than 1 reads as channel 0, so callers always get a valid index.
    return programs[(size_t) program].activeChannel.load (std::memory_order_relaxed) == 1 ? 1 : 0;
}

void ProgramTable::setActiveChannel (int program, int channel) noexcept
{
    if (isValidProgram (program))
        programs[(size_t) program].activeChannel.store (channel == 1 ? 1 : 0, std::memory_order_relaxed);
}

float ProgramTable::getValue (int program, int channel, int index) const noexcept
{
    if (! isValidProgram (program) || ! isValidChannel (channel) || ! isValidValue (index))
        return 0.0f;

    return programs[(size_t) program].values[(size_t) channel][(size_t) index].load (std::memory_order_relaxed);
}

void ProgramTable::setValue (int program, int channel, int index, float value) noexcept
{
    if (isValidProgram (program) && isValidChannel (channel) && isValidValue (index))
        programs[(size_t) program].values[(size_t) channel][(size_t) index].store (value, std::memory_order_relaxed);
}

float ProgramTable::getActiveValue (int program, int index) const noexcept
{
    return getValue (program, getActiveChannel (program), index);
}

void ProgramTable::setActiveValue (int program, int index, float value) noexcept
{
    setValue (program, getActiveChannel (program), index, value);
}

void ProgramTable::copyChannel (int program, int fromChannel, int toChannel) noexcept
{
    // The program index is not checked here, but getValue and setValue reject an invalid one, so
    // nothing is copied.
    if (! isValidChannel (fromChannel) || ! isValidChannel (toChannel) || fromChannel == toChannel)
        return;

    for (int index = 0; index < numValues; ++index)
        setValue (program, toChannel, index, getValue (program, fromChannel, index));
}

juce::String ProgramTable::getPresetPath (int program, int channel) const
{
    if (! isValidProgram (program) || ! isValidChannel (channel))
        return {};

    // The string is copied into the return value while the lock is still held.
    const std::lock_guard<std::mutex> lock (pathLock);
    return programs[(size_t) program].presetPath[(size_t) channel];
}

void ProgramTable::setPresetPath (int program, int channel, const juce::String& path)
{
    if (! isValidProgram (program) || ! isValidChannel (channel))
        return;

    const std::lock_guard<std::mutex> lock (pathLock);
    programs[(size_t) program].presetPath[(size_t) channel] = path;
}

juce::String ProgramTable::getProgramName (int program) const
{
    if (! isValidProgram (program))
        return {};

    return nameFromPresetPath (getPresetPath (program, getActiveChannel (program)));
}

juce::String ProgramTable::nameFromPresetPath (const juce::String& path)
{
    // lastIndexOfChar gives -1 when there is no separator, so the name starts at 0;
    // "dir\\Dark.v2.zorta" gives "Dark.v2", and a name without a dot is kept whole.
    const auto separator = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    const auto fileName = path.substring (separator + 1);
    const auto dot = fileName.lastIndexOfChar ('.');

    return dot >= 0 ? fileName.substring (0, dot) : fileName;
}

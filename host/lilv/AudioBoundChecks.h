#pragma once

#include <cstdint>
#include <string>

namespace lilvhost
{
/** Renders as fast as the machine allows with the free-wheeling port left at 0 (a host that renders
    faster than real time without saying so) and checks, `runs` times over, that what the host asks
    for is heard within a bound counted in audio, however fast the blocks come:
    - every switch-on is heard within 0.6 s of audio: after a factor change made while off (from
      every factor to every other), after a switch-off during a factor change's fade-out or its
      silence, and after toggles during the fades;
    - every pot and level change (patch:Set at a block boundary and mid-block) is heard in the block
      that carries it or the next, compared with a free-wheeling render without the change.
    The plug-in keeps audio-clock deadlines only while its blocks outrun the clock. The audio thread
    notes when each block starts, and a bound is judged only for an event around which the render
    ran at least BlockPace::clearlyFast times real time up to the bound's end (from the window
    before a pot change; from the render's start for a switch-on, as the timer may still hold work
    it took on while the render was slower). Elsewhere what holds at any pace is checked: the output is finite, the last switch-on of
    a scenario is heard again in the render's tail (60 s on the clock at the most), a pot change is
    not heard before its block; and a line says what was not judged.
    Prints one line per check and returns the number of checks that failed in any run. */
struct AudioBoundOptions
{
    double switchOnBound = 0.6; ///< seconds of audio
    int potBlocks = 2;          ///< the carrying block and the next
    double paceLimit = 0.0;     ///< above 0: blocks no faster than this many times real time
};

int runAudioBoundChecks (const std::string& pluginUri, double sampleRate, uint32_t blockSize, int runs,
                         const AudioBoundOptions& options = {});
} // namespace lilvhost

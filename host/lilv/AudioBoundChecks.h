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
    Prints one line per check and returns the number of checks that failed in any run. */
int runAudioBoundChecks (const std::string& pluginUri, double sampleRate, uint32_t blockSize, int runs);
} // namespace lilvhost

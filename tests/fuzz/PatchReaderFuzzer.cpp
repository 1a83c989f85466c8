// The patch readers on a processor that was never prepared, as a host restores a project before it
// starts audio: loads fill the program table and the parameters without touching the circuit, so
// hundreds of thousands of inputs a minute reach the XML guard, the readers and the round trip.
//
// The two processors live for the whole run: building one allocates and zeroes the circuit's
// shaper tables (2 MB), which costs more than the readers themselves. Each input starts from the
// table the one before left; every reader replaces what it reads, and every check holds whatever the
// table held before.

#include "PatchFuzzerSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static TonvaleLowgrinderAudioProcessor processor, copy;
    patchfuzz::runReaders (processor, copy, data, size, patchfuzz::RoundTrip::newStatesOnly);
    return 0;
}

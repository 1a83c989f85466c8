// The patch readers on a prepared processor: every load ends with a full push into the circuit,
// which settles it with a third of a second of silence (at a low rate here, to keep that cheap).
// Slow per input; the unprepared target covers the readers themselves at speed.

#include "PatchFuzzerSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto processor = std::make_unique<TonvaleLowgrinderAudioProcessor>();
    auto copy = std::make_unique<TonvaleLowgrinderAudioProcessor>();
    processor->prepareToPlay (8000.0, 64);
    patchfuzz::runReaders (*processor, *copy, data, size, patchfuzz::RoundTrip::always);
    return 0;
}

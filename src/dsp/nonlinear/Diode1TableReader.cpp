/*
 * Maps input to table position in float; e.g. -4.5..4.5 over 8193 entries gives offset 4.5 and
 * scale 8192 / 9, so input 0 lands on position 4096.
 */
#include "nonlinear/Diode1TableReader.h"

Diode1TableReader::Diode1TableReader()
{
    sampleRate = 44100.0f;
    clear();
    resetCoefficients();
}

Diode1TableReader::~Diode1TableReader()
{
    table = nullptr; // borrowed, not ours to free
}

void Diode1TableReader::setTableRange (float minInput, float maxInput, int numEntries)
{
    count = numEntries;
    lastIndex = numEntries - 1;
    minimum = minInput;
    maximum = maxInput;
    range = maxInput - minInput;
    offset = 0.0f - minInput;
    scale = static_cast<float> (numEntries - 1) / range;
}

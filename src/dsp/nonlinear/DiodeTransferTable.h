#pragma once

/** The diode clipper's static curve: two anti-parallel diodes behind a series resistor.

    Entry i belongs to the input x_i = -4.5 + 9 i / 8192 volts and holds the solution y of

        x = y + 6.29e-10 * sinh (y / 0.025)

    (6.29e-10 is twice the saturation current times the resistance, 0.025 V the diodes' n V_T),
    solved in double with both constants taken in single precision and rounded to float. The
    curve is odd (entry 4096 is -0.0f), strictly increasing, has slope 1 at the origin and ends at
    +-0.581145942. The entries are generated at build time by tools/DiodeTableGenerator.cpp. */
namespace DiodeTransferTable
{
    constexpr int numEntries = 8193;
    constexpr float minInput = -4.5f;
    constexpr float maxInput = 4.5f;

    /** The diode constants exactly as the table was solved with them (single precision). */
    constexpr float currentTimesResistance = 6.29e-10f;
    constexpr float thermalVoltage = 0.025f;

    extern const float entries[numEntries];
} // namespace DiodeTransferTable

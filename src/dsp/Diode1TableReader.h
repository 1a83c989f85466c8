#pragma once

#include "DspBase.h"

#include <cmath>

/** A memoryless curve read from a borrowed float table with 4-point (cubic Lagrange)
    interpolation, used for the diode clipper.

    Call `setTableRange` (-4.5, 4.5, 8193 for the diode transfer table) and `setTable` before
    processing; the caller keeps the array alive for the reader's lifetime. Without a table (or
    with fewer than 4 entries) the reader passes samples through unchanged.

    Clamps: positions at or beyond count - 2 give entry count - 2 (not the last entry), positions
    below 1 give entry 0; NaN gives entry 0 and +-inf the clamps, so reads always stay inside the
    table. The result is reduced to single precision and widened back. */
class Diode1TableReader : public ModuleBase
{
public:
    Diode1TableReader();
    ~Diode1TableReader() override;

    /** Stores count, range, offset = 0 - min and scale = (count - 1) / (max - min), all in float. */
    void setTableRange (float minInput, float maxInput, int numEntries);

    /** Borrows the entries; never freed by the reader. */
    void setTable (const float* entries) { table = entries; }

    /** Stored for the chain; no lookup depends on it. */
    void setOversamplingIndex (int index) { oversamplingIndex = index; }

    void clear() override {}
    void resetCoefficients() override {}
    void update() override {}

    void processMono (double* sample) override { *sample = lookup (*sample); }

    void processStereo (double* left, double* right) override
    {
        *left = lookup (*left);
        *right = lookup (*right);
    }

    double lookup (double x) const noexcept
    {
        if (table == nullptr || count < 4)
            return x;

        const double pos = (static_cast<double> (offset) + x) * static_cast<double> (scale);
        float result;

        if (pos >= static_cast<double> (lastIndex - 1))
        {
            result = table[count - 2];
        }
        else if (! (pos >= 1.0))
        {
            result = table[0];
        }
        else
        {
            const double index = std::floor (pos);
            const int i = static_cast<int> (index);
            const double t = pos - index + 1.0;

            const double y0 = table[i - 1];
            const double y1 = table[i];
            const double y2 = table[i + 1];
            const double y3 = table[i + 2];

            // The cubic through (0, y0), (1, y1), (2, y2), (3, y3), evaluated at t in [1, 2).
            const double r = -(t - 1.0) * (t - 2.0) * (t - 3.0) * 0.1666666666666667 * y0
                             + t * (t - 2.0) * (t - 3.0) * 0.5 * y1
                             - t * (t - 1.0) * (t - 3.0) * 0.5 * y2
                             + t * (t - 1.0) * (t - 2.0) * 0.1666666666666667 * y3;
            result = static_cast<float> (r);
        }

        return static_cast<double> (result);
    }

    // Read-only state for tests and diagnostics.
    int getNumEntries() const { return count; }
    int getLastIndex() const { return lastIndex; }
    float getMinInput() const { return minimum; }
    float getMaxInput() const { return maximum; }
    float getRange() const { return range; }
    float getOffset() const { return offset; }
    float getScale() const { return scale; }
    int getOversamplingIndex() const { return oversamplingIndex; }
    const float* getTable() const { return table; }

private:
    int count = 0;
    int lastIndex = -1;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float range = 0.0f;
    float offset = 0.0f;
    float scale = 0.0f;
    const float* table = nullptr;
    int oversamplingIndex = 0;
};

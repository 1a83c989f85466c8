/*
 * Defaults and pole computation of the one-pole filter.
 */
#include "nonlinear/OnePole.h"

#include <cmath>

OnePole::OnePole()
{
    sampleRate = 44100.0f;
    clear();
    resetCoefficients();
}

void OnePole::clear()
{
    stateLeft = 0.0;
    stateRight = 0.0;
}

void OnePole::resetCoefficients()
{
    b = 0.0;
    a = 0.0;
}

void OnePole::update()
{
    // A cut-off of 0 Hz gives x = 1, so a = -1, b = 0 and the output just repeats the state.
    const double x = std::exp (static_cast<double> (cutoff) * -6.283185307179586 / static_cast<double> (sampleRate));
    a = -x;
    b = 1.0 + a;
}

#pragma once

#include <juce_core/juce_core.h>

/** check PLUGIN [--repeat N] [--seed S]: runs the host battery against a built plug-in and prints
    "N passed, N failed". Returns the process exit code (non-zero on any failure). */
int runCheck (const juce::StringArray& args);

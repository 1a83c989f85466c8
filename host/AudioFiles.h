#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** A whole audio file in memory. */
struct AudioFileContents
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

/** Reads a whole WAV or AIFF file. On failure the error tells a missing file, a folder, a file that
    is not audio, audio in a format this host does not read, and a file too long to hold apart. */
bool readAudioFile (const juce::File& file, AudioFileContents& contents, juce::String& error);

/** Checks that an output name is one this host writes (.wav) into a folder that exists. */
bool checkOutputFile (const juce::File& file, juce::String& error);

/** Writes a 32-bit float WAV file, replacing any file of that name. */
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error);

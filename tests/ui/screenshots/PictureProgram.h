#pragma once

// What the review-picture programs share: the framework started as a program of their own (a
// standalone program gets JUCE's X error handlers, and the boxes they draw are desktop windows), and
// a picture written as a PNG file.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>

namespace PictureProgram
{
inline juce::JUCEApplicationBase* createNoApplication()
{
    return nullptr;
}

/** Checks for the one argument (the place to write to, read from the current folder), starts the
    framework and returns what draw returns; 2 with the usage on misuse. */
inline int run (int argc, char** argv, const char* usage, const std::function<int (const juce::File&)>& draw)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << usage << "\n";
        return 2;
    }

    juce::JUCEApplicationBase::createInstance = &createNoApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    return draw (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
}

/** Writes a picture over a file; false when it can't. */
inline bool writePicture (const juce::Image& picture, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, stream);
}
} // namespace PictureProgram

// Draws the pedal's pictures: the background, the knob and footswitch strips and the logo strip.
//
// Usage: lowgrinder_artwork_generator <font folder> <output folder> [--preview <preview folder>]
//
// The font folder holds Open Sans (OpenSans-Regular.ttf, -Semibold, -Bold, -ExtraBold). With
// --preview, the pictures are also put together as the editor shows them, for review.

#include "Artwork.h"
#include "Preview.h"
#include "Printing.h"

#include <cstdio>

namespace
{
juce::String run (const juce::File& fontFolder, const juce::File& outputFolder, const juce::File* previewFolder)
{
    Printing::Fonts fonts;
    auto error = fonts.loadFrom (fontFolder);

    if (error.isEmpty())
        error = Artwork::writeAll (fonts, outputFolder);

    if (error.isEmpty() && previewFolder != nullptr)
        error = Preview::writePreviews (outputFolder, *previewFolder);

    return error;
}
} // namespace

int main (int argc, char** argv)
{
    const bool preview = argc == 5 && juce::String (argv[3]) == "--preview";

    if (argc != 3 && ! preview)
    {
        std::fprintf (stderr, "usage: %s <font folder> <output folder> [--preview <preview folder>]\n", argv[0]);
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const juce::File previewFolder = preview ? cwd.getChildFile (argv[4]) : juce::File();
    const auto error = run (cwd.getChildFile (argv[1]), cwd.getChildFile (argv[2]), preview ? &previewFolder : nullptr);

    // The typefaces' shared cache is one of JUCE's shutdown singletons.
    juce::DeletedAtShutdown::deleteAll();

    if (error.isNotEmpty())
    {
        std::fprintf (stderr, "artwork: %s\n", error.toRawUTF8());
        return 1;
    }

    return 0;
}

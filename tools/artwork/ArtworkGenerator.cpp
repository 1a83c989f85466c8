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

int main (int argc, char** argv)
{
    const bool preview = argc == 5 && juce::String (argv[3]) == "--preview";

    if (argc != 3 && ! preview)
    {
        std::fprintf (stderr, "usage: %s <font folder> <output folder> [--preview <preview folder>]\n", argv[0]);
        return 2;
    }

    auto fail = [] (const juce::String& error)
    {
        std::fprintf (stderr, "artwork: %s\n", error.toRawUTF8());
        juce::DeletedAtShutdown::deleteAll();
        return 1;
    };

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::String error;

    {
        Printing::Fonts fonts;
        error = fonts.loadFrom (cwd.getChildFile (argv[1]));

        if (error.isEmpty())
            error = Artwork::writeAll (fonts, cwd.getChildFile (argv[2]));
    }

    if (error.isEmpty() && preview)
        error = Preview::writePreviews (cwd.getChildFile (argv[2]), cwd.getChildFile (argv[4]));

    if (error.isNotEmpty())
        return fail (error);

    juce::DeletedAtShutdown::deleteAll();
    return 0;
}

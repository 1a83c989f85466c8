#pragma once

#include "ProductInfo.h"

#include <gtest/gtest.h>

namespace PresetsTestSupport
{
/** A fresh path in the temporary folder, unique across the test processes CTest runs side by side. */
inline juce::File uniqueTempFolder (const juce::String& prefix)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile (prefix + "-" + juce::String (juce::Time::getHighResolutionTicks()) + "-"
                       + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
}

/** A scratch folder that every folder of the product is moved into for the life of the object:
    documents, common data and user application data become its sub-folders "documents", "opt" and
    "config". The previous roots come back afterwards. */
class ScratchRoots
{
public:
    ScratchRoots() : previous (Morvex::getFolderRoots())
    {
        root.createDirectory();
        Morvex::setFolderRoots ({ root.getChildFile ("documents"), root.getChildFile ("opt"), root.getChildFile ("config") });
    }

    ~ScratchRoots()
    {
        Morvex::setFolderRoots (previous);
        root.deleteRecursively();
    }

    const juce::File root = uniqueTempFolder ("lowgrinder-presets-test");

private:
    Morvex::FolderRoots previous;
};

/** Writes text to a file, creating its folders. */
inline void writeFile (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
}
} // namespace PresetsTestSupport

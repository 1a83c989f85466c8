#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The only way host state and preset files reach the XML parser. The framework's parser recurses
    once per nesting level without limit and expands entities from an inline document type, so
    hostile input could exhaust the stack. Text is refused before parsing when it is larger than
    maxInputBytes, is not valid UTF-8, nests deeper than maxDepth, declares a document type, uses an
    entity other than the five predefined ones and character references, or strays from plain XML
    syntax in any way that could make the parser see a structure other than the one checked here. */
namespace PatchXmlGuard
{
constexpr size_t maxInputBytes = 1u << 20;
/** The patch format needs five levels. */
constexpr int maxDepth = 16;

/** Whether size bytes of UTF-8 text (ending early at a NUL byte, as the parser does) pass the checks
    above. */
bool isAcceptable (const char* text, size_t size);

/** Parses text that passes the checks; nothing otherwise. */
std::unique_ptr<juce::XmlElement> parseText (const void* data, size_t size);

/** Reads the framework's binary state block (magic, length, XML text) as AudioProcessor's
    getXmlFromBinary does, through the checks above. */
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);

/** Reads and parses a preset or settings file; nothing when it is missing, unreadable, not a regular
    file, larger than maxInputBytes or refused. */
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);
} // namespace PatchXmlGuard

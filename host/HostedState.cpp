/*
 * Reads and rewrites the plug-in's own patch XML inside a host's saved state for an instance.
 * locate finds the patch's binary XML block, either in the VST3 state's IComponent element or in a
 * quoted base64 literal of the LV2 state text, and records where it was in a Location. readPatch
 * decodes that block, and replacePatch encodes a new patch into the same place while keeping
 * whatever followed the old block. The other functions walk the patch: Properties' activePreset
 * picks a Preset, whose activeChannel picks a Channel page, whose Value elements readValues and
 * writeValue convert between their stored form and normalised floats.
 */
#include "HostedState.h"

namespace HostedState
{
namespace
{
// patchAtStart accepts a decoded block only when its root has this tag; that is how locate tells
// the plug-in's block from other base64 text in the state.
const juce::String patchTag { "morvexPatch" };

/** Parameters stored as an integer index, with their largest index. */
const std::map<juce::String, int> integerParameters { { "oversampling", 3 } };

/** Where the plug-in's binary XML block sits in a host state. */
struct Location
{
    // Chooses which of the two layouts replacePatch writes back.
    bool isVst3 = false;
    std::unique_ptr<juce::XmlElement> vst3Head; // the VST3 host state's own XML
    juce::MemoryBlock stream;                   // the decoded component stream (VST3) or property (LV2)
    // The offsets leave out the quotes, so replacing the text between them keeps both quotes in
    // place.
    int textStart = 0, textEnd = 0;             // the JUCE base64 text in the LV2 state text
};

std::unique_ptr<juce::XmlElement> patchAtStart (const juce::MemoryBlock& block)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr && xml->hasTagName (patchTag) ? std::move (xml) : nullptr;
}

/** The size of the binary XML block at the start of a stream (magic, length, text, a zero byte). */
size_t blockSizeAtStart (const juce::MemoryBlock& block)
{
    // Without a full header, 0 is returned, and replacePatch then keeps the whole old stream after
    // the new block.
    if (block.getSize() < 8)
        return 0;

    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    // A stored length of 100 gives 109 bytes: an 8-byte header, the text and a zero byte. The
    // clamp keeps the tail that replacePatch copies within the stream.
    return std::min (block.getSize(), (size_t) length + 9);
}

bool locate (const juce::MemoryBlock& hostState, Location& location)
{
    // A state that decodes as XML tagged VST3PluginState is taken as VST3; anything else is
    // searched as LV2 text.
    if (auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        head != nullptr && head->hasTagName ("VST3PluginState"))
    {
        auto* component = head->getChildByName ("IComponent");
        // A missing element or text that does not decode fails the whole lookup; there is no
        // fallback to the LV2 search.
        if (component == nullptr || ! location.stream.fromBase64Encoding (component->getAllSubText().trim()))
            return false;

        location.isVst3 = true;
        location.vst3Head = std::move (head);
        // The location is filled even when the stream does not start with the patch; false still
        // reports that no patch was found.
        return patchAtStart (location.stream) != nullptr;
    }

    // LV2: a quoted literal "<size>.<JUCE base64>" in the state text.
    const auto text = hostState.toString();
    // Each pass takes the quote found as an opening quote and the next one as its closing quote.
    // Setting quote to end makes the next search start after the closing quote, so quotes are
    // taken in pairs.
    for (int quote = text.indexOfChar ('"'); quote >= 0; quote = text.indexOfChar (quote + 1, '"'))
    {
        const auto end = text.indexOfChar (quote + 1, '"');
        if (end < 0)
            break;

        const auto candidate = text.substring (quote + 1, end);
        // The first literal that has digits before a '.', decodes in JUCE's size-prefixed base64
        // form and starts with the patch wins. The stream is overwritten at each try, so on
        // success it holds that candidate.
        if (candidate.upToFirstOccurrenceOf (".", false, false).containsOnly ("0123456789") && candidate.contains (".")
            && location.stream.fromBase64Encoding (candidate) && patchAtStart (location.stream) != nullptr)
        {
            location.textStart = quote + 1;
            location.textEnd = end;
            return true;
        }

        quote = end;
    }

    return false;
}

// A child without the attribute reads as -1.
juce::XmlElement* childWithAttribute (juce::XmlElement& parent, const juce::String& tag, const juce::String& attribute, int value)
{
    for (auto* child : parent.getChildWithTagNameIterator (tag))
        if (child->getIntAttribute (attribute, -1) == value)
            return child;

    return nullptr;
}
} // namespace

std::unique_ptr<juce::XmlElement> readPatch (const juce::MemoryBlock& hostState)
{
    Location location;
    return locate (hostState, location) ? patchAtStart (location.stream) : nullptr;
}

bool replacePatch (juce::MemoryBlock& hostState, const juce::XmlElement& patch)
{
    Location location;
    if (! locate (hostState, location))
        return false;

    // The new block, then whatever followed the old one (the VST3 wrapper's private data).
    juce::MemoryBlock stream;
    // The new block comes first; the copied tail keeps the wrapper's bytes after it.
    juce::AudioProcessor::copyXmlToBinary (patch, stream);
    const auto oldSize = blockSizeAtStart (location.stream);
    // With an old stream of 500 bytes and an old block of 109 bytes, 391 bytes are appended.
    stream.append (juce::addBytesToPointer (location.stream.getData(), oldSize), location.stream.getSize() - oldSize);

    if (location.isVst3)
    {
        // The element exists, because locate succeeded through the VST3 branch.
        auto* component = location.vst3Head->getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (stream.toBase64Encoding());
        hostState.reset();
        // The whole state is replaced by the re-serialised VST3 head, which carries the new base64
        // stream.
        juce::AudioProcessor::copyXmlToBinary (*location.vst3Head, hostState);
        return true;
    }

    const auto text = hostState.toString();
    // Only the text between the quotes changes; everything around it stays byte for byte.
    const auto replaced = text.substring (0, location.textStart) + stream.toBase64Encoding() + text.substring (location.textEnd);
    hostState.reset();
    // getNumBytesAsUTF8 leaves out the terminating zero, so the state stays plain text.
    hostState.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
    return true;
}

int currentProgram (const juce::XmlElement& patch)
{
    if (auto* properties = patch.getChildByName ("Properties"))
        return properties->getIntAttribute ("activePreset", -1);

    return -1;
}

juce::XmlElement* findProgram (juce::XmlElement& patch, int program)
{
    auto* properties = patch.getChildByName ("Properties");
    return properties != nullptr ? childWithAttribute (*properties, "Preset", "preset", program) : nullptr;
}

juce::XmlElement* findChannel (juce::XmlElement& patch, int program, int page)
{
    auto* preset = findProgram (patch, program);
    return preset != nullptr ? childWithAttribute (*preset, "Channel", "channel", page) : nullptr;
}

std::map<juce::String, float> readValues (const juce::XmlElement& channel)
{
    std::map<juce::String, float> values;

    for (auto* value : channel.getChildWithTagNameIterator ("Value"))
    {
        const auto name = value->getStringAttribute ("property");
        const auto text = value->getAllSubText().trim();

        // Stored forms: a boolean reads "true" as 1 and anything else as 0; an integer choice "2"
        // with largest index 3 reads as 0.667; any other value is parsed as a float.
        if (value->getStringAttribute ("type") == "boolean")
            values[name] = text == "true" ? 1.0f : 0.0f;
        else if (const auto integer = integerParameters.find (name); integer != integerParameters.end())
            values[name] = (float) text.getIntValue() / (float) integer->second;
        else
            values[name] = text.getFloatValue();
    }

    return values;
}

void writeValue (juce::XmlElement& channel, const juce::String& name, float value)
{
    // Every Value element with this name is rewritten; a name that appears in none leaves the page
    // unchanged.
    for (auto* element : channel.getChildWithTagNameIterator ("Value"))
    {
        if (element->getStringAttribute ("property") != name)
            continue;

        juce::String text;
        if (element->getStringAttribute ("type") == "boolean")
            text = value > 0.5f ? "true" : "false";
        else if (const auto integer = integerParameters.find (name); integer != integerParameters.end())
            text = juce::String (juce::roundToInt (value * (float) integer->second));
        else
            text = juce::String (value, 5);

        element->deleteAllTextElements();
        element->addTextElement (text);
    }
}

std::map<juce::String, float> activeValues (juce::XmlElement& patch)
{
    const auto program = currentProgram (patch);
    auto* preset = findProgram (patch, program);
    if (preset == nullptr)
        return {};

    // A missing activeChannel means page 0, that is, page A.
    auto* channel = findChannel (patch, program, preset->getIntAttribute ("activeChannel", 0));
    // An empty map results when the program, the page or the Properties element is missing.
    return channel != nullptr ? readValues (*channel) : std::map<juce::String, float> {};
}
} // namespace HostedState

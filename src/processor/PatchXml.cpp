// The patch XML format: whole state, preset and current-program forms, their writers and readers.
// The readers take most attributes by position, so the writers' attribute order is the format.

#include "PluginProcessor.h"

#include "PatchValueCodec.h"
#include "PatchXmlGuard.h"
#include "ScopedSuspend.h"
#include "UserFiles.h"

#include <cmath>

namespace
{
// hasTag matches this case-insensitively, so a root whose tag differs only in case is still read
// as a patch.
const juce::String rootTag { "morvexPatch" };
const juce::String propertiesTag { "Properties" };

bool hasTag (const juce::XmlElement& element, const juce::String& tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}

// A null pointer, such as an absent parse result, counts as a foreign root.
bool isPatchRoot (const juce::XmlElement* xml)
{
    return xml != nullptr && hasTag (*xml, rootTag);
}

/** The element children of an element, by position; text between them does not count. */
juce::Array<const juce::XmlElement*> elementChildren (const juce::XmlElement& parent)
{
    // The readers index programs and channels by position, so text nodes such as indentation are
    // left out; otherwise they would shift each index.
    juce::Array<const juce::XmlElement*> children;

    for (const auto* child : parent.getChildIterator())
        if (! child->isTextElement())
            children.add (child);

    return children;
}

std::unique_ptr<juce::XmlElement> createRoot()
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute ("version", "1.0");
    root->createNewChildElement ("DeviceName")->addTextElement (ProcessorConstants::deviceName);
    return root;
}

// The readers take these attributes by position: deviceProductID is attribute 0 and presetVersion
// is attribute 2 for the preset reader. The attribute the caller sets next, activePreset or
// activeChannel, lands at 3.
std::unique_ptr<juce::XmlElement> createProperties()
{
    auto properties = std::make_unique<juce::XmlElement> (propertiesTag);
    properties->setAttribute ("deviceProductID", ProcessorConstants::productIdentifier);
    properties->setAttribute ("deviceVersion", ProcessorConstants::deviceVersion);
    properties->setAttribute ("presetVersion", ProcessorConstants::presetVersion);
    return properties;
}
} // namespace

//==============================================================================
// Writers.

std::unique_ptr<juce::XmlElement> TonvaleLowgrinderAudioProcessor::writePatchXml (bool presetForm) const
{
    // Held while the program table is read, so a load under the same lock cannot change it
    // halfway; because it is recursive, it does not deadlock when the calling thread already holds
    // it.
    const std::lock_guard<std::recursive_mutex> load (programLoadMutex);

    auto root = createRoot();
    auto properties = createProperties();
    const auto current = currentProgram.load (std::memory_order_relaxed);

    // The preset form holds only the current program's active channel, as bare Value elements
    // under Properties, with no program, channel or view data.
    if (presetForm)
    {
        writeChannelValues (*properties, current, programs.getActiveChannel (current));
        root->addChildElement (properties.release());
        return root;
    }

    properties->setAttribute ("activePreset", current);

    for (int program = 0; program < numPrograms; ++program)
    {
        auto preset = std::make_unique<juce::XmlElement> ("Preset");
        // Order matters here: the whole-state reader takes activeChannel as attribute 1 of Preset,
        // and presetPath as attribute 1 of Channel.
        preset->setAttribute ("preset", program);
        preset->setAttribute ("activeChannel", programs.getActiveChannel (program));

        for (int channel = 0; channel < ProgramTable::numChannels; ++channel)
        {
            auto channelElement = std::make_unique<juce::XmlElement> ("Channel");
            channelElement->setAttribute ("channel", channel);
            channelElement->setAttribute ("presetPath", programs.getPresetPath (program, channel));
            writeChannelValues (*channelElement, program, channel);
            preset->addChildElement (channelElement.release());
        }

        properties->addChildElement (preset.release());
    }

    root->addChildElement (properties.release());

    // The reader finds these two by their id attribute, not by position, so their place after
    // Properties is free.
    auto* view = root->createNewChildElement (SharedConstants::MISCELLANEOUS);
    view->setAttribute (SharedConstants::id, SharedConstants::VIEW);
    view->setAttribute (SharedConstants::value, settingsPanelVisible.load (std::memory_order_relaxed) ? 1 : 0);

    auto* scale = root->createNewChildElement (SharedConstants::MISCELLANEOUS);
    scale->setAttribute (SharedConstants::id, SharedConstants::SCALE);
    scale->setAttribute (SharedConstants::value, (double) uiScale.load (std::memory_order_relaxed));

    return root;
}

std::unique_ptr<juce::XmlElement> TonvaleLowgrinderAudioProcessor::writeCurrentProgramXml() const
{
    const std::lock_guard<std::recursive_mutex> load (programLoadMutex);

    auto root = createRoot();
    auto properties = createProperties();
    const auto current = currentProgram.load (std::memory_order_relaxed);
    properties->setAttribute ("activeChannel", programs.getActiveChannel (current));

    for (int channel = 0; channel < ProgramTable::numChannels; ++channel)
    {
        auto* channelElement = properties->createNewChildElement ("Channel");
        channelElement->setAttribute ("channel", channel);
        channelElement->setAttribute ("presetPath", programs.getPresetPath (current, channel));
        writeChannelValues (*channelElement, current, channel);
    }

    root->addChildElement (properties.release());
    return root;
}

void TonvaleLowgrinderAudioProcessor::writeChannelValues (juce::XmlElement& parent, int program, int channel) const
{
    for (const auto* mirror : parameterMirrors)
        writeValueElement (parent, program, channel, mirror->index, mirror->maxValue, mirror->isInteger);
}

void TonvaleLowgrinderAudioProcessor::writeValueElement (juce::XmlElement& parent, int program, int channel,
                                                         int index, int maxValue, bool isInteger) const
{
    // The codec chooses the kind from maxValue and isInteger alone, so a bare mirror holding just
    // those two is enough.
    ParameterMirror kind;
    kind.maxValue = maxValue;
    kind.isInteger = isInteger;

    auto* element = parent.createNewChildElement ("Value");
    element->setAttribute ("property", getParameterMirrorName (index));
    element->setAttribute ("type", PatchValueCodec::typeName (kind));
    // Examples: the switch at 1 gives "true"; a choice with maxValue 3 at 0.6666664 gives 3 ×
    // 0.6666664 = 1.9999992, written "2"; a float at 0.672 gives "0.67200".
    element->addTextElement (PatchValueCodec::encode (kind, programs.getValue (program, channel, index)));
}

//==============================================================================
// Readers.

namespace
{
/** The mirror named by an element's first attribute (exact, case-sensitive), or nullptr. */
const ParameterMirror* findMirror (const juce::OwnedArray<ParameterMirror>& mirrors, const juce::XmlElement& element)
{
    // The name comes from the first attribute by position, which the writer sets to "property"; an
    // element with no attributes matches nothing.
    if (element.getNumAttributes() == 0)
        return nullptr;

    const auto name = element.getAttributeValue (0);

    for (const auto* mirror : mirrors)
        if (mirror->name == name)
            return mirror;

    return nullptr;
}
} // namespace

void TonvaleLowgrinderAudioProcessor::applyPatchValues (const juce::XmlElement* first)
{
    // Each following sibling is tried in turn. An unknown name or a non-finite value leaves that
    // parameter as it is, and a name given twice ends with its later value.
    for (auto* element = first; element != nullptr; element = element->getNextElement())
        if (const auto* mirror = findMirror (parameterMirrors, *element))
            if (const auto value = PatchValueCodec::decode (*mirror, element->getAllSubText()))
                setParameterNotifyingHost (mirror->index, *value);
}

// Same walk as applyPatchValues, but the values go into one program and channel of the table
// instead of into the live parameters.
void TonvaleLowgrinderAudioProcessor::readPatchValues (const juce::XmlElement* first, int program, int channel)
{
    for (auto* element = first; element != nullptr; element = element->getNextElement())
        if (const auto* mirror = findMirror (parameterMirrors, *element))
            if (const auto value = PatchValueCodec::decode (*mirror, element->getAllSubText()))
                programs.setValue (program, channel, mirror->index, *value);
}

void TonvaleLowgrinderAudioProcessor::findProgramValueByName (const juce::XmlElement* valueElement,
                                                              int& maxValue, float& value) const
{
    // On a null element or an unknown name, maxValue and value keep whatever the caller put in
    // them.
    if (valueElement == nullptr)
        return;

    if (const auto* mirror = findMirror (parameterMirrors, *valueElement))
    {
        maxValue = mirror->maxValue;
        value = getProgramValue (mirror->index);
    }
}

int TonvaleLowgrinderAudioProcessor::loadPatchXml (const juce::XmlElement* xml, bool presetForm)
{
    // A foreign or missing root applies nothing, in either form, and says so.
    if (! isPatchRoot (xml))
        return PatchResult::nothingApplied;

    // Taken only after the root check, so a foreign document never waits for a load in progress.
    const std::lock_guard<std::recursive_mutex> load (programLoadMutex);

    if (! presetForm)
        return loadWholeStateWhileLoading (*xml);

    // Only the first Properties child is read; any later ones are ignored.
    for (const auto* child : xml->getChildIterator())
        if (hasTag (*child, propertiesTag))
            return loadPresetWhileLoading (*child);

    return PatchResult::nothingApplied;
}

int TonvaleLowgrinderAudioProcessor::loadPresetWhileLoading (const juce::XmlElement& properties)
{
    // Attribute 0 is deviceProductID in the writer's order; a preset whose first attribute holds
    // anything else is refused before any value changes.
    if (properties.getAttributeValue (0) != ProcessorConstants::productIdentifier)
        return PatchResult::otherProduct;

    {
        // The inner scope ends the suspension before the wait below.
        const ScopedSuspend suspend (*this);
        modelCommitted.store (false, std::memory_order_release);
        applyPatchValues (properties.getFirstChildElement());
        refreshModelIfPrepared();
    }

    // Left to the blocks when they outrun the clock: the load ends once they have it in place.
    drive.waitForRequestedInitialise();

    // Attribute 2 is presetVersion: "1.0" gives presetApplied, "1.5" gives newerPresetApplied, and
    // text that is no number reads as 0 and counts as not newer.
    const auto version = PatchValueCodec::readNumber (properties.getAttributeValue (2));
    return version > 1.0 ? PatchResult::newerPresetApplied : PatchResult::presetApplied;
}

int TonvaleLowgrinderAudioProcessor::loadWholeStateWhileLoading (const juce::XmlElement& root)
{
    // Program 0, channel 0 stays selected when the stored activePreset and activeChannel match no
    // program and channel read below.
    int selectedProgram = 0;
    int selectedChannel = 0;

    for (const auto* properties : root.getChildIterator())
    {
        if (! hasTag (*properties, propertiesTag))
            continue;

        // Attribute 3 is activePreset in the writer's order; a missing one reads as 0.
        const auto activePreset = PatchValueCodec::readInteger (properties->getAttributeValue (3));
        const auto presets = elementChildren (*properties);

        // Programs and channels are taken by position; anything beyond the table is ignored.
        for (int program = 0; program < juce::jmin (presets.size(), numPrograms); ++program)
        {
            const auto* preset = presets.getUnchecked (program);
            const auto storedChannel = PatchValueCodec::readInteger (preset->getAttributeValue (1));
            programs.setActiveChannel (program, storedChannel);

            const auto channels = elementChildren (*preset);

            for (int channel = 0; channel < juce::jmin (channels.size(), ProgramTable::numChannels); ++channel)
            {
                const auto* channelElement = channels.getUnchecked (channel);
                programs.setPresetPath (program, channel, channelElement->getAttributeValue (1));

                // The selection is recorded only when the stored active channel also exists as a
                // channel element within the table's channels.
                if (program == activePreset && channel == storedChannel)
                {
                    selectedProgram = program;
                    selectedChannel = channel;
                }

                // The values go into the table, not into the live parameters, for every program
                // and channel read.
                readPatchValues (channelElement->getFirstChildElement(), program, channel);
            }
        }
    }

    // A view element without a value attribute hides the panel, since false is the fallback.
    if (const auto* view = root.getChildByAttribute (SharedConstants::id, SharedConstants::VIEW))
        settingsPanelVisible.store (view->getBoolAttribute (SharedConstants::value, false), std::memory_order_relaxed);

    if (const auto* scale = root.getChildByAttribute (SharedConstants::id, SharedConstants::SCALE))
    {
        // A non-finite scale keeps the old one; the editor limits a finite one to its sizes.
        const auto newScale = (float) PatchValueCodec::readNumber (scale->getStringAttribute (SharedConstants::value));

        if (std::isfinite (newScale))
            uiScale.store (newScale, std::memory_order_relaxed);
    }

    // When nothing matched, this also resets program 0's active channel to 0, overriding what was
    // read for it.
    programs.setActiveChannel (selectedProgram, selectedChannel);
    setCurrentProgramWhileLoading (selectedProgram);
    return PatchResult::stateApplied;
}

bool TonvaleLowgrinderAudioProcessor::loadCurrentProgramXml (const juce::XmlElement* xml)
{
    // Returns false only for a foreign or missing root; a patch root without Properties still
    // returns true and reapplies the current program.
    if (! isPatchRoot (xml))
        return false;

    const std::lock_guard<std::recursive_mutex> load (programLoadMutex);
    loadCurrentProgramWhileLoading (*xml);
    return true;
}

void TonvaleLowgrinderAudioProcessor::loadCurrentProgramWhileLoading (const juce::XmlElement& root)
{
    const auto current = currentProgram.load (std::memory_order_relaxed);

    for (const auto* properties : root.getChildIterator())
    {
        if (! hasTag (*properties, propertiesTag))
            continue;

        // Attribute 3 is activeChannel in writeCurrentProgramXml's order, and it is set on the
        // current program only.
        programs.setActiveChannel (current, PatchValueCodec::readInteger (properties->getAttributeValue (3)));
        const auto channels = elementChildren (*properties);

        for (int channel = 0; channel < juce::jmin (channels.size(), ProgramTable::numChannels); ++channel)
        {
            const auto* channelElement = channels.getUnchecked (channel);
            programs.setPresetPath (current, channel, channelElement->getAttributeValue (1));
            readPatchValues (channelElement->getFirstChildElement(), current, channel);
        }
    }

    // Runs even when no Properties element was found.
    setCurrentProgramWhileLoading (current);
}

bool TonvaleLowgrinderAudioProcessor::isPresetModified (const juce::XmlElement* xml) const
{
    // Only preset values are compared: the product ID is not checked, and a parameter the document
    // leaves out never counts as changed.
    if (! isPatchRoot (xml))
        return false;

    for (const auto* properties : xml->getChildIterator())
    {
        if (! hasTag (*properties, propertiesTag))
            continue;

        for (const auto* element : properties->getChildIterator())
        {
            const auto* mirror = findMirror (parameterMirrors, *element);
            if (mirror == nullptr)
                continue;

            auto current = getProgramValue (mirror->index);
            // The switch is snapped to 0 or 1 because a boolean text decodes only to one of those
            // two.
            if (mirror->isBoolean())
                current = current > 0.0f ? 1.0f : 0.0f;

            // Compared as the preset would load: a value it would skip never counts as a change.
            const auto stored = PatchValueCodec::decodeForComparison (*mirror, element->getAllSubText());

            // Example: a choice set to index 2 through decode holds 2 / 3.000001 = 0.6666664,
            // while the stored "2" reads here as 2 / 3 = 0.6666667; they differ by far less than
            // 0.00001, so the value counts as unchanged.
            if (stored && std::abs (current - *stored) >= 0.00001f)
                return true;
        }
    }

    return false;
}

//==============================================================================
// Preset files.

int TonvaleLowgrinderAudioProcessor::loadPresetFile (const juce::File& file)
{
    // A null parse result fails the root check and returns nothingApplied.
    const auto xml = PatchXmlGuard::parseFile (file);
    return loadPatchXml (xml.get(), true);
}

int TonvaleLowgrinderAudioProcessor::loadPresetData (const void* data, size_t size)
{
    const auto xml = PatchXmlGuard::parseText (data, size);
    return loadPatchXml (xml.get(), true);
}

bool TonvaleLowgrinderAudioProcessor::savePresetFile (const juce::File& file) const
{
    // Writes the preset form and reports only whether the file replacement succeeded.
    return Morvex::UserFiles::replaceFileWithText (file, writePatchXml (true)->toString()).ok();
}

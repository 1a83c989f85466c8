/*
 * Tests how the processor writes and reads its patch XML: the whole-state and current-program
 * blocks, preset files, and the value codec that turns each parameter into text and back. Golden
 * fixtures pin the written format byte for byte. Round trips check that a saved state reloads into
 * an identical table, that a second save repeats the first, and that the audio output matches.
 * loadPatchXml is driven through its result codes with preset-form and state-form input, partial,
 * hostile and damaged documents. The state calls are also fed blocks that are not states, which
 * must leave everything unchanged.
 */
#include "PatchValueCodec.h"
#include "PatchXmlGuard.h"
#include "ProcessorTestSupport.h"

using namespace ProcessorTestSupport;

namespace
{
// All parsing goes through the guard, so a test document the guard refuses yields null here.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return PatchXmlGuard::parseText (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Builds the preset layout: the root element with a version, a device name, and then a Properties
// element whose attributes are inserted verbatim around the given values.
juce::String presetText (const juce::String& properties, const juce::String& values)
{
    return "<morvexPatch version=\"1.0\"><DeviceName>Tonvale Lowgrinder</DeviceName><Properties "
           + properties + ">" + values + "</Properties></morvexPatch>";
}

// These are the three attributes a preset of this processor carries; LoaderResultCodes varies
// their case, order and content to reach the other result codes.
const juce::String ourProperties = "deviceProductID=\"" + ProcessorConstants::productIdentifier
                                   + "\" deviceVersion=\"1.0.0\" presetVersion=\"1.0\"";

// Builds a single number-typed Value element, with the name in its property attribute and the text
// as its raw content.
juce::String value (const char* name, const char* text)
{
    return juce::String ("<Value property=\"") + name + "\" type=\"number\">" + text + "</Value>";
}

/** Makes every slot, path, page and setting of a processor differ from the defaults. */
void makeDistinct (TonvaleLowgrinderAudioProcessor& processor)
{
    // The paths mix XML-special characters, multi-byte UTF-8 and backslashes, so every kind of
    // path is exercised through a write and a read.
    const juce::String awkwardPaths[] = {
        "/home/u/Documents/Morvex/Presets/TonvaleLowgrinder/A & B \"quoted\" <odd>",
        juce::CharPointer_UTF8 ("Sub/Caf\xc3\xa9 Cr\xc3\xa8me"),
        "C:\\Users\\u\\Documents\\Morvex\\Presets\\Win",
    };

    for (int program = 0; program < 12; ++program)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            // Appending program * 2 + channel keeps every path distinct; for example, program 2
            // channel 0 takes the third path, (2 + 0) % 3 = 2, followed by 4 and the extension.
            processor.programs.setPresetPath (program, channel,
                                              awkwardPaths[(program + channel) % 3] + juce::String (program * 2 + channel) + ".zorta");

            // Multiples of 1/32 have exactly five decimals, and the choice holds what its index reads
            // back as, so the values survive a save unchanged.
            for (int index = 1; index < 8; ++index)
                processor.programs.setValue (program, channel, index,
                                             (float) (((program * 2 + channel) * 9 + index) % 33) / 32.0f);

            // Index 0 is the boolean, so it is given exactly 1 or 0, alternating with program +
            // channel.
            processor.programs.setValue (program, channel, 0, (program + channel) % 2 == 0 ? 1.0f : 0.0f);
            // Index 8 is the choice: an integer from 0 to 3 divided by 3.000001. For example,
            // program 5 channel 0 gives 1 / 3.000001, the same form the integer kind decodes to in
            // ValueTextsOfEachKind.
            processor.programs.setValue (program, channel, 8, (float) (((program + channel) % 4) / 3.000001));
        }

        // Programs 0, 3, 6 and 9 make channel 1 active; StateRoundTripIsAFixedPoint checks program
        // 6.
        processor.programs.setActiveChannel (program, program % 3 == 0 ? 1 : 0);
    }

    // The view flag, an uneven scale and current program 7 are saved as well, and the round trip
    // checks each of them after the reload.
    processor.settingsPanelVisible = true;
    processor.uiScale = 919.0f / 650.0f;
    processor.setCurrentProgram (7);
}

// Returns the whole-state block exactly as a host would receive it, so tests can compare blocks
// byte for byte.
juce::MemoryBlock stateOf (TonvaleLowgrinderAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace

//==============================================================================
// The format, byte for byte.

TEST (PatchXml, DefaultWholeStateMatchesTheGoldenFixture)
{
    auto processor = makeProcessor();
    const auto state = stateOf (*processor);
    const auto expected = fixtureData ("state-default.xml");

    // The framework's binary block: magic, length of the text, the single-line text, a NUL.
    ASSERT_EQ (state.getSize(), expected.getSize() + 9);
    // The header is read as little-endian words: the magic value at offset 0, the text length at
    // offset 4, and the text from offset 8. The nine extra bytes are this eight-byte header plus
    // the trailing NUL.
    const auto* bytes = static_cast<const char*> (state.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) expected.getSize());
    EXPECT_EQ (juce::String::fromUTF8 (bytes + 8, (int) expected.getSize()), expected.toString());
    EXPECT_EQ (bytes[state.getSize() - 1], 0);
}

TEST (PatchXml, CurrentProgramStateMatchesTheGoldenFixture)
{
    auto processor = makeProcessor();
    juce::MemoryBlock state;
    processor->getCurrentProgramStateInformation (state);
    const auto expected = fixtureData ("current-program-default.xml");
    // The layout is the same as the whole state, so only the text after the eight-byte header is
    // compared with the fixture.
    ASSERT_EQ (state.getSize(), expected.getSize() + 9);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) expected.getSize()),
               expected.toString());
}

TEST (PatchXml, PresetFilesMatchTheGoldenFixtures)
{
    auto processor = makeProcessor();
    const auto file = juce::File::createTempFile (".zorta");

    // The default processor's preset must match its fixture before any edits are made.
    ASSERT_TRUE (processor->savePresetFile (file));
    EXPECT_EQ (file.loadFileAsString(), fixtureText ("preset-default.zorta"));

    // Halves of the fifth decimal round away from zero; the choice writes its index.
    *processor->onBypass = false;
    // 0.015625 and 0.078125 are exact halves at the fifth decimal, so they are written as 0.01563
    // and 0.07813.
    processor->setParameterNotifyingHost (1, 0.015625f);
    processor->setParameterNotifyingHost (2, 0.078125f);
    processor->setParameterNotifyingHost (3, 1.0f / 3.0f);
    // Writing straight into the program table keeps a value finer than the parameter's grid, so
    // the fixture holds 0.999994 written as 0.99999.
    processor->programs.setActiveValue (0, 4, 0.999994f);   // below the parameter's own grid
    processor->setParameterNotifyingHost (5, 0.00001f);
    *processor->level = 0.0f;
    *processor->oversampling = 3;

    ASSERT_TRUE (processor->savePresetFile (file));
    EXPECT_EQ (file.loadFileAsString(), fixtureText ("preset-edited.zorta"));
    file.deleteFile();
}

TEST (PatchXml, FiveDecimalsRoundHalvesAwayFromZero)
{
    struct Case { float v; const char* text; };
    // NaN is written as zero, and a tiny negative value becomes 0.00000 with no minus sign, while
    // -0.25 keeps its sign.
    const Case cases[] = {
        { 0.0f, "0.00000" }, { 1.0f, "1.00000" }, { 0.07f, "0.07000" }, { 0.672f, "0.67200" },
        { 1.0f / 3.0f, "0.33333" }, { 2.0f / 3.0f, "0.66667" },
        { 0.015625f, "0.01563" }, { 0.078125f, "0.07813" }, { 0.984375f, "0.98438" },   // exact halves
        { 0.0000051f, "0.00001" }, { 0.000005f, "0.00000" }, { 0.999994f, "0.99999" },
        { -0.000001f, "0.00000" }, { -0.25f, "-0.25000" }, { -0.015625f, "-0.01563" },
        { std::numeric_limits<float>::quiet_NaN(), "0.00000" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PatchValueCodec::formatFiveDecimals (c.v), c.text) << c.v;
}

TEST (PatchXml, ValueTextsOfEachKind)
{
    ParameterMirror boolean { 0, "onBypass", 0, false, 1.0f };
    ParameterMirror number { 2, "gain", 1, false, 0.672f };
    ParameterMirror integer { 8, "oversampling", 3, true, 0.0f };

    struct Case { const ParameterMirror* mirror; const char* text; std::optional<float> decoded; };
    // Booleans read as 1 only for the exact word true after trimming whitespace. Numbers are
    // clamped to 0..1, and unreadable text reads as 0. NaN and infinities decode to nullopt, so
    // the caller can skip them. An integer reads as its value over 3.000001, and 9 is clamped to
    // 1.
    const Case cases[] = {
        { &boolean, "true", 1.0f }, { &boolean, "  true\n", 1.0f }, { &boolean, "TRUE", 0.0f },
        { &boolean, "1", 0.0f }, { &boolean, "false", 0.0f },
        { &number, "0.67200", 0.672f }, { &number, "abc", 0.0f }, { &number, "", 0.0f },
        { &number, "0.5abc", 0.5f }, { &number, "-3", 0.0f }, { &number, "7", 1.0f },
        { &number, "nan", std::nullopt }, { &number, "inf", std::nullopt }, { &number, "1e400", std::nullopt },
        { &integer, "2", (float) (2 / 3.000001) }, { &integer, "3", (float) (3 / 3.000001) },
        { &integer, "9", 1.0f }, { &integer, "-1", 0.0f }, { &integer, "-inf", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PatchValueCodec::decode (*c.mirror, c.text), c.decoded) << c.mirror->name << " '" << c.text << "'";

    // Writing: "true" above 0; the integer of maxValue x v, halves to even.
    EXPECT_EQ (PatchValueCodec::encode (boolean, 0.0f), "false");
    EXPECT_EQ (PatchValueCodec::encode (boolean, 0.2f), "true");
    EXPECT_EQ (PatchValueCodec::encode (integer, 0.5f), "2");     // 1.5 -> 2
    EXPECT_EQ (PatchValueCodec::encode (integer, 0.8333334f), "2"); // 2.5 -> 2
    // 3 / 3.000001 times 3 is just under 3 and rounds to 3, so the top index survives a round
    // trip.
    EXPECT_EQ (PatchValueCodec::encode (integer, (float) (3 / 3.000001)), "3");
}

TEST (PatchXml, NumbersAreReadWithoutOverflow)
{
    const auto inf = std::numeric_limits<double>::infinity();
    struct NumberCase { const char* text; double value; };
    // readNumber reads a leading decimal number after whitespace and ignores the rest: 0x10 stops
    // at 0, 1,5 stops at 1, and --1 reads nothing, giving 0. Exponents out of range give an
    // infinity or zero, and inf is read as a word.
    const NumberCase numbers[] = {
        { "0.67200", 0.672 }, { "  0.5abc", 0.5 }, { "abc", 0.0 }, { "", 0.0 }, { "0x10", 0.0 }, { "1,5", 1.0 },
        { "-3", -3.0 }, { "+2.5", 2.5 }, { ".25", 0.25 }, { "1e3", 1000.0 }, { "1.1", 1.1 }, { "--1", 0.0 },
        { "1e400", inf }, { "-1e400", -inf }, { "1e4088888888880", inf }, { "1e-4088888888880", 0.0 },
        { "inf", inf }, { "\t7e0x", 7.0 },
    };
    for (const auto& c : numbers)
        EXPECT_EQ (PatchValueCodec::readNumber (c.text), c.value) << c.text;
    EXPECT_TRUE (std::isnan (PatchValueCodec::readNumber ("nan")));

    struct IntegerCase { const char* text; int value; };
    // readInteger reads only the leading digits, so 2.5e-1 gives 2 and 1e400 gives 1. Values
    // beyond int clamp to its limits rather than wrapping.
    const IntegerCase integers[] = {
        { "1", 1 }, { " 12x", 12 }, { "-1", -1 }, { "+7", 7 }, { "", 0 }, { "x1", 0 }, { "2.5e-1", 2 },
        { "1e400", 1 }, { "4294967297", std::numeric_limits<int>::max() },   // never wraps around to 1
        { "-99999999999999999999", std::numeric_limits<int>::min() },
    };
    for (const auto& c : integers)
        EXPECT_EQ (PatchValueCodec::readInteger (c.text), c.value) << c.text;
}

//==============================================================================
// Round trips.

TEST (PatchXml, StateRoundTripIsAFixedPoint)
{
    auto original = makeProcessor();
    // Both processors are prepared at the same rate and block size, so their output can be
    // compared sample for sample at the end.
    original->prepareToPlay (48000.0, 512);
    makeDistinct (*original);
    const auto first = stateOf (*original);

    auto restored = makeProcessor();
    restored->prepareToPlay (48000.0, 512);
    // The block is fed back as a host would feed it; each setting makeDistinct changed is then
    // checked on its own.
    restored->setStateInformation (first.getData(), (int) first.getSize());

    EXPECT_EQ (restored->getCurrentProgram(), 7);
    EXPECT_TRUE (restored->settingsPanelVisible);
    EXPECT_EQ (restored->uiScale.load(), 919.0f / 650.0f);
    EXPECT_EQ (restored->programs.getPresetPath (0, 0), original->programs.getPresetPath (0, 0));
    EXPECT_EQ (restored->programs.getPresetPath (1, 0), original->programs.getPresetPath (1, 0));
    EXPECT_EQ (restored->programs.getActiveChannel (6), 1);
    // The name is program 2's channel 0 path with the extension dropped: the Win folder path ends
    // in Win, followed by 4.
    EXPECT_EQ (restored->getProgramName (2), "Win4");

    for (int index = 0; index < 9; ++index)
        EXPECT_EQ (restored->getParameterByIndex (index)->getValue(), original->getParameterByIndex (index)->getValue())
            << index;

    // Saved values sit on the five-decimal grid: a second save is byte for byte the first.
    const auto second = stateOf (*restored);
    EXPECT_TRUE (second == first);

    // A third processor, loaded from the second block without prepareToPlay, must hold the same
    // table and write the first block again.
    auto third = makeProcessor();
    third->setStateInformation (second.getData(), (int) second.getSize());
    expectSameTable (*restored, *third);
    EXPECT_TRUE (stateOf (*third) == first);

    // Same state, same input: same output.
    juce::AudioBuffer<float> a (2, 512), b (2, 512);
    // A fixed seed makes the input repeatable, and b is an exact copy of a, so any difference in
    // output comes from the two processors.
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            a.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    b.makeCopyOf (a);
    juce::MidiBuffer midi;
    // third is prepared only now, just before processing, with the same settings restored was
    // given.
    third->prepareToPlay (48000.0, 512);
    restored->processBlock (a, midi);
    third->processBlock (b, midi);
    // ASSERT_EQ stops at the first mismatch instead of reporting up to 1024 of them.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i));
}

TEST (PatchXml, CurrentProgramRoundTripTouchesOnlyTheCurrentProgram)
{
    auto original = makeProcessor();
    makeDistinct (*original);
    juce::MemoryBlock state;
    // Only the current program, 7 after makeDistinct, goes into this block.
    original->getCurrentProgramStateInformation (state);

    auto restored = makeProcessor();
    // The target is switched to program 7 first, because the block is applied to whichever program
    // is current.
    restored->setCurrentProgram (7);
    restored->setCurrentProgramStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (restored->programs.getActiveChannel (7), original->programs.getActiveChannel (7));
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ (restored->programs.getPresetPath (7, channel), original->programs.getPresetPath (7, channel));
        for (int index = 0; index < 9; ++index)
            EXPECT_EQ (restored->programs.getValue (7, channel, index), original->programs.getValue (7, channel, index));
    }

    for (int index = 0; index < 9; ++index)
        EXPECT_EQ (restored->getParameterByIndex (index)->getValue(), original->getParameterByIndex (index)->getValue());

    // Every other program must still equal a fresh processor's channel 0 values.
    auto fresh = makeProcessor();
    for (int program = 0; program < 12; ++program)
    {
        if (program == 7)
            continue;

        for (int index = 0; index < 9; ++index)
            EXPECT_EQ (restored->programs.getValue (program, 0, index), fresh->programs.getValue (program, 0, index));
    }

    // A null element and a foreign root are both refused.
    EXPECT_FALSE (restored->loadCurrentProgramXml (nullptr));
    EXPECT_FALSE (restored->loadCurrentProgramXml (parse ("<other/>").get()));
}

TEST (PatchXml, PresetContentAndReadBack)
{
    auto processor = makeProcessor();
    *processor->oversampling = 2;
    // The preset form carries three Properties attributes and nine Value children in parameter
    // order, with no MISCELLANEOUS settings.
    const auto preset = processor->writePatchXml (true);
    const auto* properties = preset->getChildByName ("Properties");
    ASSERT_NE (properties, nullptr);
    EXPECT_EQ (properties->getNumAttributes(), 3);
    EXPECT_EQ (properties->getNumChildElements(), 9);
    EXPECT_EQ (preset->getChildByName ("MISCELLANEOUS"), nullptr);
    // Child 2 is gain at its default in five decimals, child 0 is the boolean, and child 8 is the
    // choice written as index 2.
    EXPECT_EQ (properties->getChildElement (2)->getAllSubText(), "0.67200");
    EXPECT_EQ (properties->getChildElement (0)->getAllSubText(), "true");
    EXPECT_EQ (properties->getChildElement (8)->getAllSubText(), "2");

    auto other = makeProcessor();
    EXPECT_EQ (other->loadPatchXml (preset.get(), true), PatchResult::presetApplied);
    EXPECT_EQ (other->oversampling->getIndex(), 2);
    // A processor that has just loaded the preset matches it, so it does not read as modified.
    EXPECT_FALSE (other->isPresetModified (preset.get()));
}

//==============================================================================
// Loader results.

TEST (PatchXml, LoaderResultCodes)
{
    const auto gain = value ("gain", "0.25000");
    struct Case { juce::String text; bool presetForm; int code; bool applied; };
    // Root and element names match without regard to case, but the product identifier must match
    // exactly and come first among the Properties attributes. A missing presetVersion reads as
    // current and 1.1 as newer. Preset text loaded in state form is accepted, but it sets no gain.
    const Case cases[] = {
        { "<foo/>", true, PatchResult::nothingApplied, false },
        { "<foo/>", false, PatchResult::nothingApplied, false },   // never "done" for a foreign root
        { "<morvexPatch><DeviceName/></morvexPatch>", true, PatchResult::nothingApplied, false },
        { "<MORVEXPATCH><properties " + ourProperties + ">" + gain + "</properties></MORVEXPATCH>", true,
          PatchResult::presetApplied, true },
        { presetText (ourProperties, gain), true, PatchResult::presetApplied, true },
        { presetText (ourProperties.toUpperCase(), gain), true, PatchResult::otherProduct, false },
        { presetText ("deviceProductID=\"" + ProcessorConstants::productIdentifier.toUpperCase() + "\"", gain), true,
          PatchResult::otherProduct, false },
        { presetText ("deviceVersion=\"1.0.0\" deviceProductID=\"" + ProcessorConstants::productIdentifier + "\"", gain),
          true, PatchResult::otherProduct, false },
        { presetText ("", gain), true, PatchResult::otherProduct, false },
        { presetText ("deviceProductID=\"" + ProcessorConstants::productIdentifier
                          + "\" deviceVersion=\"1.0.0\" presetVersion=\"1.1\"", gain),
          true, PatchResult::newerPresetApplied, true },
        { presetText ("deviceProductID=\"" + ProcessorConstants::productIdentifier + "\" deviceVersion=\"1.0.0\"", gain),
          true, PatchResult::presetApplied, true },
        { presetText (ourProperties, gain), false, PatchResult::stateApplied, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto processor = makeProcessor();
        const auto xml = parse (c.text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (processor->loadPatchXml (xml.get(), c.presetForm), c.code);
        // Every case starts from a fresh processor, so 0.672 shows the gain was left at its
        // default.
        EXPECT_EQ (processor->gain->get(), c.applied ? 0.25f : 0.672f);
    }

    auto processor = makeProcessor();
    // A null element gives nothingApplied in either form.
    EXPECT_EQ (processor->loadPatchXml (nullptr, true), PatchResult::nothingApplied);
    EXPECT_EQ (processor->loadPatchXml (nullptr, false), PatchResult::nothingApplied);
}

TEST (PatchXml, PresetLoadRunsTheRoadAndCommitsThePreparedModel)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 256);
    processor->programs.setActiveChannel (0, 1);
    // This is the drive's initialise count before the load; a preset load must raise it by exactly
    // one.
    const auto initialisations = processor->drive.getInitialiseCount();

    const auto xml = parse (presetText (ourProperties, value ("gain", "0.12345") + value ("oversampling", "1")));
    EXPECT_EQ (processor->loadPatchXml (xml.get(), true), PatchResult::presetApplied);

    EXPECT_FLOAT_EQ (processor->gain->get(), 0.12345f);
    EXPECT_EQ (processor->oversampling->getIndex(), 1);
    // Channel 1 was made active above, so the load writes into channel 1, and channel 0 keeps the
    // default gain.
    EXPECT_FLOAT_EQ (processor->programs.getValue (0, 1, 2), 0.12345f);   // into the live channel
    EXPECT_EQ (processor->programs.getValue (0, 0, 2), 0.672f);
    EXPECT_FLOAT_EQ (processor->drive.getParameter (2), 0.12345f);
    // After the load the prepared model is committed, and processing is not left suspended.
    EXPECT_TRUE (processor->isModelCommitted());
    EXPECT_EQ (processor->drive.getInitialiseCount(), initialisations + 1);
    EXPECT_FALSE (processor->isSuspended());
}

TEST (PatchXml, PartialPresetsAndMissingElements)
{
    auto processor = makeProcessor();
    *processor->presence = 0.3f;

    // No "presence": presence stays. A non-number gain sets 0. Unknown names and case variants are skipped.
    const auto xml = parse (presetText (ourProperties, value ("gain", "loud") + value ("GAIN", "0.9")
                                                           + value ("unknown", "0.5") + "<Other property=\"low\">0.25</Other>"));
    EXPECT_EQ (processor->loadPatchXml (xml.get(), true), PatchResult::presetApplied);
    // presence keeps the value set before the load, because the document never names it.
    EXPECT_FLOAT_EQ (processor->presence->get(), 0.3f);
    EXPECT_EQ (processor->gain->get(), 0.0f);
    EXPECT_EQ (processor->low->get(), 0.25f);   // any tag: the first attribute names the parameter
}

TEST (PatchXml, WholeStateWithFewerProgramsLeavesTheRest)
{
    auto source = makeProcessor();
    makeDistinct (*source);
    auto xml = source->writePatchXml (false);
    auto* properties = xml->getChildByName ("Properties");
    // Keeping the first five Preset children leaves programs 0 to 4 in the document, and
    // activePreset is then pointed at 2.
    while (properties->getNumChildElements() > 5)
        properties->removeChildElement (properties->getChildElement (5), true);
    properties->setAttribute ("activePreset", 2);

    auto target = makeProcessor();
    EXPECT_EQ (target->loadPatchXml (xml.get(), false), PatchResult::stateApplied);

    auto fresh = makeProcessor();
    // Programs 0 to 4 take the source's values, and the rest keep a fresh processor's.
    for (int program = 0; program < 12; ++program)
        for (int index = 0; index < 9; ++index)
            EXPECT_EQ (target->programs.getValue (program, 1, index),
                       (program < 5 ? *source : *fresh).programs.getValue (program, 1, index))
                << program;
    EXPECT_EQ (target->getCurrentProgram(), 2);
}

TEST (PatchXml, SelectionFallsBackWhenTheActiveChannelIsMissing)
{
    // activePreset 1 names a program on page B, but that program has only one channel.
    const auto text = juce::String ("<morvexPatch><Properties a=\"\" b=\"\" c=\"\" activePreset=\"1\">")
                      + "<Preset preset=\"0\" activeChannel=\"1\"><Channel channel=\"0\" presetPath=\"p0\"/>"
                        "<Channel channel=\"1\" presetPath=\"p0b\"/></Preset>"
                        "<Preset preset=\"1\" activeChannel=\"1\"><Channel channel=\"0\" presetPath=\"Only.zorta\">"
                      + value ("gain", "0.11111") + "</Channel></Preset></Properties></morvexPatch>";

    auto processor = makeProcessor();
    // Program 4 is selected beforehand, so the check below shows that the load replaced the
    // selection.
    processor->setCurrentProgram (4);
    EXPECT_EQ (processor->loadPatchXml (parse (text).get(), false), PatchResult::stateApplied);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->programs.getActiveChannel (0), 0);
    EXPECT_EQ (processor->programs.getActiveChannel (1), 1);
    EXPECT_EQ (processor->programs.getPresetPath (0, 1), "p0b");
    // The gain inside program 1's only channel lands in channel 0.
    EXPECT_FLOAT_EQ (processor->programs.getValue (1, 0, 2), 0.11111f);
}

TEST (PatchXml, ViewAndScaleSettings)
{
    struct Case { juce::String misc; bool visible; float scale; };
    // VIEW turns on for 1, true and yes, and turns off for 0 or no value. SCALE is taken whenever
    // it is finite as a float, with no range check, and an empty value reads as 0. The tag is
    // ignored, but id is case-sensitive.
    const Case cases[] = {
        { "<MISCELLANEOUS id=\"VIEW\" value=\"1\"/><MISCELLANEOUS id=\"SCALE\" value=\"1.5\"/>", true, 1.5f },
        { "<MISCELLANEOUS id=\"VIEW\" value=\"true\"/>", true, 0.75f },   // no SCALE: the old one stays
        { "<MISCELLANEOUS id=\"VIEW\" value=\"yes\"/>", true, 0.75f },
        { "<MISCELLANEOUS id=\"VIEW\" value=\"0\"/><MISCELLANEOUS id=\"SCALE\"/>", false, 0.0f },
        { "<MISCELLANEOUS id=\"VIEW\"/>", false, 0.75f },
        { "<MISCELLANEOUS id=\"SCALE\" value=\"nan\"/>", true, 0.75f },
        { "<MISCELLANEOUS id=\"SCALE\" value=\"inf\"/>", true, 0.75f },
        { "<MISCELLANEOUS id=\"SCALE\" value=\"1e400\"/>", true, 0.75f },
        { "<MISCELLANEOUS id=\"SCALE\" value=\"1e300\"/>", true, 0.75f },   // not finite as a float
        { "<MISCELLANEOUS id=\"SCALE\" value=\"-3\"/>", true, -3.0f },
        { "<MISCELLANEOUS id=\"SCALE\" value=\"1e30\"/>", true, 1.0e30f },
        { "<Anything id=\"SCALE\" value=\"2\"/>", true, 2.0f },
        { "<MISCELLANEOUS id=\"scale\" value=\"2\"/>", true, 0.75f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.misc);
        auto processor = makeProcessor();
        processor->settingsPanelVisible = true;
        // Both settings are primed, so a case that leaves them alone shows true and 0.75.
        processor->uiScale = 0.75f;
        EXPECT_EQ (processor->loadPatchXml (parse ("<morvexPatch>" + c.misc + "</morvexPatch>").get(), false),
                   PatchResult::stateApplied);
        EXPECT_EQ (processor->settingsPanelVisible.load(), c.visible);
        EXPECT_EQ (processor->uiScale.load(), c.scale);
    }
}

TEST (PatchXml, PresetModifiedCheck)
{
    auto processor = makeProcessor();
    *processor->oversampling = 2;
    const auto preset = processor->writePatchXml (true);
    EXPECT_FALSE (processor->isPresetModified (preset.get()));
    EXPECT_FALSE (processor->isPresetModified (nullptr));
    // A state-form document does not count as a modified preset.
    EXPECT_FALSE (processor->isPresetModified (processor->writePatchXml (false).get()));

    struct Case { int index; float delta; bool modified; };
    // The gain cases place the threshold for a change between 0.000009 and 0.000011; index 8, left
    // unchanged, stays unmodified.
    const Case cases[] = {
        { 2, 0.000011f, true }, { 2, -0.00002f, true }, { 2, 0.000009f, false }, { 6, 0.1f, true }, { 8, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        auto copy = makeProcessor();
        copy->loadPatchXml (preset.get(), true);
        ASSERT_FALSE (copy->isPresetModified (preset.get()));
        copy->programs.setActiveValue (0, c.index, copy->getProgramValue (c.index) + c.delta);
        EXPECT_EQ (copy->isPresetModified (preset.get()), c.modified) << c.index << " " << c.delta;
    }

    *processor->onBypass = false;
    // Turning the boolean off, away from the preset's true, counts as a change.
    EXPECT_TRUE (processor->isPresetModified (preset.get()));

    // A preset whose values a load would clamp or skip is not "modified" once it is loaded.
    const auto odd = parse (presetText (ourProperties, value ("gain", "7") + value ("level", "nan")));
    auto loaded = makeProcessor();
    loaded->loadPatchXml (odd.get(), true);
    // gain 7 loads clamped to 1 and the nan level is skipped; the comparison applies the same
    // rules, so nothing reads as modified.
    EXPECT_FALSE (loaded->isPresetModified (odd.get()));
}

TEST (PatchXml, FindProgramValueByName)
{
    auto processor = makeProcessor();
    const auto xml = parse (presetText (ourProperties, value ("oversampling", "0") + value ("nothing", "0")));
    const auto* known = xml->getChildByName ("Properties")->getChildElement (0);
    const auto* unknown = xml->getChildByName ("Properties")->getChildElement (1);

    // Sentinel values show that an unknown name leaves both outputs untouched.
    int maxValue = -7;
    float current = -7.0f;
    processor->findProgramValueByName (unknown, maxValue, current);
    EXPECT_EQ (maxValue, -7);
    EXPECT_EQ (current, -7.0f);

    *processor->oversampling = 3;
    processor->findProgramValueByName (known, maxValue, current);
    // With oversampling at 3, maxValue comes back as 3 and current as the normalized value 1.
    EXPECT_EQ (maxValue, 3);
    EXPECT_EQ (current, 1.0f);
}

//==============================================================================
// Hostile and damaged input.

TEST (PatchXml, HostileStatesStayInsideTheTable)
{
    juce::String manyPresets, manyChannels;
    // Fourteen programs are two more than the twelve the table holds, and activePreset 13 points
    // beyond them.
    for (int i = 0; i < 14; ++i)
        manyPresets << "<Preset preset=\"" << i << "\" activeChannel=\"1\"><Channel channel=\"0\" presetPath=\"x" << i
                    << "\">" << value ("gain", "0.5") << "</Channel></Preset>";
    // Four channels is twice the two per program, and the cases pair them with the out-of-range
    // activeChannel values 7 and -1.
    for (int j = 0; j < 4; ++j)
        manyChannels << "<Channel channel=\"" << j << "\" presetPath=\"c" << j << "\">" << value ("low", "0.25") << "</Channel>";

    // Cases also include an activePreset beyond int, text before a Preset, a second empty
    // Properties, and Values placed directly under Properties with no Preset.
    const juce::String cases[] = {
        "<morvexPatch><Properties a=\"\" b=\"\" c=\"\" activePreset=\"13\">" + manyPresets + "</Properties></morvexPatch>",
        "<morvexPatch><Properties a=\"\" b=\"\" c=\"\" activePreset=\"0\"><Preset p=\"0\" activeChannel=\"7\">" + manyChannels
            + "</Preset></Properties></morvexPatch>",
        "<morvexPatch><Properties a=\"\" b=\"\" c=\"\" activePreset=\"-1\"><Preset p=\"0\" activeChannel=\"-1\">" + manyChannels
            + "</Preset></Properties><Properties/></morvexPatch>",
        "<morvexPatch><Properties a=\"\" b=\"\" c=\"\" activePreset=\"99999999999\">text before<Preset p=\"0\" activeChannel=\"1\">"
            "<Channel c=\"0\" presetPath=\"t\">" + value ("gain", "nan") + value ("low", "-5") + value ("high", "1e400")
            + value ("level", "inf") + value ("dryWet", "7") + value ("oversampling", "12") + "</Channel></Preset></Properties></morvexPatch>",
        "<morvexPatch><Properties>" + value ("gain", "0.5") + "</Properties></morvexPatch>",
    };

    for (const auto& text : cases)
    {
        SCOPED_TRACE (text.substring (0, 200));
        auto processor = makeProcessor();
        processor->prepareToPlay (48000.0, 128);
        const auto xml = parse (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (processor->loadPatchXml (xml.get(), false), PatchResult::stateApplied);

        EXPECT_GE (processor->getCurrentProgram(), 0);
        EXPECT_LT (processor->getCurrentProgram(), 12);
        // Beyond the table check, every parameter must be finite within 0..1, and every drive
        // parameter must be finite.
        expectWholeTable (*processor);
        for (int index = 0; index < 9; ++index)
        {
            const auto v = processor->getParameterByIndex (index)->getValue();
            EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << index;
            EXPECT_TRUE (std::isfinite (processor->drive.getParameter (index)));
        }
    }
}

TEST (PatchXml, DamagedValuesAreClampedOrSkipped)
{
    auto processor = makeProcessor();
    const auto text = juce::String ("<morvexPatch><Properties a=\"\" b=\"\" c=\"\" activePreset=\"0\"><Preset p=\"0\" activeChannel=\"0\">"
                                    "<Channel c=\"0\" presetPath=\"t\">")
                      + value ("gain", "nan") + value ("low", "-5") + value ("high", "1e400") + value ("level", "inf")
                      + value ("dryWet", "7") + value ("oversampling", "12") + value ("inputVol", "0.25")
                      + "<Value property=\"onBypass\" type=\"boolean\">yes</Value></Channel></Preset></Properties></morvexPatch>";
    EXPECT_EQ (processor->loadPatchXml (parse (text).get(), false), PatchResult::stateApplied);

    EXPECT_EQ (processor->gain->get(), 0.672f);    // skipped
    EXPECT_EQ (processor->low->get(), 0.0f);       // clamped
    EXPECT_EQ (processor->high->get(), 0.917f);    // skipped
    EXPECT_EQ (processor->level->get(), 0.487f);   // skipped
    EXPECT_EQ (processor->dryWet->get(), 1.0f);    // clamped
    // oversampling 12 clamps to the top index, 3.
    EXPECT_EQ (processor->oversampling->getIndex(), 3);
    // The single well-formed number is applied despite the damaged values around it.
    EXPECT_EQ (processor->inputVol->get(), 0.25f);
    EXPECT_FALSE (processor->onBypass->get());     // only "true" is on
}

TEST (PatchXml, StateCallsRefuseDataThatIsNotAState)
{
    auto processor = makeProcessor();
    makeDistinct (*processor);
    const auto before = stateOf (*processor);

    const auto validText = fixtureData ("state-default.xml");
    juce::MemoryBlock truncated;
    {
        juce::MemoryOutputStream out (truncated, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) validText.getSize());
        // The header announces the full length, but only half the text follows it.
        out.write (validText.getData(), validText.getSize() / 2);
    }
    juce::MemoryBlock zeroLength;
    {
        juce::MemoryOutputStream out (zeroLength, false);
        out.writeInt (0x21324356);
        out.writeInt (0);
        // A zero length is followed by text anyway.
        out.write (validText.getData(), 100);
    }
    juce::MemoryBlock hugeLength;
    {
        juce::MemoryOutputStream out (hugeLength, false);
        out.writeInt (0x21324356);
        // The header carries a length of -1, followed by a fragment of text.
        out.writeInt (-1);
        out.writeString ("<morvexPatch><Properties");
    }
    juce::MemoryBlock wrongMagic (before);
    // Only the first magic byte is changed; the rest is a valid state.
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock random (777);
    juce::Random generator (3);
    generator.fillBitsRandomly (random.getData(), random.getSize());

    // Each block goes to both state calls, and none of them may change the written state or move
    // the current program away from 7.
    const juce::MemoryBlock blocks[] = { {}, juce::MemoryBlock (8, true), truncated, zeroLength, hugeLength, wrongMagic, random };

    for (const auto& block : blocks)
    {
        processor->setStateInformation (block.getData(), (int) block.getSize());
        processor->setCurrentProgramStateInformation (block.getData(), (int) block.getSize());
        EXPECT_TRUE (stateOf (*processor) == before);
        EXPECT_EQ (processor->getCurrentProgram(), 7);
    }
    // A null pointer with zero size is refused too.
    processor->setStateInformation (nullptr, 0);
    EXPECT_TRUE (stateOf (*processor) == before);
}

TEST (PatchXml, PresetFilesThroughTheProcessor)
{
    auto processor = makeProcessor();
    const auto file = juce::File::createTempFile (".zorta");

    EXPECT_EQ (processor->loadPresetFile (file), PatchResult::nothingApplied);   // does not exist
    file.replaceWithText (fixtureText ("preset-edited.zorta"));
    EXPECT_EQ (processor->loadPresetFile (file), PatchResult::presetApplied);
    EXPECT_FALSE (processor->onBypass->get());
    EXPECT_FLOAT_EQ (processor->inputVol->get(), 0.01563f);
    EXPECT_EQ (processor->oversampling->getIndex(), 3);
    // The file just loaded matches the processor, so it reads as unmodified.
    EXPECT_FALSE (processor->isPresetModified (PatchXmlGuard::parseFile (file).get()));

    // Larger than any preset can be: refused before it is read.
    file.replaceWithText (fixtureText ("preset-default.zorta") + juce::String::repeatedString (" ", 1 << 20));
    // The file is refused without touching the parameters, so onBypass stays as the edited preset
    // left it.
    EXPECT_EQ (processor->loadPresetFile (file), PatchResult::nothingApplied);
    EXPECT_FALSE (processor->onBypass->get());
    file.deleteFile();

    const auto text = fixtureText ("preset-default.zorta");
    // loadPresetData takes the same bytes a file holds, together with their UTF-8 byte count.
    EXPECT_EQ (processor->loadPresetData (text.toRawUTF8(), text.getNumBytesAsUTF8()), PatchResult::presetApplied);
    EXPECT_TRUE (processor->onBypass->get());
}

/*
 * Checks the processor's program table: twelve programs, each with two channels (pages A and B) of
 * nine parameter values and a preset path, plus an active channel per program. fillChannel gives a
 * channel distinct values. The tests then change program or page, and expectParametersEqualChannel
 * checks that both the host parameters and the model now hold that channel. Whether prepareToPlay
 * has run decides if a change also commits and reinitialises the model, seen through
 * isModelCommitted and the model's initialise count. Names from preset paths, channel copies and
 * out-of-range indices are covered too.
 */
#include "ProcessorTestSupport.h"

using namespace ProcessorTestSupport;

namespace
{
// The nine values every slot and parameter holds on construction, by parameter index 0 to 8.
const float defaults[9] = { 1.0f, 0.5f, 0.672f, 0.389f, 0.917f, 0.07f, 0.487f, 1.0f, 0.0f };

/** Gives program p, channel c the values base + 0.01 * index (the switch off, oversampling "4 x"). */
void fillChannel (TonvaleLowgrinderAudioProcessor& processor, int program, int channel, float base)
{
    // With base 0.5, indices 1 to 7 get 0.51 to 0.57, so each index in each filled channel is
    // distinct.
    for (int index = 1; index < 8; ++index)
        processor.programs.setValue (program, channel, index, base + 0.01f * (float) index);

    processor.programs.setValue (program, channel, 0, 0.0f);
    // The normalised 2/3 reads back as oversampling index 2 once a program change loads this
    // channel.
    processor.programs.setValue (program, channel, 8, 2.0f / 3.0f);
}

void expectParametersEqualChannel (TonvaleLowgrinderAudioProcessor& processor, int program, int channel)
{
    for (int index = 0; index < 9; ++index)
    {
        // Both the host-facing parameter and the model's own copy are compared, so a load that
        // reaches only one of them fails.
        const auto expected = processor.programs.getValue (program, channel, index);
        EXPECT_FLOAT_EQ (processor.getParameterByIndex (index)->getValue(), expected) << index;
        EXPECT_FLOAT_EQ (processor.drive.getParameter (index), expected) << index;
    }
}
} // namespace

TEST (ProgramTable, StartsWithTwelveDefaultProgramsOnPageA)
{
    auto processor = makeProcessor();
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    for (int program = 0; program < 12; ++program)
    {
        EXPECT_EQ (processor->programs.getActiveChannel (program), 0);
        EXPECT_EQ (processor->getProgramName (program), "Fat and Bright");

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (processor->programs.getPresetPath (program, channel), "Fat and Bright.zorta");
            for (int index = 0; index < 9; ++index)
                EXPECT_EQ (processor->programs.getValue (program, channel, index), defaults[index]);
        }
    }

    for (int index = 0; index < 9; ++index)
    {
        EXPECT_EQ (processor->getParameterByIndex (index)->getValue(), defaults[index]);
        EXPECT_EQ (processor->getProgramValue (index), defaults[index]);
    }

    // Indices outside 0 to 8 return 0.
    EXPECT_EQ (processor->getProgramValue (9), 0.0f);
    EXPECT_EQ (processor->getProgramValue (-1), 0.0f);
}

TEST (ProgramTable, ProgramChangeWhilePreparedLoadsTheActiveChannelAndCommits)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 512);
    fillChannel (*processor, 3, 0, 0.10f);
    fillChannel (*processor, 3, 1, 0.50f);
    processor->programs.setActiveChannel (3, 1);
    // The count and the three flags are taken or cleared first, so only this program change's own
    // effects are measured.
    const auto initialisations = processor->drive.getInitialiseCount();
    processor->controlsRefreshPending = processor->presetDisplayRefreshPending = processor->modifiedCheckPending = false;

    processor->setCurrentProgram (3);

    EXPECT_EQ (processor->getCurrentProgram(), 3);
    expectParametersEqualChannel (*processor, 3, 1);
    // Index 8 of channel 1 is 2/3, which becomes oversampling index 2, and index 0 is 0, so the
    // switch reads off.
    EXPECT_EQ (processor->oversampling->getIndex(), 2);
    EXPECT_FALSE (processor->onBypass->get());
    EXPECT_TRUE (processor->isModelCommitted());
    // A prepared program change initialises the model exactly once.
    EXPECT_EQ (processor->drive.getInitialiseCount(), initialisations + 1);
    EXPECT_FALSE (processor->isSuspended());
    EXPECT_TRUE (processor->controlsRefreshPending);
    EXPECT_TRUE (processor->presetDisplayRefreshPending);
    EXPECT_TRUE (processor->modifiedCheckPending);

    // The channel's values went through the road back into their own slots unchanged.
    EXPECT_FLOAT_EQ (processor->programs.getValue (3, 1, 2), 0.52f);
    EXPECT_FLOAT_EQ (processor->programs.getValue (3, 0, 2), 0.12f);
}

TEST (ProgramTable, ProgramChangeBeforePrepareSetsParametersWithoutCommitting)
{
    auto processor = makeProcessor();
    fillChannel (*processor, 5, 0, 0.2f);

    processor->setCurrentProgram (5);

    expectParametersEqualChannel (*processor, 5, 0);
    EXPECT_FALSE (processor->isModelCommitted());
    // The model has never been initialised, because no prepareToPlay has run.
    EXPECT_EQ (processor->drive.getInitialiseCount(), 0);
}

TEST (ProgramTable, ProgramChangeOutsideTheTableChangesNothing)
{
    auto processor = makeProcessor();
    processor->setCurrentProgram (2);
    processor->controlsRefreshPending = processor->presetDisplayRefreshPending = processor->modifiedCheckPending = false;

    // Indices outside 0 to 11, including the smallest int, leave program 2 current and set none of
    // the refresh flags.
    for (int index : { 12, -1, 1000, std::numeric_limits<int>::min() })
    {
        processor->setCurrentProgram (index);
        EXPECT_EQ (processor->getCurrentProgram(), 2);
    }

    EXPECT_FALSE (processor->controlsRefreshPending);
    EXPECT_FALSE (processor->presetDisplayRefreshPending);
    EXPECT_FALSE (processor->modifiedCheckPending);
}

TEST (ProgramTable, ProgramNamesComeFromTheActivePresetPath)
{
    struct Case { const char* path; const char* name; };
    // The name is the part after the last forward or back slash, minus only its last extension:
    // "Edge.v2.zorta" gives "Edge.v2". A path with no extension is kept whole, and an empty path
    // gives an empty name.
    const Case cases[] = {
        { "Fat and Bright.zorta", "Fat and Bright" },
        { "Sub Folder/Deep.zorta", "Deep" },
        { "C:/x/Bright.zorta", "Bright" },
        { "/home/u/Documents/Morvex/Presets/TonvaleLowgrinder/Warm.zorta", "Warm" },
        { "C:\\Users\\u\\Documents\\Morvex\\Presets\\Crunch.zorta", "Crunch" },   // saved on Windows
        { "Sub\\Mixed/Dir\\Edge.v2.zorta", "Edge.v2" },
        { "NoExtension", "NoExtension" },
        { "", "" },
    };

    auto processor = makeProcessor();
    for (const auto& c : cases)
    {
        processor->programs.setPresetPath (4, 1, c.path);
        processor->programs.setActiveChannel (4, 1);
        EXPECT_EQ (processor->getProgramName (4), c.name) << c.path;
    }

    // Page A still names program 4 after its own path.
    processor->programs.setActiveChannel (4, 0);
    EXPECT_EQ (processor->getProgramName (4), "Fat and Bright");

    // Program indices outside the table give an empty name.
    for (int index : { -1, 12, 99 })
        EXPECT_EQ (processor->getProgramName (index), "");
}

TEST (ProgramTable, PageSwitchLoadsTheOtherChannel)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (44100.0, 256);
    fillChannel (*processor, 0, 1, 0.3f);
    const auto initialisations = processor->drive.getInitialiseCount();

    // Prepared, a page switch records the new active channel, loads it, commits and initialises
    // once.
    processor->setActiveChannel (1);
    EXPECT_EQ (processor->programs.getActiveChannel (0), 1);
    expectParametersEqualChannel (*processor, 0, 1);
    EXPECT_TRUE (processor->isModelCommitted());
    EXPECT_EQ (processor->drive.getInitialiseCount(), initialisations + 1);

    // A change now lands on page B only.
    *processor->level = 0.9f;
    EXPECT_EQ (processor->programs.getValue (0, 1, 6), 0.9f);
    EXPECT_EQ (processor->programs.getValue (0, 0, 6), 0.487f);

    processor->setActiveChannel (0);
    expectParametersEqualChannel (*processor, 0, 0);
    EXPECT_EQ (processor->level->get(), 0.487f);

    // Channel 2 does not exist, so the switch is ignored and program 0 stays on page A.
    processor->setActiveChannel (2); // not a page
    EXPECT_EQ (processor->programs.getActiveChannel (0), 0);
}

TEST (ProgramTable, PageSwitchBeforePrepareDoesNotPushTheModel)
{
    auto processor = makeProcessor();
    fillChannel (*processor, 0, 1, 0.4f);
    processor->setActiveChannel (1);
    expectParametersEqualChannel (*processor, 0, 1);
    EXPECT_FALSE (processor->isModelCommitted());
    EXPECT_EQ (processor->drive.getInitialiseCount(), 0);
}

TEST (ProgramTable, CopyWritesOnlyTheOtherChannelOfTheCurrentProgram)
{
    auto processor = makeProcessor();
    processor->setCurrentProgram (6);
    fillChannel (*processor, 6, 0, 0.25f);
    const auto parametersBefore = processor->gain->get();

    // Copying writes only the table: the live gain parameter and the active channel stay as they
    // were.
    processor->copyChannel (0, 1);

    for (int index = 0; index < 9; ++index)
        EXPECT_EQ (processor->programs.getValue (6, 1, index), processor->programs.getValue (6, 0, index));
    // The preset path of channel 1 is the default one either way, since both channels started with
    // it.
    EXPECT_EQ (processor->programs.getPresetPath (6, 1), "Fat and Bright.zorta");
    EXPECT_EQ (processor->gain->get(), parametersBefore);
    EXPECT_EQ (processor->programs.getActiveChannel (6), 0);
    for (int program = 0; program < 12; ++program)
    {
        if (program == 6)
            continue;

        for (int index = 0; index < 9; ++index)
            EXPECT_EQ (processor->programs.getValue (program, 1, index), defaults[index]);
    }

    // Copies the other way, and ignores channels that do not exist.
    fillChannel (*processor, 6, 1, 0.6f);
    processor->copyChannel (1, 0);
    // With base 0.6, index 3 is 0.63. The two copies with a nonexistent channel that follow must
    // leave it there.
    EXPECT_FLOAT_EQ (processor->programs.getValue (6, 0, 3), 0.63f);
    processor->copyChannel (1, 2);
    processor->copyChannel (-1, 0);
    EXPECT_FLOAT_EQ (processor->programs.getValue (6, 0, 3), 0.63f);
}

TEST (ProgramTable, AccessorsOutsideTheTableAreHarmless)
{
    // A bare table: writes at program 12, channel 2, index 9 or program -1 are dropped. Reads
    // outside the table give 0, an empty path or channel 0.
    ProgramTable table;
    table.setValue (12, 0, 0, 0.5f);
    table.setValue (0, 2, 0, 0.5f);
    table.setValue (0, 0, 9, 0.5f);
    table.setPresetPath (-1, 0, "x");
    table.setActiveChannel (12, 1);
    EXPECT_EQ (table.getValue (12, 0, 0), 0.0f);
    EXPECT_EQ (table.getValue (0, -1, 0), 0.0f);
    EXPECT_EQ (table.getPresetPath (0, 5), "");
    EXPECT_EQ (table.getActiveChannel (-3), 0);

    // Only 0 and 1 are ever stored as the active channel.
    for (int stored : { 7, -1, 2, 0 })
    {
        // Any value other than 1, whether 7, -1 or 2, reads back as channel 0.
        table.setActiveChannel (3, stored);
        EXPECT_EQ (table.getActiveChannel (3), 0) << stored;
    }
    table.setActiveChannel (3, 1);
    EXPECT_EQ (table.getActiveChannel (3), 1);
}

// What an LV2 host learns of the plug-in's values, through lilv as Ardour and jalv host it: a
// patch:Get is answered with patch:Set of the current values on the control output, and values that
// change on the plug-in's side (a state restore, a program load) come out as patch:Set unasked,
// within a few blocks.

#include "LilvSession.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace lilvhost;

namespace
{
constexpr uint32_t blockSize = 512;
constexpr int fewBlocks = 4;

struct Fixture
{
    LilvSession session { LOWGRINDER_LV2_URI, 48000.0, blockSize };
    std::vector<float> left = std::vector<float> (blockSize, 0.0f), right = std::vector<float> (blockSize, 0.0f);

    /** Runs up to fewBlocks blocks (the first with sets) and returns every patch:Set the plug-in
        wrote, the last value of each property; stops early once `until` properties have come out. */
    std::map<LV2_URID, float> run (const std::vector<PatchSet>& sets = {}, size_t until = 0)
    {
        std::map<LV2_URID, float> values;
        for (int block = 0; block < fewBlocks; ++block)
        {
            session.run (left.data(), right.data(), blockSize, block == 0 ? sets : std::vector<PatchSet> {});
            for (const auto& [property, value] : session.takeReportedValues())
                values[property] = value;
            if (until > 0 && values.size() >= until)
                break;
        }
        return values;
    }

    LV2_URID urid (const char* name) const
    {
        const auto* parameter = session.findParameter (name);
        return parameter != nullptr ? parameter->urid : 0;
    }
};
} // namespace

TEST (LilvValues, PatchGetIsAnsweredWithTheCurrentValues)
{
    Fixture f;
    ASSERT_EQ (f.session.getError(), "");
    ASSERT_EQ (f.session.getParameters().size(), 9u);
    f.run(); // whatever the plug-in says as it starts

    // All properties: the nine, at their defaults.
    f.session.askForValues (0);
    const auto all = f.run ({}, 9);
    ASSERT_EQ (all.size(), 9u) << "a patch:Get of every property was not answered for all nine";
    for (const auto& parameter : f.session.getParameters())
    {
        const auto reported = all.find (parameter.urid);
        ASSERT_NE (reported, all.end()) << parameter.label << " was not reported";
        EXPECT_NEAR (reported->second, parameter.defaultValue, 1.0e-5f) << parameter.label;
    }

    // One property, after the host set it: only that one, at the value set.
    f.run ({ { 0, f.urid ("gain"), 0.25f }, { 0, f.urid ("oversampling"), 2.0f } });
    f.session.askForValues (f.urid ("gain"));
    const auto one = f.run ({}, 1);
    ASSERT_EQ (one.size(), 1u) << "a patch:Get of gain was answered with " << one.size() << " values";
    EXPECT_EQ (one.begin()->first, f.urid ("gain"));
    EXPECT_NEAR (one.begin()->second, 0.25f, 1.0e-5f);

    f.session.askForValues (f.urid ("oversampling"));
    const auto factor = f.run ({}, 1);
    ASSERT_EQ (factor.count (f.urid ("oversampling")), 1u);
    EXPECT_EQ (factor.at (f.urid ("oversampling")), 2.0f);
}

TEST (LilvValues, AStateRestoredThroughLilvComesOutUnasked)
{
    // A state with values other than the defaults, saved through lilv.
    std::string state;
    const std::vector<std::pair<const char*, float>> values { { "onBypass", 0.0f }, { "gain", 0.125f }, { "low", 0.75f },
                                                              { "dryWet", 0.5f }, { "oversampling", 1.0f } };
    {
        Fixture source;
        ASSERT_EQ (source.session.getError(), "");
        std::vector<PatchSet> sets;
        for (const auto& [name, value] : values)
            sets.push_back ({ 0, source.urid (name), value });
        source.run (sets);
        state = source.session.saveState();
        ASSERT_FALSE (state.empty()) << "lilv saved no state";
    }

    Fixture f;
    ASSERT_EQ (f.session.getError(), "");
    f.run();

    ASSERT_TRUE (f.session.restoreState (state)) << "lilv could not read the state it saved";
    const auto reported = f.run ({}, values.size());
    for (const auto& [name, value] : values)
    {
        const auto found = reported.find (f.urid (name));
        ASSERT_NE (found, reported.end()) << name << " did not come out within " << fewBlocks << " blocks of the restore";
        EXPECT_NEAR (found->second, value, 1.0e-5f) << name;
    }

    // And a patch:Get then answers the restored values.
    f.session.askForValues (0);
    const auto all = f.run ({}, 9);
    for (const auto& [name, value] : values)
        EXPECT_NEAR (all.count (f.urid (name)) != 0 ? all.at (f.urid (name)) : -1.0f, value, 1.0e-5f) << name;
}

// A change made on the plug-in's side, here a program its preset selects (a program load runs the
// same road as the editor's: each parameter set and announced on the thread that made the change),
// comes out as patch:Set unasked within a few blocks, the last value of each property the current
// one.
TEST (LilvValues, AProgramLoadedOnThePlugInsSideComesOutUnaskedInOrder)
{
    Fixture f;
    ASSERT_EQ (f.session.getError(), "");
    f.run();

    // The host moves two of program 0's values away from the defaults that every program starts at.
    const std::map<std::string, float> moved { { "gain", 0.25f }, { "low", 0.75f } };
    f.run ({ { 0, f.urid ("gain"), moved.at ("gain") }, { 0, f.urid ("low"), moved.at ("low") } });
    f.run();

    const auto expectProgram = [&] (const std::map<LV2_URID, float>& reported, bool programZero, const char* what)
    {
        ASSERT_EQ (reported.size(), 9u) << what << ": not every value came out within " << fewBlocks << " blocks";
        for (const auto& parameter : f.session.getParameters())
        {
            const auto found = reported.find (parameter.urid);
            ASSERT_NE (found, reported.end()) << what << ": " << parameter.label << " did not come out";
            const auto isMoved = programZero ? moved.find (parameter.label) : moved.end();
            EXPECT_NEAR (found->second, isMoved != moved.end() ? isMoved->second : parameter.defaultValue, 1.0e-5f)
                << what << ": " << parameter.label;
        }
    };

    ASSERT_TRUE (f.session.loadProgramPreset (1)) << "no preset selects program 1";
    expectProgram (f.run ({}, 9), false, "program 1 loaded");

    ASSERT_TRUE (f.session.loadProgramPreset (0)) << "no preset selects program 0";
    expectProgram (f.run ({}, 9), true, "program 0 loaded again");

    // Two loads before the next block: what comes out last is the second program's.
    ASSERT_TRUE (f.session.loadProgramPreset (1));
    ASSERT_TRUE (f.session.loadProgramPreset (0));
    expectProgram (f.run(), true, "programs 1 then 0 loaded between two blocks");
}

/*
 * Exercises the DspBase hierarchy through small subclasses that either record the calls that reach
 * them or scale samples by known factors. It checks the defaults every level starts with (a 44100
 * rate and a name naming its level). It checks that reset runs clear then resetCoefficients, and
 * that flush runs clear. It checks that the bases' empty lifecycle calls leave an object's bytes
 * and behaviour untouched. Other tests bound parameter reads to the array a subclass supplies,
 * round-trip ModuleModel's settings, and show which processing path process takes for each channel
 * count.
 */
#include "base/DspBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records the lifecycle calls that reach the overrides.
struct LifecycleSpy : public ModuleBase
{
    // Holds the overrides' names in the order the base invoked them.
    std::vector<std::string> calls;

    void clear() override { calls.push_back ("clear"); }
    void resetCoefficients() override { calls.push_back ("resetCoefficients"); }
    void processStereo (double*, double*) override {}
    void processMono (double*) override {}
};

struct BlockDoubler : public FxModuleBase
{
    // Stereo runs the mono path on each channel in turn, so both channels are simply doubled.
    void processStereo (float* l, float* r, int n) override { processMono (l, n); processMono (r, n); }
    void processMono (float* s, int n) override { for (int i = 0; i < n; ++i) s[i] *= 2.0f; }
};

struct DoublingModel : public ModuleModel
{
    void setParameter (int, float) override {}
    void applyParameter (int) override {}
    float getParameterDefault (int) override { return 0.0f; }
    const char* getParameterName (int) override { return ""; }
    void setBlockSize (int, bool) override {}
    void allocateBuffers (int, bool) override {}
    void initialise() override {}

    // Mono doubles, while stereo triples the left and multiplies the right by 5. The output
    // therefore shows which path process took.
    void processMono (float* s, int n) override { for (int i = 0; i < n; ++i) s[i] *= 2.0f; }
    void processStereo (float* l, float* r, int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            l[i] *= 3.0f;
            r[i] *= 5.0f;
        }
    }
};

struct ModelWithParameters : public DoublingModel
{
    float values[3] { 0.25f, 0.5f, 0.75f };
    ModelWithParameters()
    {
        // The base reads parameters through this pointer, bounded by numParameters. The pointer
        // aims at the subclass's own array, so the array must live as long as the model.
        parameterValues = values;
        numParameters = 3;
    }
};
} // namespace

TEST (DspBase, FreshObjectsReportRateAndTheirLevelName)
{
    struct Plain : public DspBase {};
    struct Fx : public FxModuleBase { void processStereo (float*, float*, int) override {} void processMono (float*, int) override {} };

    Plain plain;
    LifecycleSpy module;
    Fx fx;
    DoublingModel model;

    const std::pair<const DspBase*, std::string> cases[] = {
        { &plain, "DspBase" }, { &module, "ModuleBase" }, { &fx, "FxModuleBase" }, { &model, "ModuleModel" },
    };

    for (const auto& [object, expectedName] : cases)
    {
        // Every level starts at 44100, before any setSampleRate.
        EXPECT_EQ (object->getSampleRate(), 44100.0f);
        EXPECT_EQ (std::string (object->getName()), expectedName);
    }
}

TEST (DspBase, ResetRunsClearThenResetCoefficientsAndFlushRunsClear)
{
    LifecycleSpy spy;
    spy.reset();
    spy.flush();
    // reset yields clear then resetCoefficients, and flush yields one more clear, with nothing
    // else in between.
    EXPECT_EQ (spy.calls, (std::vector<std::string> { "clear", "resetCoefficients", "clear" }));
}

TEST (DspBase, ResetOnEmptyLifecycleChangesNothing)
{
    // Objects that keep the bases' empty lifecycle: every lifecycle call leaves the rate, the name,
    // the object's bytes and what it does to a block exactly as they were.
    struct Plain : public DspBase {};

    const struct
    {
        const char* call;
        void (*apply) (DspBase&);
    } calls[] = {
        { "reset", [] (DspBase& o) { o.reset(); } },
        { "clear", [] (DspBase& o) { o.clear(); } },
        { "flush", [] (DspBase& o) { o.flush(); } },
        { "resetCoefficients", [] (DspBase& o) { o.resetCoefficients(); } },
        { "update", [] (DspBase& o) { o.update(); } },
    };

    // Copies the object's raw bytes, including any hidden pointer and padding, so any write made
    // by a lifecycle call shows up as a difference.
    const auto bytesOf = [] (const auto& object)
    {
        const auto* p = reinterpret_cast<const unsigned char*> (&object);
        return std::vector<unsigned char> (p, p + sizeof (object));
    };

    for (const auto& c : calls)
    {
        Plain plain;
        BlockDoubler doubler;
        DoublingModel model;
        // Two channels select the stereo path, so the block check below shows whether a lifecycle
        // call disturbed the mode.
        model.setNumChannels (2);
        plain.setSampleRate (22050.0f);
        doubler.setSampleRate (96000.0f);
        model.setSampleRate (192000.0f);

        const auto plainBytes = bytesOf (plain);
        const auto doublerBytes = bytesOf (doubler);
        const auto modelBytes = bytesOf (model);

        for (DspBase* object : { (DspBase*) &plain, (DspBase*) &doubler, (DspBase*) &model })
            c.apply (*object);

        EXPECT_EQ (plain.getSampleRate(), 22050.0f) << c.call;
        EXPECT_EQ (doubler.getSampleRate(), 96000.0f) << c.call;
        EXPECT_EQ (model.getSampleRate(), 192000.0f) << c.call;
        EXPECT_EQ (std::string (plain.getName()), "DspBase") << c.call;
        EXPECT_EQ (std::string (doubler.getName()), "FxModuleBase") << c.call;
        EXPECT_EQ (std::string (model.getName()), "ModuleModel") << c.call;
        EXPECT_EQ (bytesOf (plain), plainBytes) << c.call;
        EXPECT_EQ (bytesOf (doubler), doublerBytes) << c.call;
        EXPECT_EQ (bytesOf (model), modelBytes) << c.call;

        std::vector<float> block { 1.0f, -0.5f, 0.25f }, left (3, 1.0f), right (3, 1.0f);
        doubler.processMono (block.data(), 3);
        // In stereo mode, ones become 3 on the left and 5 on the right.
        model.process (left.data(), right.data(), 3);
        EXPECT_EQ (block, (std::vector<float> { 2.0f, -1.0f, 0.5f })) << c.call;
        EXPECT_EQ (left, std::vector<float> (3, 3.0f)) << c.call << ": the stereo mode survives";
        EXPECT_EQ (right, std::vector<float> (3, 5.0f)) << c.call;
    }
}

TEST (FxBase, GetParameterIsZeroWithoutArrayAndOutsideIt)
{
    DoublingModel noArray;
    ModelWithParameters withArray;

    // Without an array every index reads 0, including indices that would be in range for a
    // three-parameter model.
    for (int index : { -1, 0, 2, 3, 1000 })
        EXPECT_EQ (noArray.getParameter (index), 0.0f) << index;

    EXPECT_EQ (noArray.getParameters(), nullptr);
    EXPECT_EQ (withArray.getParameter (0), 0.25f);
    EXPECT_EQ (withArray.getParameter (2), 0.75f);
    // Indices past either end of the array read 0 instead of reaching memory outside it.
    EXPECT_EQ (withArray.getParameter (3), 0.0f);
    EXPECT_EQ (withArray.getParameter (-1), 0.0f);
    EXPECT_EQ (withArray.getNumParameters(), 3);
}

TEST (ModuleModel, DefaultsAndAccessorsRoundTrip)
{
    DoublingModel model;
    EXPECT_EQ (model.getNumChannels(), 1);
    EXPECT_EQ (model.getSecondChannelCount(), 1);
    EXPECT_EQ (model.getIntSettingA(), 0);
    EXPECT_EQ (model.getIntSettingB(), 0);
    EXPECT_FALSE (model.isMarked());
    EXPECT_FALSE (model.queryOption());
    // The float setting starts at 120, while the integer settings and the block size start at 0.
    EXPECT_EQ (model.getFloatSetting(), 120.0f);
    EXPECT_EQ (model.getBlockSize(), 0);

    model.setFloatSetting (3.5f);
    model.setSecondChannelCount (4);
    model.setIntSettingA (7);
    model.setIntSettingB (-2);
    model.mark();
    EXPECT_EQ (model.getFloatSetting(), 3.5f);
    EXPECT_EQ (model.getSecondChannelCount(), 4);
    EXPECT_EQ (model.getIntSettingA(), 7);
    EXPECT_EQ (model.getIntSettingB(), -2);
    EXPECT_TRUE (model.isMarked());
    model.unmark();
    EXPECT_FALSE (model.isMarked());
}

TEST (ModuleModel, ProcessDispatchesByChannelMode)
{
    struct Case { int mode; float expectedLeft; float expectedRight; };
    // Inputs are 1 left and 7 right. Mode 1 doubles the left to 2 and copies it over the right.
    // Mode 2 gives 3 and 35. Every other mode leaves both channels as they were.
    const Case cases[] = {
        { 1, 2.0f, 2.0f },   // mono on the left, copied to the right
        { 2, 3.0f, 35.0f },  // stereo
        { 0, 1.0f, 7.0f },   // anything else: untouched
        { 3, 1.0f, 7.0f },
        { -1, 1.0f, 7.0f },
    };

    for (const auto& c : cases)
    {
        DoublingModel model;
        model.setNumChannels (c.mode);
        std::vector<float> left (16, 1.0f), right (16, 7.0f);
        model.process (left.data(), right.data(), 16);

        for (int i = 0; i < 16; ++i)
        {
            ASSERT_EQ (left[(size_t) i], c.expectedLeft) << "mode " << c.mode;
            ASSERT_EQ (right[(size_t) i], c.expectedRight) << "mode " << c.mode;
        }
    }
}

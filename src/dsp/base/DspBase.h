#pragma once

#include <juce_events/juce_events.h>

/** Root of every processing object: a sample rate, a name and the lifecycle calls. */
class DspBase
{
public:
    DspBase() = default;
    virtual ~DspBase() = default;

    virtual void setSampleRate (float newRate) { sampleRate = newRate; }
    virtual float getSampleRate() const { return sampleRate; }

    /** The class level's name, or an empty text when none is set. */
    virtual const char* getName() const { return name != nullptr ? name : ""; }

    /** Clears the signal state, then puts the coefficients back to their initial state. */
    virtual void reset()
    {
        clear();
        resetCoefficients();
    }

    /** Zeroes signal state (delay lines, filter memories). */
    virtual void clear() {}

    virtual void flush() { clear(); }

    /** Puts coefficients and ramps back to their initial state. */
    virtual void resetCoefficients() {}

    /** Recomputes coefficients after a setting changed. */
    virtual void update() {}

protected:
    float sampleRate = 44100.0f;
    const char* name = "DspBase";
};

/** A processing object that works on one double sample per channel per call, in place. */
class ModuleBase : public DspBase
{
public:
    ModuleBase() { name = "ModuleBase"; }

    virtual void processStereo (double* left, double* right) = 0;
    virtual void processMono (double* sample) = 0;
};

/** A processing object that works on whole blocks of float samples, in place. */
class FxModuleBase : public DspBase
{
public:
    FxModuleBase() { name = "FxModuleBase"; }

    virtual void processStereo (float* left, float* right, int numSamples) = 0;
    virtual void processMono (float* samples, int numSamples) = 0;
};

/** A block object with a parameter interface. */
class FxBase : public FxModuleBase
{
public:
    virtual void setParameter (int index, float value) = 0;
    virtual void applyParameter (int index) = 0;
    virtual float getParameterDefault (int index) = 0;

    /** The stored value, or 0 when there is no parameter array or the index is outside it. */
    virtual float getParameter (int index)
    {
        if (parameterValues == nullptr || index < 0 || index >= numParameters)
            return 0.0f;

        return parameterValues[index];
    }

    virtual float* getParameters() { return parameterValues; }
    virtual const char* getParameterName (int index) = 0;
    virtual int getNumParameters() { return numParameters; }
    virtual void setBlockSize (int numSamples, bool reallocate) = 0;
    virtual int getBlockSize() { return blockSize; }
    virtual void allocateBuffers (int numSamples, bool reallocate) = 0;
    virtual void setFloatSetting (float value) { floatSetting = value; }
    virtual float getFloatSetting() { return floatSetting; }
    virtual void initialise() = 0;

protected:
    float* parameterValues = nullptr; // allocated and owned by a subclass
    int numParameters = 0;
    int blockSize = 0;
    float floatSetting = 120.0f;
};

/** Base of a complete effect model: a channel mode and a dispatching process call.
    The broadcaster part never sends; it needs a MessageManager at construction and destruction. */
class ModuleModel : public FxBase,
                    public juce::ActionBroadcaster
{
public:
    ModuleModel() { name = "ModuleModel"; }

    void processStereo (float*, float*, int) override {}
    void processMono (float*, int) override {}

    virtual void setNumChannels (int mode) { channelMode = mode; }
    virtual int getNumChannels() { return channelMode; }
    virtual void setSecondChannelCount (int count) { secondChannelCount = count; }
    virtual int getSecondChannelCount() { return secondChannelCount; }
    virtual bool queryOption() { return false; }
    virtual void setIntSettingA (int value) { intSettingA = value; }
    virtual int getIntSettingA() { return intSettingA; }
    virtual void setIntSettingB (int value) { intSettingB = value; }
    virtual int getIntSettingB() { return intSettingB; }
    virtual bool isMarked() { return flag; }
    virtual void mark() { flag = true; }
    virtual void unmark() { flag = false; }

    /** Mode 1: mono on the left buffer, copied to the right; mode 2: stereo; any other mode: nothing. */
    virtual void process (float* left, float* right, int numSamples)
    {
        const auto mode = getNumChannels();

        if (mode == 1)
        {
            processMono (left, numSamples);
            std::copy (left, left + numSamples, right);
        }
        else if (mode == 2)
        {
            processStereo (left, right, numSamples);
        }
    }

private:
    bool flag = false;
    int intSettingA = 0;
    int intSettingB = 0;
    int channelMode = 1;
    int secondChannelCount = 1;
};

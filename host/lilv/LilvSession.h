#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lilvhost
{
/** The URID map and unmap features, safe to call from any thread (a plug-in may map from its own
    threads). */
class UridMap
{
public:
    UridMap();

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid);

    LV2_URID_Map* mapFeatureData() { return &mapData; }
    LV2_URID_Unmap* unmapFeatureData() { return &unmapData; }

private:
    std::mutex mutex;
    std::unordered_map<std::string, LV2_URID> ids;
    std::vector<std::unique_ptr<std::string>> uris; // index = urid - 1; stable addresses
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
};

/** A property the plug-in lists as patch:writable: what a host sets with patch:Set. */
struct WritableParameter
{
    std::string uri;
    std::string label;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    LV2_URID urid = 0;
};

/** One patch:Set to send, at a frame inside the coming block. */
struct PatchSet
{
    uint32_t frame = 0;
    LV2_URID property = 0;
    float value = 0.0f;
};

/** One instance of an LV2 plug-in found by URI on LV2_PATH, with stereo audio, the atom control
    and notify ports and the optional control ports (free-wheeling, enabled, latency) connected.
    Construction loads and instantiates; `run` sends patch:Set messages and processes one block;
    destruction deactivates and frees the instance on the calling thread. */
class LilvSession
{
public:
    LilvSession (const std::string& pluginUri, double sampleRate, uint32_t maxBlockSize);
    ~LilvSession();

    LilvSession (const LilvSession&) = delete;
    LilvSession& operator= (const LilvSession&) = delete;

    /** Empty when loading worked; otherwise what went wrong. */
    const std::string& getError() const { return error; }

    const std::vector<WritableParameter>& getParameters() const { return parameters; }

    /** The parameter whose label or URI (or the URI's part after its last ':' or '#') is name. */
    const WritableParameter* findParameter (const std::string& name) const;

    /** The value of the plug-in's free-wheeling port: a host sets it while it renders faster than
        real time. */
    void setFreeWheeling (bool on) { freeWheeling = on ? 1.0f : 0.0f; }

    /** Sends `sets` (sorted by frame) on the control port and runs numFrames frames in place on
        left and right. */
    void run (float* left, float* right, uint32_t numFrames, const std::vector<PatchSet>& sets);

    /** patch:Set messages the plug-in has written to its notify port so far. */
    int getNotificationCount() const { return notifications; }

    /** A patch:Get to send with the next run: of one property, or of all when property is 0. */
    void askForValues (LV2_URID property) { gets.push_back (property); }

    /** The patch:Set messages (property, value) the plug-in wrote since the last call, in order. */
    std::vector<std::pair<LV2_URID, float>> takeReportedValues() { return std::exchange (reported, {}); }

    /** The plug-in's state as lilv saves it (Turtle text), or empty. */
    std::string saveState();
    /** Restores a state saveState made (between run calls, as hosts do); false when it can't. */
    bool restoreState (const std::string& state);
    /** Loads the plug-in's preset that selects a program, as a host's preset menu does: JUCE
        publishes program i as the preset <plug-in URI>:preset(i + 1), whose state holds i in the
        plug-in's "Program" property. False when the plug-in has no such preset. */
    bool loadProgramPreset (int program);

private:
    bool findPorts();
    void readParameters();
    void countNotifications();

    std::string error;
    std::string pluginUri;
    UridMap urids;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    std::vector<WritableParameter> parameters;

    int32_t maxBlock = 0, minBlock = 1, nominalBlock = 0;
    float sampleRateOption = 0.0f;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;

    uint32_t audioIn[2] { UINT32_MAX, UINT32_MAX }, audioOut[2] { UINT32_MAX, UINT32_MAX };
    uint32_t controlIn = UINT32_MAX, notifyOut = UINT32_MAX;
    uint32_t freeWheelingPort = UINT32_MAX, enabledPort = UINT32_MAX;
    std::vector<uint32_t> otherControlPorts;
    std::vector<float> otherControlValues;
    float freeWheeling = 0.0f, enabled = 1.0f;

    static constexpr size_t atomBufferBytes = 65536;
    std::vector<uint64_t> controlBuffer, notifyBuffer; // 64-bit aligned atom sequences
    std::vector<float> inLeft, inRight;
    LV2_Atom_Forge forge;
    int notifications = 0;
    std::vector<LV2_URID> gets;
    std::vector<std::pair<LV2_URID, float>> reported;

    struct Uris
    {
        LV2_URID atomSequence, atomChunk, atomObject, atomFloat, atomInt, atomUrid;
        LV2_URID patchSet, patchGet, patchProperty, patchValue;
        LV2_URID maxBlockLength, minBlockLength, nominalBlockLength, sampleRate;
    } uri {};
};
} // namespace lilvhost

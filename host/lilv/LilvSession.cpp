/*
 * Hosts one LV2 plug-in through lilv. The constructor finds the plug-in by URI, sorts its ports,
 * reads its writable parameters, builds the options and features, instantiates the plug-in,
 * connects the atom and control buffers and activates it. Each run call forges queued patch:Set
 * and patch:Get objects into the control buffer, copies the audio input aside, runs the plug-in in
 * place and scans the notify buffer for patch:Set replies. UridMap is the one URI table that the
 * plug-in, the forge and lilv state calls all share.
 */
#include "LilvSession.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstring>

namespace lilvhost
{
//==============================================================================
UridMap::UridMap()
{
    // The handle is this object's address, so the captureless lambdas, which convert to plain
    // function pointers, can route back into it; the mutex member already keeps the class from
    // being copied or moved, so that address stays valid.
    mapData.handle = this;
    mapData.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); };
    unmapData.handle = this;
    unmapData.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid) { return static_cast<UridMap*> (handle)->unmap (urid); };
}

// Ids are issued from 1 upward, as the vector's size after the push, so 0 is never returned.
// Mapping "a" and then "b" gives 1 and 2, and mapping "a" again returns 1.
LV2_URID UridMap::map (const char* uri)
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = ids.find (uri);

    if (found != ids.end())
        return found->second;

    // Each string is held through a unique_ptr, so its address survives the vector growing, and
    // pointers returned by unmap stay valid as long as the map exists.
    uris.push_back (std::make_unique<std::string> (uri));
    const auto id = (LV2_URID) uris.size();
    ids.emplace (uri, id);
    return id;
}

const char* UridMap::unmap (LV2_URID urid)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Id 0 and any id above the count give nullptr rather than indexing out of range.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
}

//==============================================================================
namespace
{
/** A lilv node that frees itself. */
struct Node
{
    // Takes ownership of the node and frees it once, on scope exit; copying is deleted so it can't
    // be freed twice, and the conversion lets it be passed straight to lilv calls.
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    operator const LilvNode*() const { return node; }
    LilvNode* node;
};
} // namespace

LilvSession::LilvSession (const std::string& pluginUriToLoad, double sampleRate, uint32_t maxBlockSize)
    : pluginUri (pluginUriToLoad)
{
    // Every URID used to build or read messages and options is mapped up front, before the forge
    // and the option list need them.
    uri.atomSequence = urids.map (LV2_ATOM__Sequence);
    uri.atomChunk = urids.map (LV2_ATOM__Chunk);
    uri.atomObject = urids.map (LV2_ATOM__Object);
    uri.atomFloat = urids.map (LV2_ATOM__Float);
    uri.atomInt = urids.map (LV2_ATOM__Int);
    uri.atomUrid = urids.map (LV2_ATOM__URID);
    uri.patchSet = urids.map (LV2_PATCH__Set);
    uri.patchGet = urids.map (LV2_PATCH__Get);
    uri.patchProperty = urids.map (LV2_PATCH__property);
    uri.patchValue = urids.map (LV2_PATCH__value);
    uri.maxBlockLength = urids.map (LV2_BUF_SIZE__maxBlockLength);
    uri.minBlockLength = urids.map (LV2_BUF_SIZE__minBlockLength);
    uri.nominalBlockLength = urids.map (LV2_BUF_SIZE__nominalBlockLength);
    uri.sampleRate = urids.map (LV2_PARAMETERS__sampleRate);

    world = lilv_world_new();
    lilv_world_load_all (world); // LV2_PATH, or the system's folders

    const Node uriNode (lilv_new_uri (world, pluginUri.c_str()));
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);

    // On every early return the error is set and instance stays null, so the destructor only frees
    // the world.
    if (plugin == nullptr)
    {
        error = "no LV2 plug-in <" + pluginUri + "> on LV2_PATH";
        return;
    }

    // findPorts writes its own error message when the port layout doesn't fit.
    if (! findPorts())
        return;

    readParameters();

    // The options below point at these members, so they must outlive the instance; minBlock keeps
    // its initial value of 1.
    maxBlock = (int32_t) maxBlockSize;
    nominalBlock = (int32_t) maxBlockSize;
    sampleRateOption = (float) sampleRate;
    // The all-zero last entry ends the option list, and the vector is never resized afterwards, so
    // options.data() stays valid.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, uri.maxBlockLength, sizeof (int32_t), uri.atomInt, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, uri.minBlockLength, sizeof (int32_t), uri.atomInt, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, uri.nominalBlockLength, sizeof (int32_t), uri.atomInt, &nominalBlock },
        { LV2_OPTIONS_INSTANCE, 0, uri.sampleRate, sizeof (float), uri.atomFloat, &sampleRateOption },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    // Pointers into featureStorage are taken just below, so it must not grow after this;
    // boundedBlockLength carries no data and only announces that blocks never exceed maxBlock.
    featureStorage = {
        { LV2_URID__map, urids.mapFeatureData() },
        { LV2_URID__unmap, urids.unmapFeatureData() },
        { LV2_OPTIONS__options, options.data() },
        { LV2_BUF_SIZE__boundedBlockLength, nullptr },
    };

    for (auto& f : featureStorage)
        features.push_back (&f);

    // LV2 feature arrays end with a null pointer.
    features.push_back (nullptr);

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());

    if (instance == nullptr)
    {
        error = "the plug-in refused to instantiate";
        return;
    }

    // 65536 bytes / 8 gives 8192 words, which keeps both atom buffers 64-bit aligned.
    controlBuffer.assign (atomBufferBytes / sizeof (uint64_t), 0);
    notifyBuffer.assign (atomBufferBytes / sizeof (uint64_t), 0);
    // run copies numFrames samples into these, so numFrames must not exceed maxBlockSize.
    inLeft.assign (maxBlockSize, 0.0f);
    inRight.assign (maxBlockSize, 0.0f);
    lv2_atom_forge_init (&forge, urids.mapFeatureData());

    lilv_instance_connect_port (instance, controlIn, controlBuffer.data());
    lilv_instance_connect_port (instance, notifyOut, notifyBuffer.data());

    for (size_t i = 0; i < otherControlPorts.size(); ++i)
    {
        const auto index = otherControlPorts[i];
        // The free-wheeling and enabled ports read the shared members, so setFreeWheeling takes
        // effect on the next run; every other control port reads its own slot at the same index i.
        auto* value = index == freeWheelingPort ? &freeWheeling : index == enabledPort ? &enabled : &otherControlValues[i];
        lilv_instance_connect_port (instance, index, value);
    }

    // Audio ports are left unconnected here; run connects them before each block.
    lilv_instance_activate (instance);
}

LilvSession::~LilvSession()
{
    // Null when loading stopped early.
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    if (world != nullptr)
        lilv_world_free (world);
}

// Walks every port once, keeping the first two audio ports of each direction, the atom input and
// output (a later one replaces an earlier one), and every control port with a role taken from its
// designation, then requires exactly two audio inputs, two audio outputs and both atom ports.
bool LilvSession::findPorts()
{
    const Node audioPort (lilv_new_uri (world, LV2_CORE__AudioPort));
    const Node controlPort (lilv_new_uri (world, LV2_CORE__ControlPort));
    const Node atomPort (lilv_new_uri (world, LV2_ATOM__AtomPort));
    const Node inputPort (lilv_new_uri (world, LV2_CORE__InputPort));
    const Node designation (lilv_new_uri (world, LV2_CORE__designation));
    const Node freeWheelingDesignation (lilv_new_uri (world, LV2_CORE__freeWheeling));
    const Node enabledDesignation (lilv_new_uri (world, LV2_CORE__enabled));

    int audioInputs = 0, audioOutputs = 0;
    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<int> controlRoles; // 0 free-wheeling, 1 enabled, 2 anything else

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const bool input = lilv_port_is_a (plugin, port, inputPort);

        if (lilv_port_is_a (plugin, port, audioPort))
        {
            auto& count = input ? audioInputs : audioOutputs;

            // The bound keeps the index arrays in range, while the count still grows, so a plug-in
            // with three inputs fails the check below.
            if (count < 2)
                (input ? audioIn : audioOut)[count] = index;

            ++count;
        }
        else if (lilv_port_is_a (plugin, port, atomPort))
        {
            (input ? controlIn : notifyOut) = index;
        }
        else if (lilv_port_is_a (plugin, port, controlPort))
        {
            LilvNodes* designations = lilv_port_get_value (plugin, port, designation);
            int role = 2;

            // If a port carries both designations, whichever comes later in the list decides the
            // role.
            LILV_FOREACH (nodes, i, designations)
            {
                const auto* d = lilv_nodes_get (designations, i);

                if (lilv_node_equals (d, freeWheelingDesignation))
                    role = 0;
                else if (lilv_node_equals (d, enabledDesignation))
                    role = 1;
            }

            lilv_nodes_free (designations);
            otherControlPorts.push_back (index);
            controlRoles.push_back (role);
        }
    }

    // A mono plug-in, for example, has one audio input and is refused here.
    if (audioInputs != 2 || audioOutputs != 2 || controlIn == UINT32_MAX || notifyOut == UINT32_MAX)
    {
        error = "expected stereo audio in and out and an atom control and notify port";
        return false;
    }

    // Free-wheeling and enabled read the host's members; any other control port gets a float of
    // its own at its default.
    otherControlValues.assign (otherControlPorts.size(), 0.0f);

    for (size_t i = 0; i < otherControlPorts.size(); ++i)
    {
        if (controlRoles[i] == 0)
        {
            freeWheelingPort = otherControlPorts[i];
            continue;
        }

        if (controlRoles[i] == 1)
        {
            enabledPort = otherControlPorts[i];
            continue;
        }

        const auto* port = lilv_plugin_get_port_by_index (plugin, otherControlPorts[i]);
        LilvNode* defaultValue = nullptr;
        // Only the default is asked for; the minimum and maximum are not needed for these ports.
        lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
        otherControlValues[i] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
        lilv_node_free (defaultValue);
    }

    return true;
}

// For each patch:writable property of the plug-in, reads the label (falling back to the URI) and
// the minimum, maximum and default, falling back to 0, 1 and the minimum. A property with only a
// maximum of 10 gives the range 0 to 10 with a default of 0.
void LilvSession::readParameters()
{
    const Node writable (lilv_new_uri (world, LV2_PATCH__writable));
    const Node label (lilv_new_uri (world, LILV_NS_RDFS "label"));
    const Node minimum (lilv_new_uri (world, LV2_CORE__minimum));
    const Node maximum (lilv_new_uri (world, LV2_CORE__maximum));
    const Node defaultValue (lilv_new_uri (world, LV2_CORE__default));

    LilvNodes* properties = lilv_plugin_get_value (plugin, writable);

    LILV_FOREACH (nodes, i, properties)
    {
        const auto* property = lilv_nodes_get (properties, i);
        WritableParameter p;
        p.uri = lilv_node_as_uri (property);
        // This URID is what callers put in PatchSet.property to address the parameter.
        p.urid = urids.map (p.uri.c_str());

        const auto read = [&] (const LilvNode* predicate, float fallback)
        {
            LilvNode* value = lilv_world_get (world, property, predicate, nullptr);
            const auto result = value != nullptr ? lilv_node_as_float (value) : fallback;
            lilv_node_free (value);
            return result;
        };

        LilvNode* text = lilv_world_get (world, property, label, nullptr);
        p.label = text != nullptr ? lilv_node_as_string (text) : p.uri;
        lilv_node_free (text);
        p.minimum = read (minimum, 0.0f);
        p.maximum = read (maximum, 1.0f);
        // The fallback is the minimum read just above, so these reads must stay in this order.
        p.defaultValue = read (defaultValue, p.minimum);
        parameters.push_back (p);
    }

    lilv_nodes_free (properties);
}

const WritableParameter* LilvSession::findParameter (const std::string& name) const
{
    for (const auto& p : parameters)
    {
        // For "urn:x#gain" the tail is "gain"; a URI with neither ':' nor '#' makes find_last_of
        // return npos, which plus one wraps to 0, so the tail is the whole URI.
        const auto tail = p.uri.substr (p.uri.find_last_of (":#") + 1);

        // The first parameter in list order that matches wins.
        if (p.label == name || p.uri == name || tail == name)
            return &p;
    }

    return nullptr;
}

void LilvSession::run (float* left, float* right, uint32_t numFrames, const std::vector<PatchSet>& sets)
{
    // Rewinding the forge onto the start of the buffer each call makes every block's sequence
    // replace the previous one; unit 0 makes event times frame offsets.
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (controlBuffer.data()), atomBufferBytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);

    for (const auto& s : sets)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, s.frame);
        lv2_atom_forge_object (&forge, &object, 0, uri.patchSet);
        lv2_atom_forge_key (&forge, uri.patchProperty);
        lv2_atom_forge_urid (&forge, s.property);
        lv2_atom_forge_key (&forge, uri.patchValue);
        lv2_atom_forge_float (&forge, s.value);
        lv2_atom_forge_pop (&forge, &object);
    }

    for (const auto property : gets)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, uri.patchGet);
        // A property of 0 sends patch:Get without a property, asking for every value.
        if (property != 0)
        {
            lv2_atom_forge_key (&forge, uri.patchProperty);
            lv2_atom_forge_urid (&forge, property);
        }
        lv2_atom_forge_pop (&forge, &object);
    }
    // Cleared so each queued request is sent only once.
    gets.clear();

    // Popping the outer frame writes the final size of the sequence.
    lv2_atom_forge_pop (&forge, &sequence);

    // The notify port: an empty chunk of the whole buffer for the plug-in to write into.
    auto* notify = reinterpret_cast<LV2_Atom*> (notifyBuffer.data());
    // The plug-in overwrites this header with its output sequence, so the empty chunk and its full
    // capacity must be set again before every run.
    notify->type = uri.atomChunk;
    notify->size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));

    // Separate input and output buffers, as most hosts give them.
    std::copy (left, left + numFrames, inLeft.data());
    std::copy (right, right + numFrames, inRight.data());
    lilv_instance_connect_port (instance, audioIn[0], inLeft.data());
    lilv_instance_connect_port (instance, audioIn[1], inRight.data());
    lilv_instance_connect_port (instance, audioOut[0], left);
    lilv_instance_connect_port (instance, audioOut[1], right);

    lilv_instance_run (instance, numFrames);
    countNotifications();
}

// Does nothing if the plug-in left the chunk unwritten. Every patch:Set object raises the count,
// but only those with a URID property and a float value are added to reported.
void LilvSession::countNotifications()
{
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (notifyBuffer.data());

    if (sequence->atom.type != uri.atomSequence)
        return;

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != uri.atomObject
            || reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype != uri.patchSet)
            continue;

        ++notifications;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (reinterpret_cast<const LV2_Atom_Object*> (&event->body), uri.patchProperty, &property,
                             uri.patchValue, &value, 0);
        if (property != nullptr && property->type == uri.atomUrid && value != nullptr && value->type == uri.atomFloat)
            reported.emplace_back (reinterpret_cast<const LV2_Atom_URID*> (property)->body,
                                   reinterpret_cast<const LV2_Atom_Float*> (value)->body);
    }
}
} // namespace lilvhost

namespace lilvhost
{
std::string LilvSession::saveState()
{
    // Flags ask for plain, portable data; the null directory arguments mean no files are saved. An
    // instance that yields no state gives an empty string.
    LilvState* state = lilv_state_new_from_instance (plugin, instance, urids.mapFeatureData(), nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                     features.data());
    if (state == nullptr)
        return {};

    char* text = lilv_state_to_string (world, urids.mapFeatureData(), urids.unmapFeatureData(), state,
                                       "urn:lowgrinder:state", nullptr);
    // A failed serialisation also gives an empty string.
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

bool LilvSession::restoreState (const std::string& text)
{
    LilvState* state = lilv_state_new_from_string (world, urids.mapFeatureData(), text.c_str());
    if (state == nullptr)
        return false;

    // Port values are not restored, since no setter callback is given; only the plug-in's own
    // state properties are.
    lilv_state_restore (state, instance, nullptr, nullptr, 0, features.data());
    lilv_state_free (state);
    return true;
}

bool LilvSession::loadProgramPreset (int program)
{
    const Node presetClass (lilv_new_uri (world, LV2_PRESETS__Preset));
    // Program 0 looks for "<plug-in URI>:preset1".
    const auto wanted = pluginUri + ":preset" + std::to_string (program + 1);
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);
    bool loaded = false;

    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        if (wanted != lilv_node_as_uri (preset))
            continue;

        if (LilvState* state = lilv_state_new_from_world (world, urids.mapFeatureData(), preset))
        {
            lilv_state_restore (state, instance, nullptr, nullptr, 0, features.data());
            lilv_state_free (state);
            loaded = true;
        }
        // The search stops at the first matching URI, so loaded stays false if that preset's state
        // can't be read.
        break;
    }

    lilv_nodes_free (presets);
    return loaded;
}
} // namespace lilvhost

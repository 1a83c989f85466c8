// What an LV2 host reads from the bundle's metadata (through lilv, the library LV2 hosts use; this is
// the copy JUCE's LV2 hosting is built on), and what the wrapper does with the values a host writes.

#include "Battery.h"
#include "HostParameters.h"
#include "HostedState.h"

#include <lilv/lilv.h>

#include <algorithm>
#include <memory>

namespace Battery
{
namespace
{
// Namespace of the LV2 core vocabulary; the predicates minimum, maximum and scalePoint, and the
// DistortionPlugin class, are formed by appending their names to it.
const char* const lv2Core = "http://lv2plug.in/ns/lv2core#";

// Deleters that let unique_ptr free lilv's nodes, node collections and world with lilv's own
// functions when they go out of scope.
struct NodeFree
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
struct NodesFree
{
    void operator() (LilvNodes* nodes) const { lilv_nodes_free (nodes); }
};
struct WorldFree
{
    void operator() (LilvWorld* world) const { lilv_world_free (world); }
};

using Node = std::unique_ptr<LilvNode, NodeFree>;
using Nodes = std::unique_ptr<LilvNodes, NodesFree>;

// A labelled value from the metadata; parameters() sorts each parameter's points by value so their
// labels line up with the expected choices in order.
struct ScalePoint
{
    juce::String label;
    float value;
};

/** One patch:writable parameter as the metadata describes it. */
struct DescribedParameter
{
    juce::String uri;
    // The 0..1 defaults stand whenever the metadata gives no lv2:minimum or lv2:maximum.
    float minimum = 0.0f, maximum = 1.0f;
    std::vector<ScalePoint> points;
};

// Owns one lilv world with the bundle and the plug-in's data loaded; every node it hands out is
// owned by the caller and freed on scope exit.
class Metadata
{
public:
    Metadata (const juce::File& bundle, const juce::String& pluginUri)
        : world (lilv_world_new())
    {
        // The bundle's URI is built from its directory path with a trailing slash, as a
        // directory's URI; the bundle is loaded first, then the resources describing the plug-in.
        const Node bundleUri (lilv_new_file_uri (world.get(), nullptr, (bundle.getFullPathName() + "/").toRawUTF8()));
        plugin.reset (lilv_new_uri (world.get(), pluginUri.toRawUTF8()));
        lilv_world_load_bundle (world.get(), bundleUri.get());
        lilv_world_load_resource (world.get(), plugin.get());
    }

    // The returned node is a temporary in calls like uri (predicate).get(), which lives until the
    // end of the full expression, so lilv gets a pointer valid for the call.
    Node uri (const juce::String& text) const { return Node (lilv_new_uri (world.get(), text.toRawUTF8())); }

    // The first object of subject and predicate, or a null Node when the metadata has none.
    Node get (const LilvNode* subject, const juce::String& predicate) const
    {
        return Node (lilv_world_get (world.get(), subject, uri (predicate).get(), nullptr));
    }

    bool hasType (const juce::String& type) const
    {
        return lilv_world_ask (world.get(), plugin.get(), uri ("http://www.w3.org/1999/02/22-rdf-syntax-ns#type").get(),
                               uri (type).get());
    }

    // Empty when the loaded data does not describe the plug-in's URI or gives no e-mail.
    juce::String authorEmail() const
    {
        const auto* plugins = lilv_world_get_all_plugins (world.get());
        const auto* described = lilv_plugins_get_by_uri (plugins, plugin.get());
        if (described == nullptr)
            return {};

        const Node email (lilv_plugin_get_author_email (described));
        return email != nullptr ? juce::String::fromUTF8 (lilv_node_as_string (email.get())) : juce::String();
    }

    // One entry per patch:writable object of the plug-in; an empty vector when it declares none.
    std::vector<DescribedParameter> parameters() const
    {
        std::vector<DescribedParameter> result;
        const Nodes writable (lilv_world_find_nodes (world.get(), plugin.get(),
                                                     uri ("http://lv2plug.in/ns/ext/patch#writable").get(), nullptr));
        if (writable == nullptr)
            return result;

        LILV_FOREACH (nodes, i, writable.get())
        {
            const auto* node = lilv_nodes_get (writable.get(), i);
            DescribedParameter parameter;
            parameter.uri = juce::String::fromUTF8 (lilv_node_as_uri (node));

            if (const auto minimum = get (node, juce::String (lv2Core) + "minimum"))
                parameter.minimum = lilv_node_as_float (minimum.get());
            if (const auto maximum = get (node, juce::String (lv2Core) + "maximum"))
                parameter.maximum = lilv_node_as_float (maximum.get());

            const Nodes points (lilv_world_find_nodes (world.get(), node, uri (juce::String (lv2Core) + "scalePoint").get(), nullptr));
            if (points != nullptr)
                LILV_FOREACH (nodes, k, points.get())
                {
                    const auto* point = lilv_nodes_get (points.get(), k);
                    const auto label = get (point, "http://www.w3.org/2000/01/rdf-schema#label");
                    const auto value = get (point, "http://www.w3.org/1999/02/22-rdf-syntax-ns#value");
                    // A point missing its label or its value is dropped rather than added with a
                    // default.
                    if (label != nullptr && value != nullptr)
                        parameter.points.push_back ({ juce::String::fromUTF8 (lilv_node_as_string (label.get())),
                                                      lilv_node_as_float (value.get()) });
                }

            // Ascending by value, so index 0 holds the lowest point, matching the expected
            // choices' order.
            std::sort (parameter.points.begin(), parameter.points.end(),
                       [] (const ScalePoint& a, const ScalePoint& b) { return a.value < b.value; });
            result.push_back (parameter);
        }

        return result;
    }

private:
    std::unique_ptr<LilvWorld, WorldFree> world;
    // Declared after world, so this node is freed before the world it came from (members are
    // destroyed in reverse order).
    Node plugin;
};
} // namespace

// Only LV2 benches are checked: the metadata is read from the bundle on its own, then each choice
// parameter's scale points are written through the host and read back from the plug-in's patch.
void checkLv2Metadata (Bench& bench, Tally& tally)
{
    if (! bench.isLv2)
        return;

    const Metadata metadata (bench.bundle, bench.description.fileOrIdentifier);
    const auto described = metadata.parameters();

    tally.check ("the plug-in is a lv2:DistortionPlugin", metadata.hasType (juce::String (lv2Core) + "DistortionPlugin"));
    tally.check ("the author's e-mail is a mailto: address", metadata.authorEmail().startsWith ("mailto:"), metadata.authorEmail());

    juce::String outside;
    for (const auto& parameter : described)
        for (const auto& point : parameter.points)
            if (point.value < parameter.minimum || point.value > parameter.maximum)
                outside << parameter.uri.fromLastOccurrenceOf (":", false, false) << " \"" << point.label << "\" = "
                        << point.value << " outside " << parameter.minimum << ".." << parameter.maximum << "; ";
    // An empty description fails as well, so a bundle declaring no writable parameters cannot pass
    // with nothing to check.
    tally.check ("every scale point lies in its parameter's range", ! described.empty() && outside.isEmpty(),
                 described.empty() ? juce::String ("no parameters described") : outside);

    // Each choice's value, written by the host, must select that choice in the plug-in.
    auto instance = bench.create();
    if (instance == nullptr)
    {
        tally.check ("an instance can be created", false, bench.error);
        return;
    }

    for (const auto& expected : expectedParameters())
    {
        if (expected.choices.isEmpty())
            continue;

        const auto label = juce::String ("\"") + expected.name + "\"";
        // The parameter is matched by a URI ending in ":" followed by its id.
        const auto it = std::find_if (described.begin(), described.end(),
                                      [&] (const DescribedParameter& p) { return p.uri.endsWith (juce::String (":") + expected.id); });
        auto* hosted = findParameter (*instance, expected.name);

        if (it == described.end() || hosted == nullptr)
        {
            tally.check (label + " is described and shown", false);
            continue;
        }

        juce::StringArray labels;
        for (const auto& point : it->points)
            labels.add (point.label);
        // StringArray equality compares order too, so the points sorted by value must name the
        // choices in the choices' own order.
        tally.check (label + ": the scale points, by value, name the choices " + expected.choices.joinIntoString (" | "),
                     labels == expected.choices, labels.joinIntoString (" | "));
        tally.check (label + ": the host shows the choices " + expected.choices.joinIntoString (" | "),
                     choiceTexts (*hosted) == expected.choices, choiceTexts (*hosted).joinIntoString (" | "));

        juce::String wrong;
        for (const auto& point : it->points)
        {
            // The host writes the point's value: JUCE's host keeps a normalised copy of the range.
            hosted->setValueNotifyingHost ((point.value - it->minimum) / (it->maximum - it->minimum));
            // A block runs after the write and before the state is read, so the plug-in has
            // processed with the written value.
            processSilence (*instance, hostBlockSize);

            juce::MemoryBlock state;
            instance->getStateInformation (state);
            auto patch = HostedState::readPatch (state);
            // A missing patch gives an empty map, so every point then reports "nothing" as
            // selected.
            const auto values = patch != nullptr ? HostedState::activeValues (*patch) : std::map<juce::String, float> {};
            const auto held = values.find (expected.name);
            // The held normalised value is scaled to a choice index and rounded: with three
            // choices, 0.5 gives 1.0, the second choice; 0.7 gives 1.4, also the second. The
            // written value was normalised by the same range: a point at 2 in 0..3 is written as
            // 0.667.
            const auto selected = held != values.end()
                                      ? expected.choices[juce::roundToInt (held->second * (float) (expected.choices.size() - 1))]
                                      : juce::String ("nothing");

            if (selected != point.label)
                wrong << "\"" << point.label << "\" (" << point.value << ") selected \"" << selected << "\"; ";
        }
        tally.check (label + ": each scale point's value, written by the host, selects its choice", wrong.isEmpty(), wrong);
    }
}
} // namespace Battery

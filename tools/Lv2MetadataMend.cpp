// Mends the LV2 metadata that JUCE 7.0.5's LV2 helper writes into a bundle, after it has written it:
//
// - Scale points of a parameter are written as normalised values (0, 0.333333, 0.666667, 1) although
//   the parameter's range is its plain one (0 .. 3 for a four-way choice), and the wrapper turns a
//   value from the host back with that range. Each point is rewritten in the range:
//   minimum + k * (maximum - minimum) / (n - 1) for the k-th of n points, which the wrapper maps to
//   step k. This holds for linear ranges, which is what choices, integers and switches have.
// - The plug-in gets its class (e.g. lv2:DistortionPlugin) and doap:Project, the type its doap
//   maintainer and release properties belong to.
// - The maintainer's e-mail becomes a mailto: URI (JUCE writes the bare address, which hosts read as a
//   file path).
// - The property that the program presets in manifest.ttl store (the plug-in's ":Program") is declared.
//
//   lowgrinder_lv2_metadata BUNDLE_FOLDER PLUGIN_CLASS      e.g. ... "Tonvale Lowgrinder.lv2" lv2:DistortionPlugin
//
// Running it again on a mended bundle changes nothing. It refuses (exit 1) a file whose shape it does
// not recognise, so that a changed writer cannot go by unnoticed.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Failure
{
    std::string message;
};

std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        throw Failure { "cannot read " + path };
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile (const std::string& path, const std::string& text)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    if (! (out << text))
        throw Failure { "cannot write " + path };
}

std::vector<std::string> splitLines (const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in (text);
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}

std::string joinLines (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

std::string formatNumber (double value)
{
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%.9g", value == 0.0 ? 0.0 : value);
    return buffer;
}

bool isBlockEnd (const std::string& line)
{
    static const std::regex end (R"(.*\s\.\s*$|^\s*\]\s*\.\s*$)");
    return std::regex_match (line, end);
}

/** Rewrites the scale points of every subject block that has them. */
void mendScalePoints (std::vector<std::string>& lines)
{
    static const std::regex subject (R"(^(plug:\S+|<[^>]+>)\s*$)");
    static const std::regex minimum (R"(^\s*lv2:minimum\s+(\S+)\s*;?\s*$)");
    static const std::regex maximum (R"(^\s*lv2:maximum\s+([^\s;]+)\s*;?\s*$)");
    static const std::regex value (R"(^(\s*rdf:value\s+)(\S+)(\s*;\s*)$)");

    for (size_t start = 0; start < lines.size(); ++start)
    {
        std::smatch match;
        if (! std::regex_match (lines[start], match, subject))
            continue;

        const auto name = match[1].str();
        auto end = start;
        while (end < lines.size() && ! isBlockEnd (lines[end]))
            ++end;

        double low = 0.0, high = 0.0;
        bool hasLow = false, hasHigh = false;
        std::vector<size_t> points;

        for (auto i = start; i <= end && i < lines.size(); ++i)
        {
            if (std::regex_match (lines[i], match, minimum))
                low = std::stod (match[1].str()), hasLow = true;
            else if (std::regex_match (lines[i], match, maximum))
                high = std::stod (match[1].str()), hasHigh = true;
            else if (std::regex_match (lines[i], match, value))
                points.push_back (i);
        }

        if (points.empty())
            continue;

        if (! hasLow || ! hasHigh || points.size() < 2 || ! (high > low))
            throw Failure { name + ": scale points without a usable lv2:minimum .. lv2:maximum" };

        const auto steps = (double) (points.size() - 1);

        for (size_t k = 0; k < points.size(); ++k)
        {
            std::regex_match (lines[points[k]], match, value);
            const auto written = std::stod (match[2].str());
            const auto normalised = (double) k / steps;
            const auto inRange = low + normalised * (high - low);

            // Either JUCE's normalised value (six significant digits) or one already in the range.
            if (std::abs (written - normalised) > 1.0e-5 && std::abs (written - inRange) > 1.0e-6 * (high - low))
                throw Failure { name + ": scale point " + std::to_string (k) + " has the value " + match[2].str()
                                + ", neither step " + std::to_string (k) + " of 0 .. 1 nor of the range" };

            lines[points[k]] = match[1].str() + formatNumber (inRange) + match[3].str();
        }

        start = end;
    }
}

/** Adds the class and doap:Project to the plug-in's types and makes the e-mail a mailto: URI. */
void mendPluginDescription (std::vector<std::string>& lines, const std::string& pluginClass)
{
    static const std::regex pluginType (R"(^(\s*a\s+)lv2:Plugin(.*);\s*$)");
    static const std::regex mailbox (R"(^(\s*foaf:mbox\s+<)([^>]*)(>.*)$)");
    bool typed = false;

    for (auto& line : lines)
    {
        std::smatch match;

        if (std::regex_match (line, match, pluginType))
        {
            std::string types = "lv2:Plugin" + match[2].str();
            for (const auto& extra : { pluginClass, std::string ("doap:Project") })
                if (types.find (extra) == std::string::npos)
                    types = types.substr (0, types.find_last_not_of (" \t") + 1) + " , " + extra + " ";
            line = match[1].str() + types + ";";
            typed = true;
        }
        else if (std::regex_match (line, match, mailbox) && match[2].str().find (':') == std::string::npos)
        {
            if (match[2].str().empty())
                throw Failure { "the maintainer has no e-mail address (COMPANY_EMAIL)" };
            line = match[1].str() + "mailto:" + match[2].str() + match[3].str();
        }
    }

    if (! typed)
        throw Failure { "dsp.ttl declares no subject as \"a lv2:Plugin ;\"" };
}

/** Declares the property the program presets of manifest.ttl store, unless it is declared. */
void declarePresetProperty (std::vector<std::string>& lines, const std::string& manifest)
{
    static const std::regex presetState (R"(state:state\s*\[\s*<([^>]+)>)");
    std::smatch match;

    if (! std::regex_search (manifest, match, presetState))
        return;

    const auto property = "<" + match[1].str() + ">";
    for (const auto& line : lines)
        if (line == property)
            return;

    lines.insert (lines.end(), { "", property, "\ta rdf:Property ;", "\trdfs:label \"program\" ;",
                                 "\trdfs:comment \"Index of the plug-in program that a preset selects.\" ;",
                                 "\trdfs:range xsd:int ." });
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: lowgrinder_lv2_metadata BUNDLE_FOLDER PLUGIN_CLASS\n";
        return 2;
    }

    const std::string bundle = argv[1];
    const std::string dspPath = bundle + "/dsp.ttl";

    try
    {
        auto lines = splitLines (readFile (dspPath));
        mendScalePoints (lines);
        mendPluginDescription (lines, argv[2]);
        declarePresetProperty (lines, readFile (bundle + "/manifest.ttl"));
        writeFile (dspPath, joinLines (lines));
    }
    catch (const Failure& failure)
    {
        std::cerr << "lowgrinder_lv2_metadata: " << dspPath << ": " << failure.message << "\n";
        return 1;
    }
    catch (const std::exception& e)
    {
        std::cerr << "lowgrinder_lv2_metadata: " << dspPath << ": " << e.what() << "\n";
        return 1;
    }

    return 0;
}

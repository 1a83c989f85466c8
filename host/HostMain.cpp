// lowgrinder-host: loads a built plug-in the way a host does and drives it from the console.
//
//   lowgrinder-host info PLUGIN
//   lowgrinder-host check PLUGIN
//   lowgrinder-host render PLUGIN IN.wav OUT.wav [--set NAME=VALUE ...]
//   lowgrinder-host compare A.wav B.wav
//   lowgrinder-host editor PLUGIN OUT.png [--set NAME=VALUE ...] [--scale S] [--settings] [--page A|B] [--about]
//
// PLUGIN is a .vst3 or .lv2 bundle. NAME is a parameter's name or ID; VALUE is its normalised value
// (0 to 1).

#include "CheckBattery.h"
#include "EditorCommand.h"
#include "HostCommands.h"

#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage:\n"
                 "  lowgrinder-host info PLUGIN\n"
                 "  lowgrinder-host check PLUGIN\n"
                 "  lowgrinder-host render PLUGIN IN.wav OUT.wav [--set NAME=VALUE ...]\n"
                 "  lowgrinder-host compare A.wav B.wav\n"
                 "  lowgrinder-host editor PLUGIN OUT.png [--set NAME=VALUE ...] [--scale S] [--settings] [--page A|B] [--about]\n"
                 "PLUGIN is a .vst3 or .lv2 bundle; VALUE is a normalised parameter value from 0 to 1.\n";
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
        return usage();

    // Hosted plug-ins expect a message thread; this one is ours for the whole run.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto command = args[0];
    args.remove (0);

    if (command == "info" && args.size() == 1)
        return runInfo (args[0]);

    if (command == "check" && args.size() == 1)
        return runCheck (args[0]);

    if (command == "compare" && args.size() == 2)
        return runCompare (args[0], args[1]);

    if (command == "render" && args.size() >= 3)
        return runRender (args);

    if (command == "editor")
        return runEditor (args);

    return usage();
}

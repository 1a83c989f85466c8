// lowgrinder-host: loads a built plug-in the way a host does and drives it from the console.

#include "CheckBattery.h"
#include "EditorCommand.h"
#include "HostCommands.h"

#include <iostream>

namespace
{
// One row of the command table: the word that selects it, the argument text printed after it in
// usage lines, and the handler that gets the arguments after the word and returns the exit status.
struct Command
{
    const char* name;
    const char* synopsis;
    int (*run) (const juce::StringArray& args);
};

// The lookup in main and the usage listing both walk this table in order. A new command needs only
// a row here, and if a name were listed twice, only its first row would ever run.
const Command commands[] = {
    { "info", Synopsis::info, runInfo },
    { "check", Synopsis::check, runCheck },
    { "render", Synopsis::render, runRender },
    { "compare", Synopsis::compare, runCompare },
    { "steps", Synopsis::steps, runSteps },
    { "heard", Synopsis::heard, runHeard },
    { "pace", Synopsis::pace, runPace },
    { "editor", Synopsis::editor, runEditor },
    { "menu", Synopsis::menu, runMenu },
};

void printUsage (std::ostream& out)
{
    out << "usage: lowgrinder-host COMMAND ARGUMENTS\n";
    // Each command's line is built from its row, so the synopses follow the table; the longer help
    // text below is written by hand and must be kept in step with it.
    for (const auto& command : commands)
        out << "  lowgrinder-host " << command.name << " " << command.synopsis << "\n";
    out << "  lowgrinder-host --help\n"
           "\n"
           "info     the plug-in's identity, bus layouts and parameters\n"
           "check    runs the host battery; --repeat runs it N times, each in a random order from seed S\n"
           "         --only runs only the sections whose names contain NAME (\"program changes\")\n"
           "render   renders a WAV or AIFF file offline into a 32-bit float WAV; --set applies before the\n"
           "         audio, --at at a time in the file, both from a second thread between blocks;\n"
           "         --not-offline renders as fast without declaring it offline; --block-times writes,\n"
           "         after the render, the clock at the start of each block, the pre-roll's (frames below\n"
           "         0) and the file's (\"frame wall_ms\");\n"
           "         --pace-limit runs the file no faster than X times real time\n"
           "compare  whether two audio files have the same shape and samples within T (default 0), in a\n"
           "         time window (the whole file by default)\n"
           "steps    the largest sample-to-sample step of a file (the size of a click), in a time window\n"
           "heard    where, in a time window, a render stops passing its input through unchanged or being\n"
           "         silent: the first sample from which the effect is heard\n"
           "pace     from render --block-times, the slowest pace (x real time) of the windows from the one\n"
           "         before --from (without it, from the pre-roll's start) to --to, and whether an\n"
           "         audio-clock bound is judged there (3x and up)\n"
           "editor   opens the editor in a window, acts as a user would with the pointer and writes a PNG\n"
           "         of the window; --menu chooses an item of the editor's menu by its text,\n"
           "         --drag drags its corner\n"
           "menu     chooses an item of the editor's menu, by its text, in another host's window: clicks\n"
           "         the menu button at screen point X Y with the real pointer (under X11)\n"
           "\n"
           "PLUGIN is a .vst3 or .lv2 bundle. NAME is a parameter's name or ID (Xolv_000610 or the ID `info`\n"
           "prints). VALUE is a normalised number from 0 to 1, or for a switch or choice one of its texts\n"
           "(\"8 x\", 8x, on).\n"
           "Exit status: 0 done (compare: the files match), 1 failed (compare: they differ), 2 wrong command line.\n";
}

// Reports a bad command line on stderr, followed by the whole usage, and hands back the usage exit
// status for main to return.
int usageError (const juce::String& message)
{
    std::cerr << "lowgrinder-host: " << message << "\n";
    printUsage (std::cerr);
    return ExitCode::usage;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    // argv[0] is the program's path and is skipped; each argument is read as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
        return usageError ("no command given");

    // The command word is removed, so each handler sees only its own arguments, starting at index
    // 0.
    const auto name = args[0];
    args.remove (0);

    // General help is recognised only as the first argument; after a command word, --help asks for
    // that command's synopsis instead.
    if (name == "--help" || name == "-h" || name == "help")
    {
        printUsage (std::cout);
        return ExitCode::ok;
    }

    for (const auto& command : commands)
        if (name == command.name)
        {
            // This help is answered before the JUCE initialiser is made, so asking for it never
            // starts the message thread or loads a plug-in. Either flag counts wherever it stands
            // among the arguments.
            if (args.contains ("--help") || args.contains ("-h"))
            {
                std::cout << "usage: lowgrinder-host " << command.name << " " << command.synopsis << "\n";
                return ExitCode::ok;
            }

            // Hosted plug-ins expect a message thread; this one is ours for the whole run.
            const juce::ScopedJuceInitialiser_GUI juceInitialiser;
            // The handler's return value becomes the process exit status, and the initialiser is
            // torn down as this return leaves the scope.
            return command.run (args);
        }

    // Reached only when no row's name equals the word; the comparison is case-sensitive, so
    // "Render" is unknown.
    return usageError ("unknown command '" + name + "'");
}

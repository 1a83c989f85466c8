#include "Launcher.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Morvex::Platform
{
namespace
{
std::mutex launcherLock;
std::unique_ptr<Launcher> replacement; // guarded by launcherLock

bool isWebAddress (const juce::String& target)
{
    return target.startsWithIgnoreCase ("https://") || target.startsWithIgnoreCase ("http://");
}

/** Starts argv[0] (found on PATH) with these arguments in a grandchild that init adopts, so no zombie
    is left and nothing waits for it. True once the program has been executed. Everything the children
    do between fork and exec is async-signal-safe. */
bool spawnDetached (const juce::StringArray& arguments)
{
    std::vector<std::string> storage;

    for (const auto& argument : arguments)
        storage.push_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& argument : storage)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    int execErrorPipe[2];

    if (pipe2 (execErrorPipe, O_CLOEXEC) != 0)
        return false;

    const int devNull = ::open ("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t child = fork();

    if (child == 0)
    {
        setsid();
        const pid_t grandchild = fork();

        if (grandchild != 0)
            _exit (grandchild < 0 ? 1 : 0);

        if (devNull >= 0)
        {
            dup2 (devNull, STDIN_FILENO);
            dup2 (devNull, STDOUT_FILENO);
            dup2 (devNull, STDERR_FILENO);
        }

        execvp (argv[0], argv.data());

        const int error = errno;
        [[maybe_unused]] const auto written = write (execErrorPipe[1], &error, sizeof (error));
        _exit (127);
    }

    close (execErrorPipe[1]);

    if (devNull >= 0)
        close (devNull);

    if (child < 0)
    {
        close (execErrorPipe[0]);
        return false;
    }

    int status = 0;
    pid_t waited;

    do
        waited = waitpid (child, &status, 0);
    while (waited < 0 && errno == EINTR);

    // A host that ignores SIGCHLD reaps the child itself: waitpid then reports ECHILD.
    const bool childLeftCleanly = waited < 0 ? errno == ECHILD : (WIFEXITED (status) && WEXITSTATUS (status) == 0);

    // The pipe reads end-of-file once exec has closed its end; an error number means exec failed.
    int execError = 0;
    ssize_t bytesRead;

    do
        bytesRead = read (execErrorPipe[0], &execError, sizeof (execError));
    while (bytesRead < 0 && errno == EINTR);

    close (execErrorPipe[0]);
    return childLeftCleanly && bytesRead == 0;
}
} // namespace

bool isSafeToOpen (const juce::String& target)
{
    if (isWebAddress (target))
        return true;

    if (! juce::File::isAbsolutePath (target) || ! target.startsWithChar ('/'))
        return false;

    struct stat info
    {
    };

    if (stat (target.toRawUTF8(), &info) != 0)
        return false;

    if (S_ISDIR (info.st_mode))
        return true;

    return S_ISREG (info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0;
}

XdgOpenLauncher::XdgOpenLauncher (juce::String programToRun) : program (std::move (programToRun)) {}

bool XdgOpenLauncher::open (const juce::String& target)
{
    if (! isSafeToOpen (target))
        return false;

    return spawnDetached ({ program, target });
}

Launcher& getLauncher()
{
    static XdgOpenLauncher production;
    const std::lock_guard<std::mutex> lock (launcherLock);
    return replacement != nullptr ? *replacement : production;
}

void setLauncher (std::unique_ptr<Launcher> launcher)
{
    const std::lock_guard<std::mutex> lock (launcherLock);
    replacement = std::move (launcher);
}
} // namespace Morvex::Platform

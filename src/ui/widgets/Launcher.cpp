#include "Launcher.h"

#include "Alerts.h"

#include <cerrno>
#include <csignal>
#include <cstring>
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

/** What spawnWatched started: when it started, the read end of a pipe that delivers the program's
    exit status; when it did not, the error that stopped it (0 when nothing says more). */
struct Spawned
{
    bool started = false;
    int error = 0;
    int statusFd = -1;
};

/** The one byte the watcher writes for a program that a signal ended. */
constexpr unsigned char endedBySignal = 255;

void closeDescriptor (int fd)
{
    if (fd >= 0)
        ::close (fd);
}

/** Starts argv[0] (found on PATH) with these arguments as the child of a watcher that init adopts:
    no zombie is left and nothing of ours waits for the program. The watcher waits for it and writes
    its exit status, one byte, to the pipe whose read end comes back. started is true once the program
    has been executed. Everything the children do between fork and exec (and the watcher throughout)
    is async-signal-safe. */
Spawned spawnWatched (const juce::StringArray& arguments)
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
        return { false, errno };

    int statusPipe[2];

    if (pipe2 (statusPipe, O_CLOEXEC) != 0)
    {
        const auto error = errno;
        closeDescriptor (execErrorPipe[0]);
        closeDescriptor (execErrorPipe[1]);
        return { false, error };
    }

    const int devNull = ::open ("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t child = fork();

    if (child == 0)
    {
        setsid();
        const pid_t watcher = fork();

        if (watcher != 0)
            _exit (watcher < 0 ? 1 : 0);

        // The watcher. A host may ignore SIGCHLD, which children inherit and which would keep the
        // program's status from it; and nothing is to end it for writing to a closed pipe.
        signal (SIGCHLD, SIG_DFL);
        signal (SIGPIPE, SIG_IGN);
        closeDescriptor (statusPipe[0]);

        const pid_t program = fork();

        if (program == 0)
        {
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

        if (program < 0)
        {
            const int error = errno;
            [[maybe_unused]] const auto written = write (execErrorPipe[1], &error, sizeof (error));
            _exit (1);
        }

        // Only the program's copy of the error pipe may keep it open, until its exec closes it.
        closeDescriptor (execErrorPipe[1]);

        int status = 0;
        pid_t waited;

        do
            waited = waitpid (program, &status, 0);
        while (waited < 0 && errno == EINTR);

        if (waited == program)
        {
            const auto code = WIFEXITED (status) ? (unsigned char) WEXITSTATUS (status) : endedBySignal;
            [[maybe_unused]] const auto written = write (statusPipe[1], &code, 1);
        }

        _exit (0);
    }

    closeDescriptor (execErrorPipe[1]);
    closeDescriptor (statusPipe[1]);
    closeDescriptor (devNull);

    if (child < 0)
    {
        const auto error = errno;
        closeDescriptor (execErrorPipe[0]);
        closeDescriptor (statusPipe[0]);
        return { false, error };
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

    closeDescriptor (execErrorPipe[0]);

    if (! childLeftCleanly || bytesRead != 0)
    {
        closeDescriptor (statusPipe[0]);
        return { false, bytesRead > 0 ? execError : 0 };
    }

    fcntl (statusPipe[0], F_SETFL, fcntl (statusPipe[0], F_GETFL) | O_NONBLOCK);
    return { true, 0, statusPipe[0] };
}

juce::String whyRefused (const juce::String& target)
{
    struct stat info
    {
    };

    if (! juce::File::isAbsolutePath (target) || stat (target.toRawUTF8(), &info) != 0)
        return "It does not exist.";

    if (S_ISREG (info.st_mode))
        return "It is a program, and programs are never started from here.";

    return "It is neither a folder, a document nor a web address.";
}

juce::String whyNotStarted (const juce::String& program, int error)
{
    if (error == ENOENT)
        return "Opening folders, documents and web pages needs " + program
             + ", which is not installed (on Debian it comes with the package xdg-utils).";

    return program + " could not be started" + (error != 0 ? ": " + juce::String (std::strerror (error)) : juce::String()) + ".";
}

/** xdg-open's exit codes, as its manual lists them. */
LaunchOutcome outcomeOfExit (const juce::String& program, unsigned char code)
{
    switch (code)
    {
        case 0: return { true, {} };
        case 1: return { false, program + " did not understand what it was asked to open." };
        case 2: return { false, "It does not exist." };
        case 3: return { false, "No application that can open it was found on this system." };
        case 4: return { false, "The application that should have opened it failed." };
        case endedBySignal: return { false, program + " was stopped before it could open it." };
        default: return { false, program + " failed (exit status " + juce::String ((int) code) + ")." };
    }
}

/** Waits, through the message loop's descriptor polling (the message thread never blocks), for the
    watcher's byte, then tells whenKnown. A pipe that closes without a byte (the watcher was killed)
    tells nothing of a failure: that counts as opened. */
void watchExitStatus (int statusFd, const juce::String& program, std::function<void (const LaunchOutcome&)> whenKnown)
{
    struct Watch
    {
        int fd;
        juce::String program;
        std::function<void (const LaunchOutcome&)> whenKnown;
        bool told = false;
    };

    auto watch = std::make_shared<Watch> (Watch { statusFd, program, std::move (whenKnown) });

    juce::LinuxEventLoop::registerFdCallback (statusFd, [watch] (int)
    {
        if (watch->told)
            return;

        unsigned char code = 0;
        ssize_t bytesRead;

        do
            bytesRead = read (watch->fd, &code, 1);
        while (bytesRead < 0 && errno == EINTR);

        if (bytesRead < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;

        watch->told = true;

        // Unregistered from a later message: a VST3 host's run loop may be calling this callback,
        // and the plug-in re-registers its descriptors with the host whenever the set changes.
        juce::MessageManager::callAsync ([fd = watch->fd]
        {
            juce::LinuxEventLoop::unregisterFdCallback (fd);
            closeDescriptor (fd);
        });

        watch->whenKnown (bytesRead == 1 ? outcomeOfExit (watch->program, code) : LaunchOutcome { true, {} });
    });
}
} // namespace

void Launcher::openAndReport (const juce::String& target, std::function<void (const LaunchOutcome&)> whenKnown)
{
    const auto opened = open (target);

    if (whenKnown)
        whenKnown (opened ? LaunchOutcome { true, {} } : LaunchOutcome { false, "It could not be handed to the desktop." });
}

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

    // Nobody listens for the opener's answer: its status pipe is closed at once.
    const auto spawned = spawnWatched ({ program, target });
    closeDescriptor (spawned.statusFd);
    return spawned.started;
}

void XdgOpenLauncher::openAndReport (const juce::String& target, std::function<void (const LaunchOutcome&)> whenKnown)
{
    auto tell = [&whenKnown] (const LaunchOutcome& outcome)
    {
        if (whenKnown)
            whenKnown (outcome);
    };

    if (! isSafeToOpen (target))
    {
        tell ({ false, whyRefused (target) });
        return;
    }

    const auto spawned = spawnWatched ({ program, target });
    const auto name = juce::File::createFileWithoutCheckingPath (program).getFileName();

    if (! spawned.started)
    {
        tell ({ false, whyNotStarted (name, spawned.error) });
        return;
    }

    if (! whenKnown)
    {
        closeDescriptor (spawned.statusFd);
        return;
    }

    watchExitStatus (spawned.statusFd, name, std::move (whenKnown));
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

void openOrExplain (const juce::String& target, juce::Component* owner)
{
    const juce::Component::SafePointer<juce::Component> stillThere (owner);

    getLauncher().openAndReport (target, [target, hadOwner = owner != nullptr, stillThere] (const LaunchOutcome& outcome)
                                 {
                                     if (outcome.opened || (hadOwner && stillThere == nullptr))
                                         return;

                                     Morvex::showCouldNotOpenAlert (target, outcome.problem, nullptr);
                                 });
}
} // namespace Morvex::Platform

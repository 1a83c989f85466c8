#pragma once

#include "PresetsTestSupport.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <string>
#include <thread>
#include <unistd.h>

/** Files as users' damaged or crafted folders hold them: FIFOs, links to devices, files nobody may
    read, a disk that is nearly full. */
namespace HostileFiles
{
inline bool makeFifo (const juce::File& file)
{
    return file.getParentDirectory().createDirectory() && ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0;
}

/** A UNIX socket's file at the path. A socket's path must fit its address (108 bytes), so it is bound
    through the folder's descriptor: /proc/self/fd/N/name. */
inline bool makeSocket (const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    const auto folder = ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = "/proc/self/fd/" + std::to_string (folder) + "/" + file.getFileName().toStdString();
    bool bound = false;

    if (folder >= 0 && fd >= 0 && path.size() < sizeof (address.sun_path))
    {
        std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
        bound = ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    }

    if (fd >= 0)
        ::close (fd);

    if (folder >= 0)
        ::close (folder);

    struct stat info {};
    return bound && ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISSOCK (info.st_mode);
}

inline bool makeLink (const juce::File& link, const char* target)
{
    return link.getParentDirectory().createDirectory() && ::symlink (target, link.getFullPathName().toRawUTF8()) == 0;
}

/** Writes the text's bytes into the file in place (no temporary file, whose longer name may not fit
    beside a long one), creating its folders. */
inline bool writeExactly (const juce::File& file, const juce::String& text)
{
    const auto open = [&file] { return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); };
    auto fd = open();

    if (fd < 0 && errno == ENOENT && file.getParentDirectory().createDirectory())
        fd = open();

    if (fd < 0)
        return false;

    const auto size = text.getNumBytesAsUTF8();
    const auto written = ::write (fd, text.toRawUTF8(), size);
    return ::close (fd) == 0 && written == (ssize_t) size;
}

inline mode_t modeOf (const juce::File& file)
{
    struct stat info {};
    ::lstat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_mode;
}

/** Moves a file or folder to another place and leaves a link to it where it was, as a user who keeps
    the documents (or a preset) on another disk does; put back when it goes. */
class MovedBehindALink
{
public:
    MovedBehindALink (const juce::File& place, const juce::File& newPlace) : link (place), moved (newPlace)
    {
        done = newPlace.getParentDirectory().createDirectory()
            && ::rename (place.getFullPathName().toRawUTF8(), newPlace.getFullPathName().toRawUTF8()) == 0
            && ::symlink (newPlace.getFullPathName().toRawUTF8(), place.getFullPathName().toRawUTF8()) == 0;
    }

    ~MovedBehindALink()
    {
        if (done && ::unlink (link.getFullPathName().toRawUTF8()) == 0)
            ::rename (moved.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8());
    }

    MovedBehindALink (const MovedBehindALink&) = delete;
    MovedBehindALink& operator= (const MovedBehindALink&) = delete;

    const juce::File link, moved;
    bool done = false;
};

/** Guards a read that must not block on a FIFO: when the deadline passes first, it opens the other
    end of each FIFO again and again, which lets a reader blocked in open() or read() go on (it
    reads an empty file), and records that it had to. So a blocking reader fails its test instead of
    hanging it. */
class FifoWatchdog
{
public:
    explicit FifoWatchdog (juce::Array<juce::File> fifosToWatch, int deadlineMilliseconds = 20000)
        : fifos (std::move (fifosToWatch)), thread ([this, deadlineMilliseconds] { watch (deadlineMilliseconds); })
    {
    }

    ~FifoWatchdog() { finish(); }

    /** Ends the watch; true when a reader had to be unblocked. */
    bool finish()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }

        wake.notify_all();

        if (thread.joinable())
            thread.join();

        return fired;
    }

private:
    void watch (int deadlineMilliseconds)
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (wake.wait_for (lock, std::chrono::milliseconds (deadlineMilliseconds), [this] { return done; }))
            return;

        fired = true;

        while (! done)
        {
            for (const auto& fifo : fifos)
            {
                const auto fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

                if (fd >= 0)
                    ::close (fd);
            }

            wake.wait_for (lock, std::chrono::milliseconds (50), [this] { return done; });
        }
    }

    juce::Array<juce::File> fifos;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> fired { false };
    std::thread thread;
};

/** While it lives, the process runs with the effective user "nobody" when it is root (files with
    no read permission stop only other users), so that a file of mode 0000 cannot be read. */
class ScopedUnprivileged
{
public:
    ScopedUnprivileged() : wasRoot (::geteuid() == 0)
    {
        if (wasRoot)
            switched = ::seteuid (65534) == 0;
    }

    ~ScopedUnprivileged()
    {
        if (switched)
            [[maybe_unused]] const auto back = ::seteuid (0);
    }

    ScopedUnprivileged (const ScopedUnprivileged&) = delete;
    ScopedUnprivileged& operator= (const ScopedUnprivileged&) = delete;

    /** Whether reading a file of mode 0000 now fails. */
    bool applies() const noexcept { return ! wasRoot || switched; }

private:
    bool wasRoot, switched = false;
};

/** A tmpfs of the given size mounted on a folder for the life of the object: a disk that fills up
    for real. Mounting needs root (or CAP_SYS_ADMIN); isMounted() says whether it worked. */
class SmallDisk
{
public:
    SmallDisk (const juce::File& folder, int kilobytes) : mountPoint (folder)
    {
        if (! mountPoint.createDirectory())
            return;

        const auto options = "size=" + juce::String (kilobytes) + "k,mode=0755";
        mounted = ::mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                           options.toRawUTF8())
                  == 0;
        error = mounted ? 0 : errno;
    }

    ~SmallDisk()
    {
        if (mounted)
            ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    SmallDisk (const SmallDisk&) = delete;
    SmallDisk& operator= (const SmallDisk&) = delete;

    bool isMounted() const noexcept { return mounted; }
    juce::String whyNotMounted() const { return std::strerror (error); }

    /** Bytes still free. */
    juce::int64 freeBytes() const
    {
        struct statvfs info {};
        ::statvfs (mountPoint.getFullPathName().toRawUTF8(), &info);
        return (juce::int64) info.f_bavail * (juce::int64) info.f_frsize;
    }

    juce::int64 blockSize() const
    {
        struct statvfs info {};
        ::statvfs (mountPoint.getFullPathName().toRawUTF8(), &info);
        return (juce::int64) info.f_frsize;
    }

    /** Fills the disk with one file until only `blocks` blocks are free; false when that failed. */
    bool fillLeaving (int blocks, const juce::File& filler)
    {
        const auto size = freeBytes() - blocks * blockSize();

        if (size < 0)
            return false;

        juce::FileOutputStream out (filler);

        if (! out.openedOk())
            return false;

        juce::HeapBlock<char> zeros ((size_t) blockSize(), true);

        for (juce::int64 left = size; left > 0; left -= blockSize())
            if (! out.write (zeros.get(), (size_t) juce::jmin (left, blockSize())))
                return false;

        out.flush();
        return out.getStatus().wasOk() && freeBytes() == blocks * blockSize();
    }

    const juce::File mountPoint;

private:
    bool mounted = false;
    int error = 0;
};

#define LOWGRINDER_NEED_SMALL_DISK(disk)                                                                                  \
    if (! (disk).isMounted())                                                                                             \
    GTEST_SKIP() << "a nearly full disk is a small tmpfs, which could not be mounted here (" << (disk).whyNotMounted()   \
                 << "); run as root"
} // namespace HostileFiles

/*
 * Reads user files and replaces them atomically through POSIX calls, and turns each outcome into a
 * status and a sentence the user can read. readFile checks what kind of thing the path is, both
 * before and after opening it, and reads no more than a byte limit. replaceFile writes the new
 * bytes to a hidden temporary file in the target's folder, syncs it, and renames it over the
 * target, so a reader sees either the whole old content or the whole new content. The errno values
 * are kept in the results, mapped to statuses by readStatusFor and writeFailure, and put into
 * words by the two describe overloads.
 */
#include "UserFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Morvex::UserFiles
{
namespace
{
// Retries only on EINTR. Any other failure returns a negative descriptor with errno as open left
// it, and callers read that errno straight after.
int openRetrying (const char* path, int flags, mode_t mode = 0)
{
    int fd;

    do
        fd = ::open (path, flags, mode);
    while (fd < 0 && errno == EINTR);

    return fd;
}

// A missing path, or one that passes through something that is not a folder, counts as missing.
// Any other errno, EACCES included, counts as unreadable.
ReadResult::Status readStatusFor (int error)
{
    return error == ENOENT || error == ENOTDIR ? ReadResult::Status::missing : ReadResult::Status::unreadable;
}

// Any errno not listed stays failed, and the number itself is kept in the result so describe can
// print its text.
WriteResult writeFailure (int error)
{
    using Status = WriteResult::Status;
    auto status = Status::failed;

    switch (error)
    {
        case ENOSPC:
        case EDQUOT: status = Status::noSpace; break;
        case EROFS: status = Status::readOnlyDisk; break;
        case EACCES:
        case EPERM: status = Status::folderNotWritable; break;
        case ENAMETOOLONG: status = Status::nameTooLong; break;
        case ENOENT:
        case ENOTDIR: status = Status::folderMissing; break;
        case EISDIR: status = Status::isFolder; break;
        default: break;
    }

    return { status, error };
}

/** A temporary file in folder, opened for writing, with a name of fixed length: the dot hides it
    from the preset list and from file browsers. */
int createTemporaryFile (const juce::String& folder, juce::String& path)
{
    juce::Random random;
    random.setSeedRandomly();

    // O_EXCL makes a name clash fail with EEXIST, and only that error leads to another try. After
    // 100 clashes, errno is set to EEXIST so the caller sees why it failed.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // An int is shown as at most eight hex digits, and the padding brings shorter ones up to
        // eight, so every temporary name has the same length.
        path = folder + "/.lgtmp-" + juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8);
        // O_NOFOLLOW refuses a symbolic link found at the chosen name. The 0666 mode is further
        // reduced by the process umask.
        const auto fd = openRetrying (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);

        if (fd >= 0 || errno != EEXIST)
            return fd;
    }

    errno = EEXIST;
    return -1;
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        // A write that takes zero bytes would repeat forever, so it is treated as a full disk.
        if (written == 0)
        {
            errno = ENOSPC;
            return false;
        }

        // A partial write moves the pointer forward and the loop sends the rest.
        data += written;
        size -= (size_t) written;
    }

    return true;
}

// Syncing the folder makes the rename itself reach the disk. A failure to open or sync the folder
// is not reported, because the file is already in place by then.
void syncFolder (const juce::String& folder)
{
    const auto fd = openRetrying (folder.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
} // namespace

ReadResult readFile (const juce::File& file, size_t maxBytes)
{
    ReadResult result;
    const auto path = file.getFullPathName();

    // An empty path returns the result just as it was default-constructed.
    if (path.isEmpty())
        return result;

    // The kind is checked before opening, so a device is never even opened (opening some has effects).
    struct stat info;

    if (::stat (path.toRawUTF8(), &info) != 0)
    {
        result.error = errno;
        result.status = readStatusFor (result.error);
        return result;
    }

    if (! S_ISREG (info.st_mode))
    {
        result.status = ReadResult::Status::notAFile;
        return result;
    }

    // ... and again on what was opened, which may have been swapped meanwhile; O_NONBLOCK keeps a FIFO
    // swapped in from blocking the open.
    const auto fd = openRetrying (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
    {
        result.error = errno;
        result.status = readStatusFor (result.error);
        return result;
    }

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        // No errno describes a file that changed kind, so the error is set to zero.
        result.error = 0;
        result.status = ReadResult::Status::notAFile;
        ::close (fd);
        return result;
    }

    // The reported size is only a hint for the first allocation; the bytes read are what count.
    const auto hint = info.st_size > 0 ? juce::jmin ((size_t) info.st_size, maxBytes) : (size_t) 0;
    juce::MemoryBlock data (juce::jmax ((size_t) 4096, hint + 1));
    size_t total = 0;

    for (;;)
    {
        // The buffer doubles but never grows past maxBytes + 1, because one extra byte is enough
        // to prove the file too large. For example, with maxBytes 10000 it grows 4096, then 8192,
        // then 10001.
        if (total == data.getSize())
        {
            if (total > maxBytes)
                break;

            data.setSize (juce::jmin (total * 2, maxBytes + 1));
        }

        const auto got = ::read (fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            result.error = errno;
            result.status = ReadResult::Status::unreadable;
            ::close (fd);
            return result;
        }

        if (got == 0)
            break;

        total += (size_t) got;

        // The loop stops at the first byte past the limit, so a huge or endless file is never read
        // to its end.
        if (total > maxBytes)
            break;
    }

    ::close (fd);

    if (total > maxBytes)
    {
        result.status = ReadResult::Status::tooLarge;
        return result;
    }

    // Trims the buffer to the bytes actually read, which can differ from the size fstat reported.
    data.setSize (total);
    result.data = std::move (data);
    result.status = ReadResult::Status::ok;
    return result;
}

juce::String describe (const ReadResult& result)
{
    using Status = ReadResult::Status;

    switch (result.status)
    {
        case Status::ok: return {};
        case Status::missing: return "It does not exist (any more).";
        case Status::notAFile: return "It is not a file that can be read: it is a folder, a device, a pipe or a socket.";
        case Status::tooLarge: return "It is far larger than any file it could be.";
        case Status::unreadable: break;
    }

    // Only the unreadable status reaches this line, and its saved errno is shown.
    return "It can't be read (" + juce::String (std::strerror (result.error)) + ").";
}

WriteResult replaceFile (const juce::File& target, const void* data, size_t size)
{
    using Status = WriteResult::Status;
    const auto path = target.getFullPathName();

    if (path.isEmpty())
        return { Status::failed, EINVAL };

    struct stat existing;
    // lstat is used, not stat, so a symbolic link at the target is seen as a link rather than as
    // what it points to. errno is read only when lstat failed.
    const bool exists = ::lstat (path.toRawUTF8(), &existing) == 0;

    if (! exists && errno != ENOENT)
        return writeFailure (errno);

    // Only an existing regular file passes its owner and mode on to the new file. A symbolic link
    // at the target is replaced by the rename with a regular file that has the default mode.
    const bool keepMode = exists && S_ISREG (existing.st_mode);

    if (exists)
    {
        if (S_ISDIR (existing.st_mode))
            return { Status::isFolder, EISDIR };

        if (! S_ISREG (existing.st_mode) && ! S_ISLNK (existing.st_mode))
            return { Status::notAFile, 0 };

        if (keepMode)
        {
            // The permission bits are the user's word that the file may not change (root may write
            // anything, so access() alone would let root through).
            if ((existing.st_mode & 0222) == 0)
                return { Status::readOnlyFile, EACCES };

            // When the file system is mounted read-only, this returns EROFS and is reported as a
            // read-only disk. Any other refusal is reported as a read-only file.
            if (::access (path.toRawUTF8(), W_OK) != 0)
                return errno == EROFS ? WriteResult { Status::readOnlyDisk, EROFS } : WriteResult { Status::readOnlyFile, errno };
        }
    }

    // The temporary file is made in the target's own folder, because rename cannot move a file
    // across file systems.
    const auto folder = target.getParentDirectory().getFullPathName();
    juce::String temporaryPath;
    const auto fd = createTemporaryFile (folder, temporaryPath);

    if (fd < 0)
        return writeFailure (errno);

    // Closes and deletes the temporary file, so no hidden file is left behind after a failure.
    auto fail = [&] (int error)
    {
        ::close (fd);
        ::unlink (temporaryPath.toRawUTF8());
        return writeFailure (error);
    };

    if (keepMode)
    {
        // Owner first: a change of owner clears set-id bits, which the mode then puts back. Both are
        // as far as the file system allows (one without permissions refuses them).
        [[maybe_unused]] const auto owned = ::fchown (fd, existing.st_uid, existing.st_gid);
        [[maybe_unused]] const auto moded = ::fchmod (fd, existing.st_mode & 07777);
    }

    if (! writeAll (fd, static_cast<const char*> (data), size))
        return fail (errno);

    // A file system that can't sync says EINVAL; anything else (a late "no space", an I/O error)
    // means the bytes may not be on the disk.
    if (::fsync (fd) != 0 && errno != EINVAL)
        return fail (errno);

    struct stat written;

    if (::fstat (fd, &written) != 0)
        return fail (errno);

    // A size other than the one asked for is reported as EIO.
    if ((size_t) written.st_size != size)
        return fail (EIO);

    // close can report a write error that was held back, so it is checked before the rename makes
    // the new content visible.
    if (::close (fd) != 0)
    {
        const auto error = errno;
        ::unlink (temporaryPath.toRawUTF8());
        return writeFailure (error);
    }

    // rename replaces the target in one step. If it fails, the target is left as it was and the
    // temporary file is deleted.
    if (::rename (temporaryPath.toRawUTF8(), path.toRawUTF8()) != 0)
    {
        const auto error = errno;
        ::unlink (temporaryPath.toRawUTF8());
        return writeFailure (error);
    }

    syncFolder (folder);
    return { Status::written, 0 };
}

WriteResult replaceFileWithText (const juce::File& target, const juce::String& text)
{
    // Passes the UTF-8 bytes without the terminating zero.
    return replaceFile (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String describe (const WriteResult& result, const juce::File& target)
{
    using Status = WriteResult::Status;
    const auto folder = target.getParentDirectory().getFullPathName();

    switch (result.status)
    {
        case Status::written: return {};
        case Status::isFolder: return "A folder of that name is in the way, and a folder is never replaced.";
        case Status::notAFile: return "Something that is not a file (a device, a pipe or a socket) is in the way.";
        case Status::readOnlyFile: return "The file is read-only. Allow writing to it, or save under another name.";
        case Status::noSpace: return "There is no space left on the disk.";
        case Status::readOnlyDisk: return "The disk is read-only.";
        case Status::folderNotWritable: return "You may not write to the folder " + folder;
        case Status::nameTooLong: return "The name is too long for the file system. Choose a shorter name.";
        case Status::folderMissing: return "The folder " + folder + " does not exist.";
        case Status::failed: break;
    }

    // Only the failed status reaches this line, and its errno is shown.
    return "The system said: " + juce::String (std::strerror (result.error)) + ".";
}

juce::File resolveLinks (const juce::File& file)
{
    // Resolves the whole path when it exists. Otherwise it resolves just the parent folder and
    // adds the file name back, so a file that does not exist yet still gets a resolved location.
    // If neither resolves, it returns an empty File.
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return {};

    auto resolve = [] (const juce::String& p) -> juce::String
    {
        // With a null buffer, realpath allocates the result itself, and that memory is freed once
        // it has been copied.
        char* resolved = ::realpath (p.toRawUTF8(), nullptr);

        if (resolved == nullptr)
            return {};

        const auto result = juce::String (juce::CharPointer_UTF8 (resolved), juce::CharPointer_UTF8 (resolved + std::strlen (resolved)));
        std::free (resolved);
        return result;
    };

    if (const auto whole = resolve (path); whole.isNotEmpty())
        return juce::File (whole);

    // The root is its own parent, so this stops it from resolving the same failed path a second
    // time.
    if (file == file.getParentDirectory())
        return {};

    const auto folder = resolve (file.getParentDirectory().getFullPathName());

    if (folder.isEmpty())
        return {};

    return juce::File (folder).getChildFile (file.getFileName());
}

bool isInside (const juce::File& file, const juce::File& folder)
{
    const auto resolvedFolder = resolveLinks (folder);
    const auto resolvedFile = resolveLinks (file);
    // Both paths must resolve, and an empty File on either side means not inside. isAChildOf is
    // true at any depth below the folder, but not for the folder itself.
    return resolvedFolder != juce::File() && resolvedFile != juce::File() && resolvedFile.isAChildOf (resolvedFolder);
}
} // namespace Morvex::UserFiles

#pragma once

#include <juce_core/juce_core.h>

/** Reading and writing the files that come from users: presets, the settings file and the factory
    bank's copies. Each may be anything a file system can hold (a link to a device, a FIFO, a folder,
    a file too large to be ours, a name at the length limit), so every reader and writer of those
    files goes through here. Any thread; no state of its own. */
namespace Morvex::UserFiles
{
struct ReadResult
{
    enum class Status
    {
        ok,
        missing,    ///< nothing at the path, or a link to nothing
        notAFile,   ///< a folder, FIFO, device or socket
        tooLarge,   ///< more bytes than the limit
        unreadable, ///< exists, but could not be opened or read (permissions, I/O error)
    };

    Status status = Status::missing;
    /** What the file holds; empty unless status is ok. */
    juce::MemoryBlock data;
    /** The system's error number behind unreadable or missing (0 when none applies). */
    int error = 0;

    bool ok() const noexcept { return status == Status::ok; }
};

/** Reads a regular file of at most maxBytes bytes. Links are followed. Nothing but a regular file is
    read: the kind is checked before opening and again on the opened file, which is opened without
    waiting (a FIFO with no writer cannot block), and the bytes are counted while reading, so a file
    whose reported size is wrong (a device says 0) still stops at the limit. */
ReadResult readFile (const juce::File& file, size_t maxBytes);

/** Why a file could not be read, as the end of a sentence that begins with its name: "could not be
    read: it is a folder, not a file." */
juce::String describe (const ReadResult& result);

struct WriteResult
{
    enum class Status
    {
        written,
        isFolder,         ///< a folder stands at the path; it is never replaced
        notAFile,         ///< a FIFO, device or socket stands at the path
        readOnlyFile,     ///< the file there has no write permission; it is left alone
        noSpace,          ///< the disk (or the user's quota) is full
        readOnlyDisk,     ///< the file system is mounted read-only
        folderNotWritable, ///< no permission to create a file in the folder
        nameTooLong,      ///< the name or the path is longer than the file system allows
        folderMissing,    ///< the folder does not exist (or a part of the path is not a folder)
        failed,           ///< any other error (I/O error, ...); error holds the system's number
    };

    Status status = Status::failed;
    int error = 0;

    bool ok() const noexcept { return status == Status::written; }
    explicit operator bool() const noexcept { return ok(); }
};

/** Replaces the file at target with size bytes of data, so that it holds either its old contents or
    all of the new ones: the bytes go to a temporary file with a short hidden name in the same folder
    (its length never depends on target's), are flushed to the disk and checked, and the temporary
    file is then renamed over target. A regular file that is replaced keeps its permissions (and, where
    allowed, its owner); one without write permission is refused. A link at target is replaced by the
    file, not followed: callers that mean the link's target resolve it first. A folder or any other
    kind of file at target is never replaced. No folder is created. On any failure target is as it
    was and no temporary file is left behind. */
WriteResult replaceFile (const juce::File& target, const void* data, size_t size);

/** The same for text, written as UTF-8. */
WriteResult replaceFileWithText (const juce::File& target, const juce::String& text);

/** Why a write failed, as a sentence for the user naming the real cause. */
juce::String describe (const WriteResult& result, const juce::File& target);

/** The file with every link in its path resolved, ".." and "." removed: for a file that does not
    exist, its folder resolved and its name appended. A default juce::File when the folder does not
    exist either (or cannot be resolved). */
juce::File resolveLinks (const juce::File& file);

/** Whether file, with links resolved, lies inside folder (with links resolved), at any depth. */
bool isInside (const juce::File& file, const juce::File& folder);
} // namespace Morvex::UserFiles

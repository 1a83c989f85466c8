#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include <semaphore.h>

/** Carries work that arrives on the audio thread over to a worker thread of its own.

    Formats deliver host automation on the audio thread, and JUCE's VST3 and LV2 wrappers do so
    just before they call processBlock. Applying it there would mean computing stage coefficients
    under the filters' writer locks, starting the model's timer or suspending processing: all
    things the audio thread must never wait for. The audio thread only marks what is due (atomics)
    and posts a semaphore (no lock); the worker wakes and runs the work.

    Which thread is the audio thread: any thread inside a block (BlockScope), and, for parameter
    changes, any thread other than the message thread. That covers the whole of a host's process
    call in every format, its first call on a new thread included; a change from some other host
    thread is merely applied a moment later by the worker. Our VST3 wrapper holds a BlockScope for
    its whole audio call, so that a program the host automates in its audio stream is known to come
    from the audio thread. Program changes are taken for the audio thread's only from inside a
    block: anywhere else they run at once, on the host's own thread, so that what the host reads
    back and saves follows the order it made its calls in. */
class AudioThreadHandOff : private juce::Thread
{
public:
    /** applyParameters runs when parameters were marked (it takes the marks with takeParameters);
        loadProgram runs for a requested program; announceValues runs after a program was put in
        place on the audio thread, to tell the host the values it brought. */
    AudioThreadHandOff (std::function<void()> applyParameters, std::function<void (int)> loadProgram,
                        std::function<void()> announceValues);
    ~AudioThreadHandOff() override;

    /** Starts the worker if it isn't running. Call off the audio thread. */
    void start();

    /** Marks the calling thread as running a block for its lifetime (without a thread_local, so
        that a host's new audio thread allocates nothing for it). */
    class BlockScope
    {
    public:
        BlockScope() noexcept;
        ~BlockScope() noexcept;

        BlockScope (const BlockScope&) = delete;
        BlockScope& operator= (const BlockScope&) = delete;

    private:
        const int slot;
    };

    /** True on a thread that is inside a block. */
    static bool isInsideBlock() noexcept;

    /** True where a parameter change must not wait: inside a block, or on any thread other than
        the message thread (a format's process call delivers changes before its block begins). */
    static bool mayBeAudioThread() noexcept;

    /** Audio thread: the parameter's value is stored; applying it is left to the worker. */
    void deferParameter (int index) noexcept;

    /** Audio thread: the program change is left to the worker (the newest request wins). */
    void deferProgram (int index) noexcept;

    /** Audio thread: the values of a program put in place there are announced by the worker. */
    void deferAnnouncement() noexcept;

    /** The parameter marks, cleared: one bit per index. */
    std::uint32_t takeParameters() noexcept;

    /** Forgets a program change that the worker has not started (a later whole load supersedes it). */
    void cancelProgram() noexcept;

    /** True while marks are waiting for the worker or it is working on them. */
    bool hasPendingWork() const noexcept;

private:
    void run() override;
    void wake() noexcept;

    std::function<void()> applyParameters;
    std::function<void (int)> loadProgram;
    std::function<void()> announceValues;
    std::atomic<std::uint32_t> pendingParameters { 0 };
    std::atomic<int> pendingProgram { -1 };
    std::atomic<bool> pendingAnnouncement { false };
    std::atomic<bool> working { false };
    sem_t semaphore;
};

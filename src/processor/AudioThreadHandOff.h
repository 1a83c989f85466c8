#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include <semaphore.h>

/** Carries work that arrives on the audio thread over to a worker thread of its own.

    Some formats deliver host automation and program changes on the audio thread, just before a
    block. Applying them there would mean computing stage coefficients under the filters' writer
    locks, starting the model's timer and suspending processing: all things the audio thread must
    never wait for. The audio thread only marks what is due (atomics) and posts a semaphore (no
    lock); the worker wakes, takes the marks and runs the work. */
class AudioThreadHandOff : private juce::Thread
{
public:
    /** applyParameter runs for each marked parameter index; loadProgram for a requested program. */
    AudioThreadHandOff (std::function<void (int)> applyParameter, std::function<void (int)> loadProgram);
    ~AudioThreadHandOff() override;

    /** Starts the worker if it isn't running. Call off the audio thread. */
    void start();

    /** Remembers the calling thread as the one that runs blocks. Call at the top of every block. */
    void markAudioThread() noexcept { audioThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed); }

    bool isAudioThread() const noexcept
    {
        return juce::Thread::getCurrentThreadId() == audioThread.load (std::memory_order_relaxed);
    }

    /** Audio thread: the parameter's value is stored; applying it is left to the worker. */
    void deferParameter (int index) noexcept;

    /** Audio thread: the program change is left to the worker (the newest request wins). */
    void deferProgram (int index) noexcept;

    /** True while marks are waiting for the worker. */
    bool hasPendingWork() const noexcept;

private:
    void run() override;
    void wake() noexcept;

    std::function<void (int)> applyParameter;
    std::function<void (int)> loadProgram;
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr };
    std::atomic<std::uint32_t> pendingParameters { 0 };
    std::atomic<int> pendingProgram { -1 };
    std::atomic<bool> working { false };
    sem_t semaphore;
};

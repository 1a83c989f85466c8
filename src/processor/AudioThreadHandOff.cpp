#include "AudioThreadHandOff.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cerrno>

namespace
{
/** The threads inside a block of any instance, one slot each, found by thread ID. Not a
    thread_local: in a library a host loads with dlopen, the first use of one on a new thread may
    make the C library allocate that thread's copy, and the audio thread never allocates. A thread
    finds its own slot only, so relaxed order is enough: it sees its own writes. A thread that finds
    every slot taken (more threads inside blocks at once than there are slots) counts as outside a
    block: a program change it asks for then runs at once instead of on the worker. */
std::array<std::atomic<juce::Thread::ThreadID>, 64> blockThreads {};
/** Slots at this index and above have never been taken, so a search stops there. */
std::atomic<size_t> blockSlotsUsed { 0 };

int findBlockSlot (juce::Thread::ThreadID thread) noexcept
{
    const auto used = blockSlotsUsed.load (std::memory_order_relaxed);

    for (size_t slot = 0; slot < used; ++slot)
        if (blockThreads[slot].load (std::memory_order_relaxed) == thread)
            return (int) slot;

    return -1;
}

int takeBlockSlot (juce::Thread::ThreadID thread) noexcept
{
    for (size_t slot = 0; slot < blockThreads.size(); ++slot)
    {
        juce::Thread::ThreadID free = nullptr;

        if (blockThreads[slot].load (std::memory_order_relaxed) == nullptr
            && blockThreads[slot].compare_exchange_strong (free, thread, std::memory_order_relaxed))
        {
            auto used = blockSlotsUsed.load (std::memory_order_relaxed);
            while (used <= slot && ! blockSlotsUsed.compare_exchange_weak (used, slot + 1, std::memory_order_relaxed))
            {
            }

            return (int) slot;
        }
    }

    return -1;
}
} // namespace

AudioThreadHandOff::AudioThreadHandOff (std::function<void()> applyParametersToUse,
                                        std::function<void (int)> loadProgramToUse,
                                        std::function<void()> announceValuesToUse)
    : juce::Thread ("Lowgrinder hand-off"),
      applyParameters (std::move (applyParametersToUse)),
      loadProgram (std::move (loadProgramToUse)),
      announceValues (std::move (announceValuesToUse))
{
    sem_init (&semaphore, 0, 0);
}

AudioThreadHandOff::~AudioThreadHandOff()
{
    signalThreadShouldExit();
    wake();
    stopThread (5000);
    sem_destroy (&semaphore);
}

void AudioThreadHandOff::start()
{
    if (! isThreadRunning())
        startThread();
}

// A block inside a block on the same thread (a host that processes from within a callback) keeps
// the outer one's slot.
AudioThreadHandOff::BlockScope::BlockScope() noexcept
    : slot (isInsideBlock() ? -1 : takeBlockSlot (juce::Thread::getCurrentThreadId()))
{
}

AudioThreadHandOff::BlockScope::~BlockScope() noexcept
{
    if (slot >= 0)
        blockThreads[(size_t) slot].store (nullptr, std::memory_order_relaxed);
}

bool AudioThreadHandOff::isInsideBlock() noexcept
{
    return findBlockSlot (juce::Thread::getCurrentThreadId()) >= 0;
}

bool AudioThreadHandOff::mayBeAudioThread() noexcept
{
    if (isInsideBlock())
        return true;

    // Not isThisTheMessageThread(): it takes a lock. The id changes only when a host moves JUCE's
    // message thread, which it does not do while it delivers changes.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->getCurrentMessageThread() != juce::Thread::getCurrentThreadId();
}

void AudioThreadHandOff::deferParameter (int index) noexcept
{
    if (index < 0 || index >= 32)
        return;

    pendingParameters.fetch_or (std::uint32_t { 1 } << index, std::memory_order_release);
    wake();
}

void AudioThreadHandOff::deferProgram (int index) noexcept
{
    pendingProgram.store (index, std::memory_order_release);
    wake();
}

void AudioThreadHandOff::deferAnnouncement() noexcept
{
    pendingAnnouncement.store (true, std::memory_order_release);
    wake();
}

std::uint32_t AudioThreadHandOff::takeParameters() noexcept
{
    return pendingParameters.exchange (0, std::memory_order_acq_rel);
}

void AudioThreadHandOff::cancelProgram() noexcept
{
    pendingProgram.store (-1, std::memory_order_release);
}

bool AudioThreadHandOff::hasPendingWork() const noexcept
{
    return working.load (std::memory_order_acquire) || pendingParameters.load (std::memory_order_acquire) != 0
           || pendingProgram.load (std::memory_order_acquire) >= 0 || pendingAnnouncement.load (std::memory_order_acquire);
}

void AudioThreadHandOff::wake() noexcept
{
    sem_post (&semaphore); // lock-free: an atomic increment and, when the worker sleeps, a futex wake
}

void AudioThreadHandOff::run()
{
    while (! threadShouldExit())
    {
        // Sleeps until the audio thread (or the destructor) posts.
        while (sem_wait (&semaphore) != 0 && errno == EINTR)
        {
        }

        if (threadShouldExit())
            break;

        working.store (true, std::memory_order_release);

        // A program change first: its full push supersedes single values marked before it.
        const auto program = pendingProgram.exchange (-1, std::memory_order_acq_rel);
        if (program >= 0)
            loadProgram (program);

        if (pendingParameters.load (std::memory_order_acquire) != 0)
            applyParameters();

        if (pendingAnnouncement.exchange (false, std::memory_order_acq_rel))
            announceValues();

        working.store (false, std::memory_order_release);
    }
}

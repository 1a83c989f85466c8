#include "AudioThreadHandOff.h"

#include <juce_events/juce_events.h>

#include <cerrno>

namespace
{
thread_local bool insideBlock = false;
} // namespace

AudioThreadHandOff::AudioThreadHandOff (std::function<void()> applyParametersToUse,
                                        std::function<void (int)> loadProgramToUse)
    : juce::Thread ("Lowgrinder hand-off"),
      applyParameters (std::move (applyParametersToUse)),
      loadProgram (std::move (loadProgramToUse))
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

AudioThreadHandOff::BlockScope::BlockScope() noexcept : wasInside (insideBlock)
{
    insideBlock = true;
}

AudioThreadHandOff::BlockScope::~BlockScope() noexcept
{
    insideBlock = wasInside;
}

bool AudioThreadHandOff::isInsideBlock() noexcept
{
    return insideBlock;
}

bool AudioThreadHandOff::mayBeAudioThread() noexcept
{
    if (insideBlock)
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
           || pendingProgram.load (std::memory_order_acquire) >= 0;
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

        working.store (false, std::memory_order_release);
    }
}

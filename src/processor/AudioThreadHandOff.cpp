#include "AudioThreadHandOff.h"

#include <cerrno>

AudioThreadHandOff::AudioThreadHandOff (std::function<void (int)> applyParameterToUse,
                                        std::function<void (int)> loadProgramToUse)
    : juce::Thread ("Lowgrinder hand-off"),
      applyParameter (std::move (applyParameterToUse)),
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

        auto marks = pendingParameters.exchange (0, std::memory_order_acq_rel);
        for (int index = 0; marks != 0; ++index, marks >>= 1)
            if ((marks & 1u) != 0)
                applyParameter (index);

        working.store (false, std::memory_order_release);
    }
}

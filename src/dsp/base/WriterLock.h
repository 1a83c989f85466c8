#pragma once

#include <mutex>

/** Takes a writers' mutex: at once, without a blocking call, when it is free; a writer waits only
    when another writer holds it. The audio thread writes coefficients only for a restart or
    initialise it does itself (in a render faster than real time), and only while it holds the
    chain's controls, which every other writer takes first: it always finds these free, so it never
    waits and makes no blocking call. */
[[nodiscard]] inline std::unique_lock<std::mutex> takeWriterLock (std::mutex& mutex)
{
    std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);

    if (! lock.owns_lock())
        lock.lock();

    return lock;
}

// A host may create, run and destroy the processor on a thread of its own while the message thread
// runs the model's timer (an LV2 host frees instances on its own thread; JUCE's LV2 wrapper runs a
// message thread inside the plug-in). Run it under AddressSanitizer and ThreadSanitizer too.

#include "ProcessorTestSupport.h"

#include <atomic>

using namespace ProcessorTestSupport;

/** Each round: prepare, play, change the factor to "8 x" so that the model's timer has a restart to
    run, and destroy the processor from the host's thread, preferably while the message thread is in
    the middle of that restart. At least twelve rounds, and more (for a minute at most) until one
    destroy has landed inside a restart: a loaded machine may let the restarts slip by. */
TEST (ProcessorLifetime, DestroyedOnAHostThreadWhileTheTimerRuns)
{
    constexpr int minimumRounds = 12;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    std::atomic<bool> done { false };
    std::atomic<int> destroyedDuringARestart { 0 }, restartsReached { 0 }, rounds { 0 };

    std::thread host ([&]
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;

        for (; rounds.load() < minimumRounds || (destroyedDuringARestart.load() == 0 && std::chrono::steady_clock::now() < deadline);
             ++rounds)
        {
            auto processor = makeProcessor();
            processor->prepareToPlay (48000.0, 512);
            processor->getParameterByIndex (8)->setValueNotifyingHost (1.0f);
            processor->waitForHandedOverChanges();

            // Play through the fade-out until the model waits for its restart.
            for (int i = 0; i < 64 && ! processor->drive.isRestartPending(); ++i)
            {
                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < 512; ++s)
                        block.setSample (c, s, 0.3f * std::sin (0.05f * (float) (s + 512 * i)));

                processor->processBlock (block, midi);
            }

            if (processor->drive.isRestartPending())
                ++restartsReached;

            // The tick's restart settles the circuit for some milliseconds: go while it does. The
            // message thread's timer starts it (or finishes it unseen) however long that takes.
            while (processor->drive.isSettled() && processor->drive.isRestartPending()
                   && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();

            if (! processor->drive.isSettled())
                ++destroyedDuringARestart;

            processor.reset();
        }

        done = true;
    });

    runMessageLoopUntil ([&] { return done.load(); });
    host.join();

    // What the destroyed models left to the message thread goes now.
    handlePendingMessages();

    EXPECT_EQ (restartsReached.load(), rounds.load());
    EXPECT_GT (destroyedDuringARestart.load(), 0) << "in " << rounds.load() << " rounds";
}

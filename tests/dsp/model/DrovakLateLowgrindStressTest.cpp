#include "model/LowgrindModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace modeltest;

/** One thread processes blocks while another changes the oversampling factor and the on/bypass
    switch and runs the timer's callback, as the message thread does: restarts and settles must
    never run the circuit together with the audio thread (run this under ThreadSanitizer too). */
TEST (LowgrindModelStress, FactorChangesAndTicksWhileProcessing)
{
    DrovakLateLowgrind model;
    prepare (model, 48000.0f, 256, defaults());

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&]
    {
        StereoSignal signal (256, 220.0, 0.4f, 48000.0f);
        const auto source = signal;

        while (running.load())
        {
            signal = source;
            model.processStereo (signal.left.data(), signal.right.data(), 256);

            if (! allFinite (signal.left) || ! allFinite (signal.right))
                finite = false;

            ++blocks;
        }
    });

    // For a second and a half, and on a slow (sanitised, loaded) machine on until the blocks and a
    // restart have been seen (a model that shows neither is reported after five minutes).
    std::mt19937 random (1234);
    const auto began = std::chrono::steady_clock::now();
    int restartsSeen = 0;
    const auto enough = [&]
    {
        const auto elapsed = std::chrono::steady_clock::now() - began;
        return elapsed > std::chrono::minutes (5)
               || (elapsed > std::chrono::milliseconds (1500) && blocks.load() > 10 && restartsSeen > 0);
    };

    while (! enough())
    {
        // One to three changes between ticks, with short waits: a factor change made in bypass and
        // a switch-on before the tick, a switch-off and on again before the settle, fades that run
        // into silence and restart.
        for (int action = 0, count = 1 + (int) (random() % 3); action < count; ++action)
        {
            if (random() % 3 != 0)
                change (model, 8, (float) (random() % 4) / 3.0f);
            else
                change (model, 0, (random() % 2) == 0 ? 0.0f : 1.0f);

            std::this_thread::sleep_for (std::chrono::milliseconds (random() % 4));
        }

        if (model.isRestartPending())
            ++restartsSeen;

        model.timerCallback();
    }

    running = false;
    audio.join();
    model.stopTimer();

    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (restartsSeen, 0);

    // Quiet again: the model settles into a consistent state and plays.
    change (model, 0, 1.0f);
    StereoSignal signal (256 * 188, 220.0, 0.4f, 48000.0f);

    for (int start = 0; start < 256 * 188; start += 256)
    {
        model.processStereo (signal.left.data() + start, signal.right.data() + start, 256);
        model.timerCallback();
    }

    model.stopTimer();
    EXPECT_EQ (model.getTransitionState(), DrovakLateLowgrind::Active);
    EXPECT_EQ (model.getCircuit().getAppliedIndex(), model.getRequestedOversampling());
    EXPECT_EQ (model.getDryAligner().getAppliedIndex(), model.getRequestedOversampling());
    EXPECT_TRUE (allFinite (signal.left));
}

/** A host's automation stores factors on its own thread, without pause, while the timer restarts
    the circuit: each restart rebuilds the circuit (its working rate, filters and applied index) and
    the dry aligner at one and the same factor, and once the automation stops the last factor asked
    for is the one both end on (run this under ThreadSanitizer too). */
TEST (LowgrindModelStress, FactorsStoredDuringRestartsNeverSplitTheCircuitFromTheAligner)
{
    constexpr float rate = 48000.0f;
    DrovakLateLowgrind model;
    prepare (model, rate, 256, withValue (defaults(), 0, 0.0f)); // off: a tick restarts at once

    std::atomic<bool> running { true };
    std::atomic<int> stores { 0 };

    std::thread automation ([&]
    {
        for (int i = 0; running.load (std::memory_order_relaxed); ++i)
        {
            model.setParameter (8, (float) (1 + i % 3) / 3.0f);
            stores.fetch_add (1, std::memory_order_relaxed);
        }
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    while (stores.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();

    if (stores.load() == 0)
    {
        running = false;
        automation.join();
        FAIL() << "the automation thread never stored a factor";
    }

    int restarts = 0;
    bool split = false;

    for (int i = 0; i < 40 && ! split; ++i)
    {
        const int before = model.getAppliedOversampling();
        model.applyParameter (8);
        model.timerCallback();

        if (model.getAppliedOversampling() != before)
            ++restarts;

        const auto& circuit = model.getCircuit();
        const int applied = circuit.getAppliedIndex();
        const float workingRate = circuit.getWorkingSampleRate();
        const int aligned = model.getDryAligner().getAppliedIndex();
        split = aligned != applied || workingRate != rate * (float) OversamplingFilterTable::rateFactorOfIndex (applied);

        EXPECT_FALSE (split) << "after restart " << restarts << ": the circuit at index " << applied << " and "
                             << workingRate << " Hz, the aligner at index " << aligned;
    }

    running = false;
    automation.join();

    EXPECT_GT (restarts, 0);

    // Quiet again: the stored factor's request comes, and its restart.
    model.applyParameter (8);
    model.timerCallback();
    model.stopTimer();
    EXPECT_FALSE (model.isRestartPending());
    EXPECT_EQ (model.getCircuit().getAppliedIndex(), model.getRequestedOversampling());
    EXPECT_EQ (model.getDryAligner().getAppliedIndex(), model.getRequestedOversampling());
}

/** While other threads hammer the switch and factor requests and run the timer's callback, no
    block whose wet path was audible comes out as the raw input: requests from other threads wait
    for the next block, and the timer touches the circuit only while it is silent or bypassed. */
TEST (LowgrindModelStress, NoRawBlockWhileTheWetPathIsAudible)
{
    constexpr int blockSize = 64;
    DrovakLateLowgrind model;
    prepare (model, 48000.0f, blockSize, defaults());

    std::atomic<bool> running { true };
    std::atomic<int> audibleBlocks { 0 }, rawBlocks { 0 };

    std::thread audio ([&]
    {
        const StereoSignal source (blockSize * 64, 220.0, 0.4f, 48000.0f);

        for (int block = 0; running.load(); block = (block + 1) % 64)
        {
            auto left = std::vector<float> (source.left.begin() + block * blockSize, source.left.begin() + (block + 1) * blockSize);
            auto right = std::vector<float> (source.right.begin() + block * blockSize, source.right.begin() + (block + 1) * blockSize);
            const auto inLeft = left;

            // Only this thread changes an audible state, so what it reads here holds for the block.
            const int state = model.getTransitionState();
            const bool audible = state == DrovakLateLowgrind::Active
                                 || ((state == DrovakLateLowgrind::FadeInFromBypass || state == DrovakLateLowgrind::FadeInFromSilence
                                      || state == DrovakLateLowgrind::FadeOutToBypass || state == DrovakLateLowgrind::FadeOutToSilence)
                                     && model.getWetGain() >= 0.05f);

            model.processStereo (left.data(), right.data(), blockSize);

            if (audible)
            {
                ++audibleBlocks;

                if (left == inLeft)
                    ++rawBlocks;
            }
        }
    });

    std::thread ticks ([&]
    {
        while (running.load())
        {
            model.timerCallback();
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    // Mostly requests that change nothing (the switch stays on), some that switch off and on, and
    // factor changes now and then; for a second at least, and until enough audible blocks have been
    // seen, however slowly a sanitised build on a busy machine gets them out (a model that never
    // becomes audible again is reported after five minutes).
    std::mt19937 random (99);
    const auto start = std::chrono::steady_clock::now();
    const auto enough = [&]
    {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        return elapsed > std::chrono::minutes (5) || (elapsed > std::chrono::seconds (1) && audibleBlocks.load() >= 200);
    };

    for (int i = 0; ! enough(); ++i)
    {
        const auto pick = random() % 1000;

        if (pick < 900)
            change (model, 0, 1.0f);
        else if (pick < 990)
            change (model, 0, (random() % 2) == 0 ? 0.0f : 1.0f);
        else
            change (model, 8, (float) (random() % 4) / 3.0f);

        if (i % 16 == 0)
            std::this_thread::sleep_for (std::chrono::microseconds (random() % 500));
    }

    running = false;
    audio.join();
    ticks.join();
    model.stopTimer();

    EXPECT_GE (audibleBlocks.load(), 200);
    EXPECT_EQ (rawBlocks.load(), 0) << "of " << audibleBlocks.load() << " audible blocks";
}

/** Pot changes arrive on every road at once: raised on the audio thread and left to a worker that
    comes in time or late, and made by an editor thread that applies them itself; the audio thread
    applies what the worker leaves too long. Once the changes stop, every pot stage ends on the
    coefficients of its newest position, exactly those of a model prepared there: no change is lost
    and no late set takes a stage back to an older position (run this under ThreadSanitizer too). */
TEST (LowgrindModelStress, PotChangesFromEveryRoadEndOnTheNewestPositions)
{
    constexpr int blockSize = 128;
    const int pots[] = { DrovakLateLowgrind::gainIndex, DrovakLateLowgrind::lowIndex, DrovakLateLowgrind::highIndex,
                         DrovakLateLowgrind::presenceIndex, DrovakLateLowgrind::volumeIndex };
    DrovakLateLowgrind model;
    prepare (model, 48000.0f, blockSize, defaults());

    std::atomic<bool> running { true };
    std::atomic<std::uint32_t> leftToWorker { 0 };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        std::mt19937 random (7);
        StereoSignal signal (blockSize, 220.0, 0.4f, 48000.0f);

        while (running.load())
        {
            if (random() % 3 == 0)
            {
                const int index = pots[random() % 5];
                model.setParameter (index, (float) (random() % 1001) / 1000.0f);
                model.raiseTransitionRequest (index);
                leftToWorker.fetch_or (1u << index);
            }

            model.processStereo (signal.left.data(), signal.right.data(), blockSize);
            ++blocks;
        }
    });

    std::thread worker ([&]
    {
        std::mt19937 random (8);

        while (running.load())
        {
            auto marks = leftToWorker.exchange (0);

            for (int index = 0; marks != 0; ++index, marks >>= 1)
                if ((marks & 1u) != 0)
                    model.applyParameter (index);

            std::this_thread::sleep_for (std::chrono::microseconds (random() % 400));
        }
    });

    std::mt19937 random (9);
    const auto start = std::chrono::steady_clock::now();

    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds (800) || blocks.load() < 2000)
    {
        change (model, pots[random() % 5], (float) (random() % 1001) / 1000.0f);
        std::this_thread::sleep_for (std::chrono::microseconds (random() % 300));
    }

    running = false;
    audio.join();
    worker.join();

    // Quiet: long enough for every ramp to end.
    auto values = defaults();
    for (const int index : pots)
        values[(size_t) index] = model.getParameter (index);

    DrovakLateLowgrind reference;
    prepare (reference, 48000.0f, blockSize, values);

    for (auto* m : { &model, &reference })
        run (*m, StereoSignal (blockSize * 200, 220.0, 0.4f, 48000.0f), blockSize);

    const auto& chain = model.getCircuit();
    const auto& expected = reference.getCircuit();
    EXPECT_FALSE (model.hasPendingPotChange());
    EXPECT_EQ (chain.getGainStage().getCurrentCoefficients(), expected.getGainStage().getCurrentCoefficients());
    EXPECT_EQ (chain.getPostGainStage1().getCurrentCoefficients(), expected.getPostGainStage1().getCurrentCoefficients());
    EXPECT_EQ (chain.getPresenceStage().getCurrentCoefficients(), expected.getPresenceStage().getCurrentCoefficients());
    EXPECT_EQ (chain.getVolumeStage().getCurrentCoefficients(), expected.getVolumeStage().getCurrentCoefficients());
    EXPECT_EQ (chain.getToneStage().getCurrentCoefficients(), expected.getToneStage().getCurrentCoefficients());
}

// Instances created, processed, automated and destroyed on threads that are not the message thread,
// as a host may do (an LV2 host frees an instance on its own thread while JUCE's LV2 wrapper runs a
// message thread of its own inside the plug-in), each with the model's timer busy: a factor change
// was just made, so a restart is due or running when the instance goes.

#include "Battery.h"
#include "HostParameters.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace Battery
{
void checkLifecycleOffMessageThread (Bench& bench, Tally& tally)
{
    constexpr int workers = 2, roundsPerWorker = 16, blockSize = 512;

    std::atomic<int> running { workers }, destroyed { 0 };
    std::atomic<bool> finite { true };
    std::mutex errorLock;
    juce::String firstError;

    // The host keeps its own books of instances in order: two threads never create, prepare or destroy
    // at the same moment. JUCE's VST3 host shares one module handle between its instances unguarded,
    // and JUCE's LV2 host saves and restores an instance's state in prepareToPlay through the one lilv
    // world all its instances share, which is not safe from two threads at once.
    std::mutex bookkeeping;

    auto worker = [&] (int index)
    {
        std::mt19937 random ((unsigned int) (1009 + index));
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);

        for (int round = 0; round < roundsPerWorker; ++round)
        {
            const auto rate = round % 2 == 0 ? 48000.0 : 44100.0;
            juce::String error;

            // From a thread other than the message thread, JUCE's host has the message thread create
            // the instance and waits for it; everything after happens on this thread.
            std::unique_lock<std::mutex> books (bookkeeping);
            auto instance = bench.loader.instantiate (bench.description, rate, blockSize, error);
            if (instance == nullptr)
            {
                books.unlock();
                const std::lock_guard<std::mutex> lock (errorLock);
                firstError = firstError.isEmpty() ? error : firstError;
                break;
            }

            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::stereo());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            instance->setBusesLayout (layout);
            instance->enableAllBuses();
            instance->prepareToPlay (rate, blockSize);
            books.unlock();

            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            auto* oversampling = findParameter (*instance, "oversampling");
            const auto& parameters = instance->getParameters();

            // Random automation, then a new factor: the wet path fades out over a quarter of a second,
            // after which the model's timer is due to restart the circuit at the new factor.
            const auto blocksToSilence = (int) (0.3 * rate / blockSize) + 1;
            for (int block = 0; block < 4 + blocksToSilence; ++block)
            {
                if (block < 4)
                    for (auto* parameter : parameters)
                        if (parameter != instance->getBypassParameter() && parameter != oversampling && unit (random) < 0.3f)
                            parameter->setValueNotifyingHost (unit (random));

                if (block == 4 && oversampling != nullptr)
                    oversampling->setValueNotifyingHost ((float) (1 + round % 3) / 3.0f);

                fill (buffer, Signal::noise, random, block * blockSize, rate);
                instance->processBlock (buffer, midi);
                Scan scanned;
                scan (buffer, blockSize, scanned);
                if (! scanned.finite)
                    finite = false;
            }

            // Destroyed at a different moment of the timer's 100 ms period each time, also while its
            // restart runs.
            std::this_thread::sleep_for (std::chrono::milliseconds ((int) (unit (random) * 130.0f)));
            books.lock();
            {
                // JUCE's hosting objects belong to the message thread, and their timers run there:
                // holding its lock keeps them still while the instance goes here, on this thread.
                // JUCE's host then runs its teardown on this thread too, so the plug-in is destroyed
                // off the message thread, as a host's own thread destroys it.
                const juce::MessageManagerLock messageThreadStill;
                instance.reset();
            }
            books.unlock();
            ++destroyed;
        }

        --running;
    };

    std::vector<std::thread> threads;
    for (int index = 0; index < workers; ++index)
        threads.emplace_back (worker, index);

    // The message thread keeps running, as in a host: instances are created on it.
    while (running.load() > 0)
        pumpMessages (5);

    for (auto& thread : threads)
        thread.join();

    tally.check (juce::String (workers * roundsPerWorker)
                     + " instances created, processed, automated (a factor change each) and destroyed on two other threads",
                 destroyed.load() == workers * roundsPerWorker && finite.load(),
                 firstError.isNotEmpty() ? firstError : (finite.load() ? juce::String ("not all were made") : "output not finite"));
}
} // namespace Battery

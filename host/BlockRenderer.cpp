#include "BlockRenderer.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
/** The host's automation: applies the changes it is handed on a thread of its own. */
class AutomationThread
{
public:
    explicit AutomationThread (const std::function<void (const TimedChange&)>& onAppliedToUse)
        : onApplied (onAppliedToUse), thread ([this] { run(); })
    {
    }

    ~AutomationThread()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    /** Applies the changes and returns once they are set. */
    void apply (const TimedChange* first, const TimedChange* last)
    {
        std::unique_lock<std::mutex> lock (mutex);
        begin = first;
        end = last;
        wake.notify_all();
        done.wait (lock, [this] { return begin == nullptr; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock (mutex);

        for (;;)
        {
            wake.wait (lock, [this] { return quit || begin != nullptr; });
            if (quit)
                return;

            for (auto* change = begin; change != end; ++change)
            {
                change->setting.parameter->setValueNotifyingHost (change->setting.value);
                if (onApplied)
                    onApplied (*change);
            }

            begin = end = nullptr;
            done.notify_all();
        }
    }

    const std::function<void (const TimedChange&)>& onApplied;
    std::mutex mutex;
    std::condition_variable wake, done;
    const TimedChange* begin = nullptr;
    const TimedChange* end = nullptr;
    bool quit = false;
    std::thread thread;
};
/** The transport of a host playing its timeline from the render's first sample, as a host's is
    while it plays or bounces: a plug-in then takes parameter values from the audio stream only, not
    also from its edit controller (JUCE's VST3 wrapper does so while the transport stops, where a
    value the controller passes on later than the stream would land at a place the clock chose). */
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    explicit RenderPlayHead (double sampleRateToUse) : sampleRate (sampleRateToUse) {}

    void setBlockStart (juce::int64 sample) noexcept { blockStart.store (sample, std::memory_order_relaxed); }

    juce::Optional<PositionInfo> getPosition() const override
    {
        const auto sample = blockStart.load (std::memory_order_relaxed);
        PositionInfo position;
        position.setIsPlaying (true);
        position.setTimeInSamples (sample);
        position.setTimeInSeconds (sampleRate > 0.0 ? (double) sample / sampleRate : 0.0);
        return position;
    }

private:
    const double sampleRate;
    std::atomic<juce::int64> blockStart { 0 };
};
} // namespace

void renderBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, int blockSize,
                   const std::vector<TimedChange>& changes, const std::function<void (const TimedChange&)>& onApplied,
                   BlockPace* pace)
{
    AutomationThread automation (onApplied);
    std::atomic<bool> finished { false };
    RenderPlayHead playHead (instance.getSampleRate());
    auto* const previousPlayHead = instance.getPlayHead();
    instance.setPlayHead (&playHead);

    std::thread audioThread ([&]
    {
        juce::MidiBuffer midi;
        const auto numSamples = (juce::int64) audio.getNumSamples();
        size_t next = 0;

        for (juce::int64 start = 0; start < numSamples;)
        {
            auto due = next;
            while (due < changes.size() && changes[due].sample <= start)
                ++due;

            if (due > next)
            {
                automation.apply (changes.data() + next, changes.data() + due);
                next = due;
            }

            auto end = std::min (numSamples, start + blockSize);
            if (next < changes.size())
                end = std::min (end, std::max (start + 1, changes[next].sample));

            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), (int) start,
                                            (int) (end - start));
            playHead.setBlockStart (start);
            if (pace != nullptr)
            {
                pace->holdTo (start);
                pace->record (start);
            }
            {
                const juce::ScopedLock lock (instance.getCallbackLock());
                instance.processBlock (block, midi);
            }
            start = end;
        }

        if (pace != nullptr)
            pace->record (numSamples);

        // Changes due at or after the end still reach the plug-in, as they would in a host.
        if (next < changes.size())
            automation.apply (changes.data() + next, changes.data() + changes.size());

        finished = true;
    });

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        while (! finished.load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    audioThread.join();
    instance.setPlayHead (previousPlayHead);
}

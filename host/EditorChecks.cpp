#include "EditorChecks.h"

#include "EditorCommand.h"

#include <atomic>
#include <cmath>
#include <iostream>
#include <random>
#include <thread>

namespace
{
constexpr int numOpenings = 16;
constexpr int blockSize = 1024;

/** Processes noise in blocks on its own thread, as a host's audio thread does, until stopped. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioProcessor& p) : processor (p), thread ([this] { run(); }) {}
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    int blocksDone() const noexcept { return blocks.load(); }
    bool outputFinite() const noexcept { return finite.load(); }

    /** Waits, running the message loop, until the thread finished two more blocks; false when it
        didn't within thirty seconds (the thread is then stuck, not slow). */
    bool waitForProgress()
    {
        const auto target = blocksDone() + 2;
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        while (blocksDone() < target)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            pumpMessageLoop (5);
        }
        return true;
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

        while (running)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, noise (random));

            processor.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        finite = false;

            ++blocks;
            std::this_thread::yield();
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::thread thread;
};

juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

void checkOpenCloseWhileProcessing (juce::AudioPluginInstance& instance, const EditorCheckRecorder& check)
{
    auto* gain = parameterNamed (instance, "gain");
    std::mt19937 random (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    int opened = 0;
    bool audioKeptGoing = true;
    juce::String stuckAt;

    AudioThread audio (instance);

    for (int i = 0; i < numOpenings; ++i)
    {
        {
            HostedEditorWindow window (instance);
            if (window.editor() != nullptr)
                ++opened;

            // The editor's refresh runs while the host automates and the audio thread processes.
            for (int tick = 0; tick < 3; ++tick)
            {
                if (gain != nullptr)
                    gain->setValueNotifyingHost (unit (random));
                pumpMessageLoop (45);
            }

            if (! audio.waitForProgress() && audioKeptGoing)
            {
                audioKeptGoing = false;
                stuckAt = "while editor " + juce::String (i + 1) + " was open";
            }
        }

        if (! audio.waitForProgress() && audioKeptGoing)
        {
            audioKeptGoing = false;
            stuckAt = "after editor " + juce::String (i + 1) + " closed";
        }
    }

    audio.stop();

    check ("the editor opened and closed " + juce::String (numOpenings) + " times while another thread processed",
           opened == numOpenings, juce::String (opened) + " opened");
    check ("the audio thread kept processing while editors opened, refreshed and closed", audioKeptGoing,
           "no block finished " + stuckAt);
    check ("output finite while editors opened and closed", audio.outputFinite(), {});
}
/** The host sizes the editor's window as a user drags it: sizes of the editor's own shape are taken
    as asked, others are brought to its shape and limits. */
void checkResizeThroughWrapper (juce::AudioPluginInstance& instance, const EditorCheckRecorder& check)
{
    HostedEditorWindow window (instance);
    auto* editor = window.editor();
    if (editor == nullptr)
    {
        check ("the editor resizes through the wrapper", false, "no editor");
        return;
    }
    pumpMessageLoop (200);

    check ("the editor opens at 650 x 530", editor->getWidth() == 650 && editor->getHeight() == 530,
           juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()));

    struct Size
    {
        int width, height;
    };
    for (const auto& size : { Size { 1300, 1060 }, Size { 460, 375 }, Size { 919, 749 }, Size { 919, 750 } })
    {
        window.resizeEditor (size.width, size.height);
        const auto label = juce::String (size.width) + " x " + juce::String (size.height);
        // Each is within a pixel of the editor's shape (460 / 375.08, 919 / 749.34, and "Large" is
        // 919 x 750): a size the editor can have, taken as asked, not rounded.
        check ("a host resize to " + label + " is taken as asked",
               editor->getWidth() == size.width && editor->getHeight() == size.height,
               juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()));
    }

    // LV2 has no way for a host to ask what size an editor accepts: JUCE's LV2 host sizes its window
    // as asked and the editor keeps its own shape inside it. VST3 hosts ask first.
    if (instance.getPluginDescription().pluginFormatName != "VST3")
        return;

    for (const auto& size : { Size { 2000, 2000 }, Size { 1000, 600 }, Size { 300, 200 } })
    {
        window.resizeEditor (size.width, size.height);
        const auto w = editor->getWidth(), h = editor->getHeight();
        const auto ratio = (double) w / (double) h;
        check ("a host resize to " + juce::String (size.width) + " x " + juce::String (size.height)
                   + " keeps the editor's shape and limits",
               w >= 460 && w <= 1300 && h >= 375 && h <= 1060 && std::abs (ratio - 650.0 / 530.0) < 0.01,
               juce::String (w) + " x " + juce::String (h));
    }
}
} // namespace

void checkEditorInHost (const EditorInstanceFactory& createInstance, const EditorCheckRecorder& check)
{
    if (! prepareXDisplay())
    {
        std::cout << "  skipped: no X display (run under xvfb-run -a)\n";
        return;
    }

    auto instance = createInstance();
    if (instance == nullptr)
    {
        check ("an instance for the editor checks", false, "could not be created");
        return;
    }

    check ("the plug-in has an editor", instance->hasEditor(), {});
    checkOpenCloseWhileProcessing (*instance, check);
    checkResizeThroughWrapper (*instance, check);
    instance->releaseResources();
}

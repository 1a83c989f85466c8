#pragma once

#include "PluginEditor.h"
#include "PresetsTestSupport.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace EditorTest
{
using Editor = TonvaleLowgrinderAudioProcessorEditor;

/** What a host hears from the processor: parameter changes by index, gestures, and the "something
    changed" notices with their details. */
class HostSpy : private juce::AudioProcessorListener,
                private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostSpy (juce::AudioProcessor& p) : processor (p)
    {
        processor.addListener (this);
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~HostSpy() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
        processor.removeListener (this);
    }

    void reset()
    {
        changes.fill (0);
        gestures = 0;
        details.clear();
    }

    int totalChanges() const
    {
        int total = 0;
        for (auto c : changes)
            total += c;
        return total;
    }

    std::array<int, 9> changes {};
    int gestures = 0;
    std::vector<juce::AudioProcessorListener::ChangeDetails> details;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (juce::isPositiveAndBelow (index, (int) changes.size()))
            ++changes[(size_t) index];
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override { details.push_back (d); }
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool) override { ++gestures; }

    juce::AudioProcessor& processor;
};

/** A processor, its editor on a focused desktop window, and every folder of the product in a
    scratch folder (the editor reads and writes its settings file). */
class EditorFixture : public UiTest::DesktopWindowTest
{
protected:
    void TearDown() override
    {
        closeEditor();
        UiTest::DesktopWindowTest::TearDown();
    }

    Editor& openEditor()
    {
        openedEditor = std::make_unique<Editor> (*processor);
        return *openedEditor;
    }

    /** Opens the editor inside the desktop window, so real mouse input reaches it. */
    Editor& openEditorOnDesktop()
    {
        auto& editor = openEditor();
        show (editor, editor.getLocalBounds());
        EXPECT_TRUE (UiTest::handlePendingMessages()) << "the editor's first messages were never handled";
        return editor;
    }

    void closeEditor() { openedEditor.reset(); }

    PresetsTestSupport::ScratchRoots roots;
    std::unique_ptr<TonvaleLowgrinderAudioProcessor> processor = std::make_unique<TonvaleLowgrinderAudioProcessor>();
    std::unique_ptr<Editor> openedEditor;
};

/** Whether the image holds a pixel of exactly this colour. */
inline bool containsColour (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getARGB() == colour.getARGB())
                return true;
    return false;
}
} // namespace EditorTest

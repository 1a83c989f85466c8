#include "EditorTestSupport.h"

#include <string>

using namespace EditorTest;

namespace
{
/** The editor at each of its sizes in a window that holds it, with the settings panel shown. */
class ValueBubblesTest : public EditorFixture
{
protected:
    /** Each knob of the editor with a value whose text is among the longest it shows, and the side
        its bubble opens on: above where there is room (the pedal knobs), else below (the settings
        panel's knobs, which sit at the top of the editor). */
    struct KnobCase
    {
        const char* name;
        juce::Slider* knob;
        double value;
        bool above;
    };

    std::vector<KnobCase> knobs (Editor& editor)
    {
        auto& panel = editor.getSettingsPanel();
        return { { "gain", &editor.getKnob (0), 0.123, true },        { "low", &editor.getKnob (1), 1.0, true },
                 { "high", &editor.getKnob (2), 0.5, true },          { "presence", &editor.getKnob (3), 0.07, true },
                 { "level", &editor.getKnob (4), 0.999, true },       { "input", &panel.getInputKnob(), 0.0, false },
                 { "input", &panel.getInputKnob(), 1.0, false },      { "dry/wet", &panel.getDryWetKnob(), 0.999, false },
                 { "dry/wet", &panel.getDryWetKnob(), 0.375, false } };
    }

    /** The size of the text on the screen: the pop-up font's height in editor pixels. */
    static float screenTextHeight (Editor& editor, juce::Slider& knob, juce::Component& bubbleParent)
    {
        const auto unit = editor.getLocalArea (&bubbleParent, juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 100.0f)).getHeight()
                        / 100.0f;
        return knob.getLookAndFeel().getSliderPopupFont (knob).getHeight() * unit;
    }
};
} // namespace

TEST_F (ValueBubblesTest, EveryBubbleStaysInsideTheEditorInItsLookAtEverySize)
{
    window.setBounds (0, 0, 1320, 1080);
    processor->settingsPanelVisible = true;
    auto& editor = openEditorOnDesktop();
    ASSERT_TRUE (editor.getSettingsPanel().isShowing());

    for (const auto& [width, height] : { std::pair { 460, 375 }, std::pair { 650, 530 }, std::pair { 919, 750 }, std::pair { 1300, 1060 } })
    {
        editor.setSize (width, height);
        ASSERT_TRUE (UiTest::handlePendingMessages()) << "the resize's messages were never handled";
        const auto pedalTextHeight = screenTextHeight (editor, editor.getKnob (0), editor.getEffectContainer());

        for (const auto& c : knobs (editor))
        {
            const auto where = std::string (c.name) + " at " + std::to_string (c.value) + ", editor " + std::to_string (width) + " x "
                             + std::to_string (height);
            c.knob->setValue (c.value, juce::sendNotificationSync);

            // A press shows the bubble (a drag would move the knob).
            input->moveToCentre (*c.knob);
            input->press();
            auto* bubble = c.knob->getCurrentPopupDisplay();
            ASSERT_NE (bubble, nullptr) << where << ": no bubble showed";

            EXPECT_FALSE (bubble->isOnDesktop()) << where << ": the bubble is a window of its own";
            EXPECT_TRUE (editor.isParentOf (bubble)) << where << ": the bubble is not part of the editor";

            const auto area = editor.getLocalArea (bubble, bubble->getLocalBounds().toFloat());
            EXPECT_TRUE (editor.getLocalBounds().toFloat().contains (area))
                << where << ": the bubble " << area.toString() << " runs off the editor " << editor.getLocalBounds().toString();

            // The editor's look: the library's colours and font, at the pedal knobs' size on the screen.
            EXPECT_NE (dynamic_cast<Morvex::LookAndFeel*> (&bubble->getLookAndFeel()), nullptr) << where;
            EXPECT_EQ (bubble->findColour (juce::BubbleComponent::backgroundColourId), SharedConstants::backgroundColour) << where;
            EXPECT_EQ (c.knob->findColour (juce::TooltipWindow::textColourId, true), juce::Colour (0xffc3c2c2)) << where;
            EXPECT_NEAR (screenTextHeight (editor, *c.knob, *bubble->getParentComponent()), pedalTextHeight, 0.01f) << where;

            // Its arrow points at the knob: the bubble's colour just off its body, above the knob's
            // centre when it opened below the knob, below it when above, and the artwork either side.
            const auto snapshot = bubble->createComponentSnapshot (bubble->getLocalBounds(), true, 1.0f);
            const auto knobCentre = bubble->getLocalPoint (c.knob, c.knob->getLocalBounds().getCentre().toFloat());
            const auto opensBelow = knobCentre.y < (float) bubble->getHeight() * 0.5f;
            EXPECT_EQ (! opensBelow, c.above) << where << ": the bubble opened " << (opensBelow ? "below" : "above")
                                              << " the knob, its centre at " << knobCentre.toString();
            if (c.above)
            {
                // Wholly above: it leaves the knob and the label under it in sight.
                EXPECT_LE ((float) bubble->getHeight(), knobCentre.y) << where << ": the bubble covers the knob";
            }
            const auto row = opensBelow ? 13 : bubble->getHeight() - 14;
            const auto x = juce::roundToInt (knobCentre.x);
            ASSERT_TRUE (juce::isPositiveAndBelow (x, snapshot.getWidth())) << where << ": the knob is beside the bubble";
            EXPECT_GT (snapshot.getPixelAt (x, row).getAlpha(), 200) << where << ": no arrow at the knob's centre";
            for (const auto side : { x - 24, x + 24 })
            {
                if (juce::isPositiveAndBelow (side, snapshot.getWidth()))
                {
                    EXPECT_LT (snapshot.getPixelAt (side, row).getAlpha(), 150) << where << ": the arrow is not where the knob is";
                }
            }

            input->release();
        }
    }
}

/*
 * Tests the plugin editor's sizing, layout, controls, timer-driven refresh and settings file. The
 * first three tests feed tables to the pure functions of EditorLayout: openingSize, scaleForSize,
 * limitScale and keepsTheRatio. The fixture tests build a real editor on the processor that
 * EditorFixture owns, act on it through its getters or on the processor's parameters and atomics,
 * then check both sides. A reopened editor is a new editor on that same processor, so whatever
 * survives closing has passed through the processor. The refresh tests call timerCallback
 * themselves, so a host change shows in the controls only when the test ticks.
 */
#include "EditorTestSupport.h"
#include "PatchValueCodec.h"
#include "PedalLayout.h"

#include <cmath>
#include <limits>

using namespace EditorTest;

namespace
{
// Non-finite scales probe how openingSize and limitScale treat values that cannot be a size.
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// Converts a PedalLayout rectangle so that bounds compare directly with EXPECT_EQ and print as a
// juce rectangle on failure.
juce::Rectangle<int> rect (const PedalLayout::Rect& r)
{
    return { r.x, r.y, r.width, r.height };
}

/** "919 x 750": sizes compared as text read well in a failure. */
juce::String sizeOf (const juce::Component& component)
{
    return juce::String (component.getWidth()) + " x " + juce::String (component.getHeight());
}

// Looks only at the editor's direct children and returns the first corner resizer, or nullptr when
// there is none.
juce::ResizableCornerComponent* findCornerResizer (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
            return corner;
    return nullptr;
}
} // namespace

//==============================================================================
TEST (EditorOpeningSize, FollowsAScaleThatWasSetElseTheDefaultSizeAlwaysWithinTheLimits)
{
    using EditorLayout::scaleForSize;
    struct Case
    {
        // False stands for a new instance with no stored scale; the default size from the settings
        // then decides the size.
        bool scaleWasSet;
        float scale;
        int defaultWidth, defaultHeight;
        int width, height;
    };
    // Worked rows: a set scale of 1.5 gives 650 × 1.5 = 975 by 530 × 1.5 = 795. A default of 800 x
    // 700 keeps its width and gets 800 / (650/530) ≈ 652.3, so 652. Set scales of 5.0 and 1e30
    // clamp to 1300 x 1060. The table expects a set scale of 0, 0.49, ±infinity or NaN to fall
    // back to the default size. It expects damaged defaults to land on the maximum or the minimum
    // size.
    const Case cases[] = {
        { false, 1.0f, 650, 530, 650, 530 },                  // a new instance
        { false, 2.0f, 919, 750, 919, 750 },                  // a new instance takes the default from the settings file
        { false, 1.0f, 919, 749, 919, 749 },
        { false, 1.0f, 800, 700, 800, 652 },                  // a default off the ratio gets the ratio's height
        { true, 1.0f, 919, 750, 650, 530 },                   // an editor's own scale wins over the default: no compounding
        { true, 2.0f, 650, 530, 1300, 1060 },
        { true, scaleForSize (919, 749), 650, 530, 919, 749 }, // left at 919 x 749 by the corner resizer
        { true, scaleForSize (919, 750), 650, 530, 919, 750 }, // left at 919 x 750 by "Resize to Large"
        { true, scaleForSize (460, 375), 650, 530, 460, 375 },
        { true, 1.5f, 650, 530, 975, 795 },                   // a scale from a state: 650 s wide
        { true, 0.0f, 650, 530, 650, 530 },                   // a state whose scale had no value
        { true, 0.49f, 919, 750, 919, 750 },
        { true, 5.0f, 650, 530, 1300, 1060 },
        { true, infinity, 650, 530, 650, 530 },
        { true, -infinity, 919, 750, 919, 750 },
        { true, notANumber, 650, 530, 650, 530 },
        { true, 1.0e30f, 650, 530, 1300, 1060 },
        { false, 1.0f, 100000, -5, 1300, 1060 },              // a damaged settings file
        { false, 1.0f, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 460, 375 },
    };

    for (const auto& c : cases)
    {
        // The first argument is the scale the editor would read back; the last two are the default
        // size that a new instance would use.
        const auto size = EditorLayout::openingSize (c.scale, c.scaleWasSet, c.defaultWidth, c.defaultHeight);
        EXPECT_EQ (size, juce::Point<int> (c.width, c.height))
            << "scale " << c.scale << (c.scaleWasSet ? " (set)" : " (not set)") << ", default " << c.defaultWidth << " x " << c.defaultHeight;
    }
}

// Sweeps every width from the minimum to the maximum. Any size the editor can take must come back
// as exactly that size after its scale is saved as text and parsed again.
TEST (EditorOpeningSize, EverySizeTheEditorCanHaveReopensUnchanged)
{
    for (int width = EditorLayout::minWidth; width <= EditorLayout::maxWidth; ++width)
    {
        // Both heights within a pixel of the ratio: the constrainer's own and its other neighbour.
        const auto exact = width / EditorLayout::aspectRatio;
        // For a width of 919, exact ≈ 749.3, so both 749 and 750 are tried; the table above holds
        // both 919 x 749 and 919 x 750 as sizes that reopen.
        for (const auto height : { (int) std::floor (exact), (int) std::ceil (exact) })
        {
            // Heights off the ratio are sizes the constrainer never produces, so they are skipped
            // rather than required to survive.
            if (! EditorLayout::keepsTheRatio (width, height))
                continue;

            // What resized() stores, through a saved state's text (the number is written as a double)
            // and read back the way the next editor reads it.
            const auto stored = EditorLayout::scaleForSize (width, height);
            juce::XmlElement element ("MISCELLANEOUS");
            // The double overload of setAttribute is what writes the number as a double, the way a
            // saved state stores it.
            element.setAttribute ("value", (double) stored);
            // Narrowed back to float, because the next editor reads the scale as a float.
            const auto restored = (float) PatchValueCodec::readNumber (element.getStringAttribute ("value"));
            const auto reopened = EditorLayout::openingSize (restored, true, 650, 530);
            // ASSERT rather than EXPECT ends the sweep at the first size that drifts, instead of
            // reporting every width after it.
            ASSERT_EQ (reopened, juce::Point<int> (width, height)) << "left at " << width << " x " << height;
            // A reader that only multiplies the default width 650 by the stored scale and rounds
            // must also land on the same width.
            ASSERT_EQ (juce::roundToInt (650.0 * stored), width) << "any other reader still reads the width";
        }
    }
}

// The expected values bound the scale to the range 460/650 (about 0.708) through 2.0. NaN becomes
// 1.0, and zero, negative scales and -infinity become the minimum.
TEST (EditorOpeningSize, PagesSizedFromTheScaleStayWithinTheEditorsLimits)
{
    const struct
    {
        // The field limited is the value limitScale must return for scale, compared exactly.
        float scale, limited;
    } cases[] = { { 1.0f, 1.0f }, { 1.5f, 1.5f }, { 1.0e30f, 2.0f }, { infinity, 2.0f }, { 3.0f, 2.0f }, { -1.0f, 460.0f / 650.0f },
                  { -infinity, 460.0f / 650.0f }, { 0.0f, 460.0f / 650.0f }, { notANumber, 1.0f } };

    for (const auto& c : cases)
        EXPECT_EQ (EditorLayout::limitScale (c.scale), c.limited) << c.scale;
}

//==============================================================================
class EditorLayoutTest : public EditorFixture
{
};

TEST_F (EditorLayoutTest, OpensAtTheDefaultSizeWithTheFixedAspectRatioAndLimits)
{
    auto& editor = openEditor();
    EXPECT_EQ (editor.getWidth(), 650);
    EXPECT_EQ (editor.getHeight(), 530);

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 460);
    EXPECT_EQ (constrainer->getMinimumHeight(), 375);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1300);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1060);
    // The ratio is 650/530 held in a float and widened to double, which is why an exact EXPECT_EQ
    // can hold.
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 1.2264150381088257);

    // One request is too big, one too small and one off the ratio. Each must end inside the limits
    // and within 0.005 of the ratio.
    for (const auto& asked : { juce::Rectangle<int> (0, 0, 2000, 2000), juce::Rectangle<int> (0, 0, 100, 100), juce::Rectangle<int> (0, 0, 900, 500) })
    {
        editor.setBoundsConstrained (asked);
        EXPECT_GE (editor.getWidth(), 460);
        EXPECT_LE (editor.getWidth(), 1300);
        EXPECT_GE (editor.getHeight(), 375);
        EXPECT_LE (editor.getHeight(), 1060);
        EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 1.2264150381088257, 0.005) << asked.toString();
    }
}

// The three sizes lie near the middle, near the minimum and just under the maximum of the range.
TEST_F (EditorLayoutTest, ReopensAtTheSizeItWasLeftAt)
{
    for (const auto& asked : { juce::Rectangle<int> (0, 0, 919, 750), juce::Rectangle<int> (0, 0, 467, 381), juce::Rectangle<int> (0, 0, 1299, 1059) })
    {
        auto& editor = openEditor();
        // setBoundsConstrained is used so that the stored size is the one the constrainer picked,
        // not the raw request.
        editor.setBoundsConstrained (asked);
        const auto leftAt = sizeOf (editor);
        closeEditor();

        EXPECT_EQ (sizeOf (openEditor()), leftAt);
        closeEditor();
    }
}

// Each resize entry of the preset menu must survive two paths: reopening in the same session, and
// a host save followed by a load into a fresh processor.
TEST_F (EditorLayoutTest, EachSizeOfTheMenuReopensAsItWasAlsoInTheNextSession)
{
    using namespace Morvex::Tonvale::Menu;

    for (const auto item : { resizeSmallItem, resizeMediumItem, resizeLargeItem, resizeXLargeItem })
    {
        auto& editor = openEditor();
        // The menu is driven by calling its chosen-item handler directly, with no popup shown.
        editor.getTopPanel().getPresetMenu().menuItemChosen (item);
        const auto chosen = sizeOf (editor);
        closeEditor();
        EXPECT_EQ (sizeOf (openEditor()), chosen) << "menu item " << item;
        closeEditor();

        // The host saves the project, and opens it another day in a new instance.
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        processor = std::make_unique<TonvaleLowgrinderAudioProcessor>();
        // The size can only reach the new processor through this state blob.
        processor->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (sizeOf (openEditor()), chosen) << "menu item " << item << ", from the saved state";
        closeEditor();
    }
}

// The settings file lives in the fixture's scratch folders, so writing defaults here touches no
// real user settings.
TEST_F (EditorLayoutTest, TheDefaultSizeFromTheSettingsFileOpensAsItWasStored)
{
    Morvex::Tonvale::EditorSettings settings;
    settings.defaultWidth = 919;
    settings.defaultHeight = 750;
    ASSERT_TRUE (settings.saveSettings());

    EXPECT_EQ (sizeOf (openEditor()), "919 x 750") << "a new instance";
    closeEditor();
    // A second editor on the same processor must still open at 919 x 750 after the first editor
    // has stored its own scale.
    EXPECT_EQ (sizeOf (openEditor()), "919 x 750") << "reopened";
}

TEST_F (EditorLayoutTest, ChildrenKeepTheirPlacesAndScaleWithTheEditorAtEverySize)
{
    auto& editor = openEditor();

    for (const int width : { 460, 650, 919, 1300 })
    {
        // The height follows the ratio, for example 919 / 1.2264 ≈ 749.3, rounded to 749.
        editor.setSize (width, juce::roundToInt (width / 1.2264150381088257));
        const auto scale = (float) width / 650.0f;
        // The scale is width / 650; at 919 it is about 1.414.
        EXPECT_EQ (processor->uiScale.load(), scale) << width;

        auto& container = editor.getEffectContainer();
        // The artwork container is always laid out at 1300 x 1060 and shrunk by scale × 0.5. At a
        // width of 650 it draws at half size, and at 1300 it draws one to one.
        EXPECT_EQ (container.getBounds(), juce::Rectangle<int> (0, 0, 1300, 1060));
        EXPECT_TRUE (container.getTransform() == juce::AffineTransform::scale (scale * 0.5f)) << width;
        // Knobs and footswitch keep their PedalLayout bounds inside the container at every width;
        // only the container's transform changes.
        EXPECT_EQ (editor.getFootswitch().getBounds(), rect (PedalLayout::footswitch));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (editor.getKnob (i).getBounds(), rect (PedalLayout::knobs[i].bounds)) << PedalLayout::knobs[i].componentName;

        EXPECT_EQ (editor.getTopPanel().getBounds(), juce::Rectangle<int> (0, 0, 650, 30));
        EXPECT_TRUE (editor.getTopPanel().getTransform() == juce::AffineTransform::scale (scale)) << width;
        // The settings panel starts at y 29 inside the 30-pixel bar, so they share one row, and
        // the z-order check below puts the bar on top.
        EXPECT_EQ (editor.getSettingsPanel().getBounds(), juce::Rectangle<int> (0, 29, 650, 31));
        EXPECT_TRUE (editor.getSettingsPanel().getTransform() == juce::AffineTransform::scale (scale)) << width;

        // The bar lies over the artwork and the settings panel; the artwork fills the editor.
        EXPECT_GT (editor.getIndexOfChildComponent (&editor.getTopPanel()), editor.getIndexOfChildComponent (&editor.getSettingsPanel()));
        EXPECT_GT (editor.getIndexOfChildComponent (&editor.getSettingsPanel()), editor.getIndexOfChildComponent (&container));
        // After its transform the container spans 1300 × 0.5 × scale = 650 × scale, which is the
        // editor's width, so the artwork leaves no gap.
        EXPECT_TRUE (container.getBoundsInParent().contains (editor.getLocalBounds())) << width;
    }
}

TEST_F (EditorLayoutTest, ControlsCarryTheirNamesAndSitOnTheArtwork)
{
    auto& editor = openEditor();
    auto& container = editor.getEffectContainer();

    EXPECT_EQ (container.getName(), "effectContainer_");
    EXPECT_EQ (editor.getFootswitch().getName(), "onSwitch_");
    EXPECT_EQ (editor.getFootswitch().getParentComponent(), &container);

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (editor.getKnob (i).getName(), PedalLayout::knobs[i].componentName);
        EXPECT_EQ (editor.getKnob (i).getParentComponent(), &container);
    }

    EXPECT_EQ (editor.getTopPanel().getComponentID(), "TOP");
    EXPECT_EQ (editor.getSettingsPanel().getComponentID(), "FXSETTINGS");
    // findChildWithID searches direct children only, so this also shows that the bar is a child of
    // the editor itself.
    EXPECT_EQ (editor.findChildWithID ("TOP"), &editor.getTopPanel());
}

//==============================================================================
class EditorControlsTest : public EditorFixture
{
};

TEST_F (EditorControlsTest, EachKnobWritesItsParameterOnceAndSendsNoGestures)
{
    auto& editor = openEditor();
    HostSpy host (*processor);
    // Knob i drives the parameter at index i + 2; the gain knob, knob 0, is parameter 2, as the
    // mouse test below also shows.
    const std::array<int, 5> parameterIndex { 2, 3, 4, 5, 6 };

    for (int i = 0; i < 5; ++i)
    {
        auto& knob = editor.getKnob (i);
        // The counts are reset for each knob, so each check sees only that knob's writes.
        host.reset();

        knob.setValue (0.314, juce::sendNotificationSync);
        EXPECT_NEAR (processor->getParameters()[parameterIndex[(size_t) i]]->getValue(), 0.314f, 1.0e-6f) << knob.getName();
        // Exactly one change notice reaches the host for the parameter and none for any other,
        // which totalChanges confirms.
        EXPECT_EQ (host.changes[(size_t) parameterIndex[(size_t) i]], 1) << knob.getName();
        EXPECT_EQ (host.totalChanges(), 1) << knob.getName();

        // Setting the same value again must not notify the host a second time.
        knob.setValue (0.314, juce::sendNotificationSync);
        EXPECT_EQ (host.totalChanges(), 1) << "the same value again: " << knob.getName();
    }
    // No gesture begin or end is sent for any knob.
    EXPECT_EQ (host.gestures, 0);
}

TEST_F (EditorControlsTest, SettingsKnobsTogglesFootswitchAndGearDriveWhatTheyShould)
{
    // Opened on the desktop so that simulated clicks reach the gear, the toggles and the
    // footswitch.
    auto& editor = openEditorOnDesktop();
    HostSpy host (*processor);
    auto& panel = editor.getSettingsPanel();

    panel.getInputKnob().setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->inputVol->get(), 0.25f);
    panel.getDryWetKnob().setValue (0.6, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->dryWet->get(), 0.6f);

    EXPECT_FALSE (panel.isVisible());
    input->click (editor.getTopPanel().getGear());
    EXPECT_TRUE (processor->settingsPanelVisible.load());
    EXPECT_TRUE (panel.isVisible());

    // The order 2, 3, 0, 1 makes every click move away from the previous choice. After each click
    // exactly one toggle is on, and the oversampling index equals it.
    for (const int k : { 2, 3, 0, 1 })
    {
        input->click (panel.getToggle (k));
        EXPECT_EQ (processor->oversampling->getIndex(), k);
        for (int other = 0; other < 4; ++other)
            EXPECT_EQ (panel.getToggleButton (other).getToggleState(), other == k) << "after " << k;
    }

    // onBypass starts true; the meter test below shows that true means the effect is on, so the
    // footswitch toggles it off and back.
    EXPECT_TRUE (processor->onBypass->get());
    input->click (editor.getFootswitch());
    EXPECT_FALSE (processor->onBypass->get());
    input->click (editor.getFootswitch());
    EXPECT_TRUE (processor->onBypass->get());

    input->click (editor.getTopPanel().getGear());
    EXPECT_FALSE (processor->settingsPanelVisible.load());
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (host.gestures, 0);
}

// The editor reads the processor's flag when it is built, without waiting for a timer tick.
TEST_F (EditorControlsTest, OpensWithTheSettingsPanelShownWhenTheProcessorSaysSo)
{
    processor->settingsPanelVisible = true;
    EXPECT_TRUE (openEditor().getSettingsPanel().isVisible());
}

TEST_F (EditorControlsTest, TurningAKnobWithTheMouseReachesTheParameterAndTheHost)
{
    auto& editor = openEditorOnDesktop();
    HostSpy host (*processor);
    auto& gainKnob = editor.getKnob (0);
    const auto before = processor->gain->get();

    input->moveToCentre (gainKnob);
    input->press();
    for (int step = 1; step <= 8; ++step)
        input->dragTo (gainKnob, gainKnob.getLocalBounds().getCentre().toFloat() - juce::Point<float> (0.0f, 5.0f * (float) step));
    input->release();

    EXPECT_GT (processor->gain->get(), before + 0.01f);
    EXPECT_FLOAT_EQ (processor->gain->get(), (float) gainKnob.getValue());
    EXPECT_GT (host.changes[2], 0);
    // Every change notice the host saw came from parameter 2, and the drag sent no gestures.
    EXPECT_EQ (host.totalChanges(), host.changes[2]);
    EXPECT_EQ (host.gestures, 0);
}

TEST_F (EditorControlsTest, TheCornerResizerKeepsTheAspectRatio)
{
    auto& editor = openEditorOnDesktop();
    auto* corner = findCornerResizer (editor);
    ASSERT_NE (corner, nullptr);

    // Each drag goes right, left and down, with a small cross movement, so that the ratio must be
    // forced each time.
    for (const auto& drag : { juce::Point<float> (180.0f, 20.0f), juce::Point<float> (-300.0f, -10.0f), juce::Point<float> (40.0f, 260.0f) })
    {
        const auto start = corner->getLocalBounds().getCentre().toFloat();
        input->moveTo (*corner, start);
        input->press();
        // The drag runs in two steps so that the resizer sees movement before the final position.
        input->dragTo (*corner, start + drag * 0.5f);
        input->dragTo (*corner, start + drag);
        input->release();
        // Resizing finishes on the message thread, so the size is only read after pending messages
        // are handled.
        ASSERT_TRUE (UiTest::handlePendingMessages()) << "the resize was never finished";

        EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 1.2264150381088257, 0.005)
            << editor.getWidth() << " x " << editor.getHeight();
        EXPECT_GE (editor.getWidth(), 460);
        EXPECT_LE (editor.getWidth(), 1300);
        // After every drag the processor's stored scale matches the width actually reached.
        EXPECT_EQ (processor->uiScale.load(), (float) editor.getWidth() / 650.0f);
    }
}

//==============================================================================
class EditorRefreshTest : public EditorFixture
{
};

TEST_F (EditorRefreshTest, HostChangesReachTheControlsOnTheNextTickAndTheFlagsAreCleared)
{
    auto& editor = openEditor();
    // A 41 ms interval is about 24 ticks a second.
    EXPECT_EQ (editor.getTimerInterval(), 41);

    processor->gain->setValueNotifyingHost (0.25f);
    processor->inputVol->setValueNotifyingHost (0.75f);
    // convertTo0to1(2.0f) selects oversampling index 2, so after the tick only toggle 2 may be on.
    processor->oversampling->setValueNotifyingHost (processor->oversampling->convertTo0to1 (2.0f));
    processor->onBypass->setValueNotifyingHost (0.0f);
    // Host writes must not reach the controls before the timer runs.
    EXPECT_NE (editor.getKnob (0).getValue(), 0.25);

    editor.timerCallback();
    EXPECT_NEAR (editor.getKnob (0).getValue(), 0.25, 1.0e-6);
    EXPECT_NEAR (editor.getSettingsPanel().getInputKnob().getValue(), 0.75, 1.0e-6);
    EXPECT_FALSE (editor.getFootswitch().getToggleState());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (editor.getSettingsPanel().getToggleButton (k).getToggleState(), k == 2);

    // A full tick clears all three pending flags.
    EXPECT_FALSE (processor->controlsRefreshPending.load());
    EXPECT_FALSE (processor->presetDisplayRefreshPending.load());
    EXPECT_FALSE (processor->modifiedCheckPending.load());
}

TEST_F (EditorRefreshTest, HostAutomationMovesTheDrawnKnobWithinOneTick)
{
    auto& editor = openEditor();
    auto& gainKnob = editor.getKnob (0);
    // The knob's strip is replaced by one whose 101 frames each carry a readable code, so the
    // drawn frame can be read back from a snapshot at the knob's centre.
    gainKnob.setStrip (UiTest::makeFrameCodedStrip (101, 142, 144), 101, false);
    auto shownFrame = [&gainKnob] { return UiTest::frameCodeAt (UiTest::snapshot (gainKnob), 71, 72); };

    EXPECT_EQ (shownFrame(), 68); // the default 0.672

    processor->gain->setValueNotifyingHost (0.5f);
    // The drawn frame stays at the default until the tick, even after the host has written a new
    // value.
    EXPECT_EQ (shownFrame(), 68);
    editor.timerCallback();
    EXPECT_EQ (shownFrame(), 50);

    processor->gain->setValueNotifyingHost (0.07f);
    editor.timerCallback();
    EXPECT_EQ (shownFrame(), 8);
}

TEST_F (EditorRefreshTest, TheFootswitchShowsItsOnFrame)
{
    auto& editor = openEditor();
    auto& footswitch = editor.getFootswitch();
    // Four coded frames let the snapshot tell which frame the footswitch draws for its state.
    footswitch.setImage (UiTest::makeFrameCodedStrip (4, 146, 194));

    EXPECT_EQ (UiTest::frameCodeAt (UiTest::snapshot (footswitch), 73, 97), 2);
    processor->onBypass->setValueNotifyingHost (0.0f);
    editor.timerCallback();
    EXPECT_EQ (UiTest::frameCodeAt (UiTest::snapshot (footswitch), 73, 97), 0);
}

TEST_F (EditorRefreshTest, TheMeterShowsTheInputPeakWhileOnAndNothingWhileBypassed)
{
    auto& editor = openEditor();
    // Preparing at 48 kHz with 512-sample blocks lets processBlock run on the constant 0.65 buffer
    // below.
    processor->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (c, i, 0.65f);
    processor->processBlock (buffer, midi);

    // The editor's meter draws what a meter given the level draws.
    auto& meter = editor.getSettingsPanel().getMeter();
    meter.setSize (58, 30);
    // Compares pixel by pixel with a fresh Meter of the same size given the level, so the test
    // needs no knowledge of how a meter draws.
    auto drawnLike = [&meter] (float level) {
        Morvex::Meter reference;
        reference.setSize (meter.getWidth(), meter.getHeight());
        reference.setLevel (level);
        const auto expected = UiTest::snapshot (reference), actual = UiTest::snapshot (meter);
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                if (expected.getPixelAt (x, y) != actual.getPixelAt (x, y))
                    return false;
        return true;
    };

    const auto peak = processor->drive.getInputPeakLevel();
    ASSERT_GT (peak, 0.3f);
    editor.timerCallback();
    EXPECT_TRUE (drawnLike (peak));
    // A check against level 0 must fail here; otherwise the comparison could not tell a drawn peak
    // from an empty meter.
    EXPECT_FALSE (drawnLike (0.0f));

    processor->onBypass->setValueNotifyingHost (0.0f);
    editor.timerCallback();
    // When bypassed, the meter draws as a meter at level 0, whatever the last peak was.
    EXPECT_TRUE (drawnLike (0.0f));
    processor->releaseResources();
}

TEST_F (EditorRefreshTest, AChangeArrivingWhileTheEditorRefreshesIsNotLost)
{
    auto& editor = openEditor();

    // Something that watches the settings panel changes the gain the moment the panel appears, as
    // a host answering what it sees may: that change arrives while the refresh is still at work.
    struct ChangesTheGainWhenShown : juce::ComponentListener
    {
        explicit ChangesTheGainWhenShown (TonvaleLowgrinderAudioProcessor& p) : processor (p) {}
        void componentVisibilityChanged (juce::Component& component) override
        {
            if (component.isVisible())
                processor.gain->setValueNotifyingHost (0.123f);
        }
        TonvaleLowgrinderAudioProcessor& processor;
    } watcher (*processor);
    editor.getSettingsPanel().addComponentListener (&watcher);

    // A restored state shows the panel and asks for a refresh of the controls.
    ASSERT_NEAR (editor.getKnob (0).getValue(), 0.672, 1.0e-6);
    // Both are set the way a restored state would set them, before the tick that acts on them.
    processor->settingsPanelVisible = true;
    processor->controlsRefreshPending = true;

    editor.timerCallback();
    ASSERT_TRUE (editor.getSettingsPanel().isVisible());
    // The gain changed inside the tick through the listener, so the pending flag must stay set
    // rather than be cleared at the end of the refresh.
    EXPECT_TRUE (processor->controlsRefreshPending.load()) << "the gain changed during the refresh: the next tick must show it";

    editor.timerCallback();
    // The second tick picks up the change made during the first; 0.672 was the default shown
    // before.
    EXPECT_NEAR (editor.getKnob (0).getValue(), 0.123, 1.0e-6) << "the change that came during the refresh was lost";
    editor.getSettingsPanel().removeComponentListener (&watcher);
}

TEST_F (EditorRefreshTest, ClosingTheEditorWritesItsSettingsFile)
{
    openEditor();
    const auto settingsFile = Morvex::Tonvale::EditorSettings::getSettingsFile();
    // Deleting the file while the editor is open means only its closing can have written it again.
    settingsFile.deleteFile();
    closeEditor();
    EXPECT_TRUE (settingsFile.existsAsFile());
}

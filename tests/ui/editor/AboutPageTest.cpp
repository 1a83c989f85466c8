/*
 * Tests the About page: its size and seven areas at each UI scale, the clamping of out-of-range
 * scales, what it paints, and how it behaves inside the real editor. The layout and paint tests
 * build `Content` over `StubEditor`, which supplies only a scale, and call `resized` and `paint`
 * directly. The fixture tests open the editor on the desktop and click its logo. They then check
 * modality, centring, opening the link through a recording launcher, and closing by a click or
 * when the editor resizes or closes. `TearDown` clears the launcher before the base teardown, so
 * that no recording launcher stays installed for the next test.
 */
#include "EditorTestSupport.h"
#include "Launcher.h"
#include "panels/AboutPage.h"

#include <limits>
#include <tuple>

using namespace EditorTest;

namespace
{
/** All the page needs of an editor. */
struct StubEditor
{
    // Defaults to 1, the scale at which the page is 460 by 350.
    float scale = 1.0f;
    float getUiScale() const { return scale; }
};

using StubContent = Morvex::Tonvale::About::Content<StubEditor>;

// Keeps a reference to the caller's array, so that array must outlive the launcher while it is
// installed. Each open succeeds, so no failure alert is raised.
class RecordingLauncher : public Morvex::Platform::Launcher
{
public:
    explicit RecordingLauncher (juce::StringArray& openedTargets) : opened (openedTargets) {}
    bool open (const juce::String& target) override
    {
        opened.add (target);
        return true;
    }

private:
    juce::StringArray& opened;
};

/** Rows of the area that hold any pixel differing from the page's background, grouped into bands. */
int countTextBands (const juce::Image& image, juce::Rectangle<int> area)
{
    // A band is a run of consecutive inked rows. For example, inked rows 0–2, a blank row 3 and
    // inked rows 4–5 count as 2 bands.
    int bands = 0;
    bool inBand = false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        bool ink = false;
        // Stops scanning a row at its first inked pixel. On the black background any drawn pixel
        // exceeds a brightness of 0.15, which the background never reaches.
        for (int x = area.getX(); x < area.getRight() && ! ink; ++x)
            ink = image.getPixelAt (x, y).getBrightness() > 0.15f;

        // A band is counted only on the change from a blank row to an inked one, so a tall line of
        // text still counts once.
        if (ink && ! inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}
} // namespace

TEST (AboutPageLayout, SizeAndAreasFollowTheEditorsScale)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        float scale;
        int width, height;
        R logo, title, version, trademark, format, heading, credits;
    };
    // Scale 2 and 460/650 are the editor's upper and lower limits, as the next test shows: scales
    // beyond them give these same sizes. At 460/650 the width 460 × 460/650 ≈ 325.5 appears as
    // 325.
    const Case cases[] = {
        { 1.0f, 460, 350, R (49, 34, 131, 131), R (206, 24, 230, 24), R (206, 64, 230, 41), R (24, 302, 412, 24),
          R (24, 249, 412, 48), R (24, 175, 412, 16), R (24, 201, 412, 38) },
        { 2.0f, 920, 700, R (99, 68, 262, 262), R (413, 48, 459, 48), R (413, 128, 459, 82), R (48, 604, 824, 48),
          R (48, 498, 824, 96), R (48, 350, 824, 32), R (48, 402, 824, 76) },
        { 460.0f / 650.0f, 325, 247, R (34, 23, 93, 93), R (146, 16, 163, 16), R (146, 43, 163, 29), R (16, 215, 293, 16),
          R (16, 179, 293, 33), R (16, 123, 293, 11), R (16, 141, 293, 31) },
    };

    for (const auto& c : cases)
    {
        StubEditor editor { c.scale };
        StubContent page (editor, false);
        EXPECT_EQ (page.getWidth(), c.width) << c.scale;
        EXPECT_EQ (page.getHeight(), c.height) << c.scale;

        page.resized();
        // The areas are indexed 0 to 6 in the order of `expected` below: logo, title, version,
        // trademark, format, heading, credits.
        ASSERT_EQ (page.getAreas().getNumRectangles(), 7) << c.scale;
        const R expected[] = { c.logo, c.title, c.version, c.trademark, c.format, c.heading, c.credits };
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (page.getAreas().getRectangle (i), expected[i]) << "scale " << c.scale << ", area " << i;

        EXPECT_EQ (page.getLogo().getBounds(), c.logo);
        EXPECT_EQ (page.getCredits().getBounds(), c.credits);
        // The credits take the editor's scale exactly, not a rounded one.
        EXPECT_EQ (page.getCredits().getTextScale(), c.scale);
    }
}

// Large values and +infinity give the scale-2 sizes. Zero, negative values and −infinity give the
// 460/650 sizes. NaN gives the scale-1 size of 460 by 350.
TEST (AboutPageLayout, AScaleBeyondTheEditorsLimitsSizesThePageAtTheNearestLimit)
{
    const struct
    {
        float scale;
        int width, height, logoSide;
    } cases[] = {
        { 1.0e30f, 920, 700, 262 },
        { 2.5f, 920, 700, 262 },
        { std::numeric_limits<float>::infinity(), 920, 700, 262 },
        { -1.0f, 325, 247, 93 },
        { 0.0f, 325, 247, 93 },
        { -std::numeric_limits<float>::infinity(), 325, 247, 93 },
        { std::numeric_limits<float>::quiet_NaN(), 460, 350, 131 },
    };

    for (const auto& c : cases)
    {
        StubEditor editor { c.scale };
        StubContent page (editor, false);
        EXPECT_EQ (page.getWidth(), c.width) << c.scale;
        EXPECT_EQ (page.getHeight(), c.height) << c.scale;

        page.resized();
        EXPECT_EQ (page.getArea (StubContent::logoArea).getWidth(), c.logoSide) << c.scale;
        // Even for the nonsense scales, the credits must get a positive text scale.
        EXPECT_GT (page.getCredits().getTextScale(), 0.0f) << c.scale;
    }
}

TEST (AboutPageLayout, DrawsTheFrameTitleAndThreeFormatLinesOrFourWithTheFftCredit)
{
    for (const bool fftCredit : { false, true })
    {
        StubEditor editor;
        StubContent page (editor, fftCredit);
        page.resized();

        // The image is also filled black below, so the brightness test in `countTextBands` sees
        // only what `paint` draws.
        juce::Image image (juce::Image::RGB, page.getWidth(), page.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            page.paint (g);
        }

        // At scale 1 every area starts at least 16 pixels in from the edges, so (12, 12) lies
        // outside all of them and shows the orange frame.
        EXPECT_EQ (image.getPixelAt (12, 12), SharedConstants::orangeColour);
        EXPECT_TRUE (containsColour (image.getClippedImage (page.getArea (StubContent::titleArea)), SharedConstants::orangeColour));
        // The format area holds three lines, and a fourth only when the page is built with the FFT
        // credit. The trademark area always holds two.
        EXPECT_EQ (countTextBands (image, page.getArea (StubContent::formatArea)), fftCredit ? 4 : 3);
        EXPECT_EQ (countTextBands (image, page.getArea (StubContent::trademarkArea)), 2);
        EXPECT_TRUE (containsColour (image.getClippedImage (page.getArea (StubContent::versionArea)), juce::Colours::white));
    }
}

//==============================================================================
class AboutPageTest : public EditorFixture
{
protected:
    void TearDown() override
    {
        // Runs before the base teardown so that no launcher set by a test stays installed
        // afterwards.
        Morvex::Platform::setLauncher (nullptr);
        EditorFixture::TearDown();
    }

    // Clicks the editor's logo and pumps messages until the top panel reports a page. On a timeout
    // it records a failure and returns null, so callers `ASSERT_NE` on the result.
    Morvex::Tonvale::About::DialogWindow* openFromTheLogo()
    {
        input->click (openedEditor->getTopPanel().getLogo());
        EXPECT_TRUE (UiTest::pumpUntil ([this] { return openedEditor->getTopPanel().getAboutPage() != nullptr; }))
            << "the click on the logo never opened the About page";
        return openedEditor->getTopPanel().getAboutPage();
    }
};

TEST_F (AboutPageTest, TheLogoOpensAModalPageCentredOnTheEditorWithoutTheFftCredit)
{
    auto& editor = openEditorOnDesktop();
    auto* dialog = openFromTheLogo();
    ASSERT_NE (dialog, nullptr);

    EXPECT_TRUE (dialog->isCurrentlyModal (false));
    EXPECT_TRUE (dialog->isAlwaysOnTop());
    auto* content = dynamic_cast<Morvex::Tonvale::About::Content<Editor>*> (dialog->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), 460);
    EXPECT_EQ (content->getHeight(), 350);
    // The page built by the real editor has no FFT credit, which is why it is 460 by 350 like the
    // stub case at scale 1.
    EXPECT_FALSE (content->showsFftCredit());

    // A one-pixel tolerance covers the rounding of centres when the sizes differ by an odd amount.
    const auto offset = dialog->getScreenBounds().getCentre() - editor.getScreenBounds().getCentre();
    EXPECT_LE (std::abs (offset.x), 1);
    EXPECT_LE (std::abs (offset.y), 1);
}

TEST_F (AboutPageTest, AfterAStateWithAnAbsurdScaleThePageStillOpensAtASizeTheEditorCanHave)
{
    auto& editor = openEditorOnDesktop();

    // The scale is given as a string because it is written verbatim into the saved state's `SCALE`
    // element.
    for (const auto& [scale, width, height] : { std::tuple { "1e30", 920, 700 }, std::tuple { "-1", 325, 247 } })
    {
        // The host restores a project whose state holds this scale while the editor is open.
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (xml, nullptr);
        auto* element = xml->getChildByAttribute (SharedConstants::id, SharedConstants::SCALE);
        ASSERT_NE (element, nullptr);
        element->setAttribute (SharedConstants::value, juce::String (scale));
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        processor->setStateInformation (state.getData(), (int) state.getSize());
        // The editor reports the restored value unclamped, for example 1e30 or −1, so any clamping
        // checked below is done by the page itself.
        ASSERT_EQ (editor.getUiScale(), juce::String (scale).getFloatValue());

        auto* dialog = openFromTheLogo();
        ASSERT_NE (dialog, nullptr) << "scale " << scale;
        EXPECT_EQ (dialog->getContentComponent()->getWidth(), width) << "scale " << scale;
        EXPECT_EQ (dialog->getContentComponent()->getHeight(), height) << "scale " << scale;
        EXPECT_TRUE (dialog->isShowing()) << "scale " << scale;

        // The page is closed and its messages handled before the next iteration, so that
        // `openFromTheLogo` waits for a new page rather than finding the old one.
        editor.getTopPanel().closeAboutPage();
        ASSERT_TRUE (UiTest::handlePendingMessages()) << "the closed page's messages were never handled";
    }
}

TEST_F (AboutPageTest, AClickOnThePageClosesItTheLogoOpensTheWebsiteTheCreditsDoNothing)
{
    juce::StringArray opened;
    // Installed before the editor opens, so the page's logo uses it.
    Morvex::Platform::setLauncher (std::make_unique<RecordingLauncher> (opened));
    openEditorOnDesktop();
    auto* dialog = openFromTheLogo();
    ASSERT_NE (dialog, nullptr);
    auto& content = *dynamic_cast<Morvex::Tonvale::About::Content<Editor>*> (dialog->getContentComponent());

    UiTest::PeerInput onPage (content);
    onPage.click (content.getLogo());
    // A single click produces exactly one opened target, the product's web link.
    EXPECT_EQ (opened, juce::StringArray (ProductInfo::webLink));
    onPage.click (content.getCredits());
    // The credits click is handled fully before checking that the page is still open.
    ASSERT_TRUE (UiTest::handlePendingMessages()) << "the click on the credits was never handled";
    ASSERT_NE (openedEditor->getTopPanel().getAboutPage(), nullptr);

    // The version area has no clickable child, so this raw press and release lands on the page
    // itself, which then closes.
    onPage.moveTo (content, content.getArea (Morvex::Tonvale::About::Content<Editor>::versionArea).getCentre().toFloat());
    onPage.press();
    onPage.release();
    EXPECT_TRUE (UiTest::pumpUntil ([this] { return openedEditor->getTopPanel().getAboutPage() == nullptr; }))
        << "the click on the page never closed it";
}

TEST_F (AboutPageTest, ResizingOrClosingTheEditorClosesOnlyItsOwnPage)
{
    auto& editor = openEditorOnDesktop();

    // Something else modal in the same process after the page opened (another instance's page,
    // an alert): the editor must leave it alone.
    juce::Component other;
    other.setSize (50, 50);
    other.addToDesktop (0);
    other.setVisible (true);

    ASSERT_NE (openFromTheLogo(), nullptr);
    // Entered after the page opened, so this other component is now the topmost modal one. The
    // editor must close its page without ending this component's modal state.
    other.enterModalState (false);
    editor.setSize (919, 750);
    EXPECT_EQ (editor.getTopPanel().getAboutPage(), nullptr);
    EXPECT_TRUE (other.isCurrentlyModal (false));
    other.exitModalState (0);
    ASSERT_TRUE (UiTest::handlePendingMessages()) << "the other window's modal state never ended";

    // A `SafePointer` turns null when the dialog is deleted, so it can be checked after the editor
    // is gone.
    juce::Component::SafePointer<juce::Component> dialog (openFromTheLogo());
    ASSERT_NE (dialog.getComponent(), nullptr);
    other.enterModalState (false);
    closeEditor();
    EXPECT_EQ (dialog.getComponent(), nullptr) << "the page reads its editor: it goes with it";
    EXPECT_TRUE (other.isCurrentlyModal (false));
    EXPECT_TRUE (UiTest::handlePendingMessages()) << "the closed page's messages were never handled";
    other.exitModalState (0);
}

/*
 * Checks Morvex::LookAndFeel by drawing straight into cleared ARGB images and reading single
 * pixels or scanning rectangles for any alpha, against fixed colours and pixel positions. It
 * covers the colour table, the fonts, the combo box and pop-up menu drawing, button text, the
 * call-out box shadow cache and the corner resizer. Small helpers in unnamed namespaces build the
 * images and call one drawing method each, usually on a fresh LookAndFeel, so no state carries
 * over between draws. The tests based on LookAndFeelInWindow show real components in a desktop
 * window, for behaviour that needs the mouse position or modal state.
 */
#include "LookAndFeel.h"
#include "SharedConstants.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
juce::Image blankImage (int width, int height)
{
    // The last argument clears the image, so every pixel starts fully transparent and any alpha
    // found later was drawn.
    return juce::Image (juce::Image::ARGB, width, height, true);
}

bool isPainted (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha() > 0;
}

bool anyPaintedIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Scans the rectangle as half-open: getRight and getBottom are excluded, so { 184, 11, 10, 2 }
    // covers x 184 to 193 and y 11 to 12.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isPainted (image, x, y))
                return true;

    return false;
}

/** The most opaque pixel of the image: for drawn text, a pixel inside a stem. */
juce::Colour strongestPixel (const juce::Image& image)
{
    // Starts from transparent black, so an empty image returns alpha 0. The strict greater-than
    // keeps the first pixel found among equally opaque ones.
    juce::Colour strongest (0x00000000);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                strongest = image.getPixelAt (x, y);

    return strongest;
}

void expectColourNear (juce::Colour actual, juce::Colour expected, const std::string& what, int tolerance = 2)
{
    // Each channel is compared on its own with the same tolerance, which allows for anti-aliasing
    // and blending.
    EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), tolerance) << what;
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << what;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << what;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << what;
}
} // namespace

TEST (LookAndFeel, InstallsTheLibraryColourTable)
{
    struct Case { const char* name; int id; juce::uint32 argb; };
    // Every entry must match exactly, as a 32-bit ARGB value.
    const Case cases[] = {
        { "ComboBox background", juce::ComboBox::backgroundColourId, 0xff2a2a2a },
        { "ComboBox text", juce::ComboBox::textColourId, 0xffd2d1d1 },
        { "PopupMenu background", juce::PopupMenu::backgroundColourId, 0xff171717 },
        { "PopupMenu text", juce::PopupMenu::textColourId, 0xffa5a4a4 },
        { "PopupMenu highlighted text", juce::PopupMenu::highlightedTextColourId, 0xffffffff },
        { "PopupMenu highlighted background", juce::PopupMenu::highlightedBackgroundColourId, 0x1aa5a4a4 },
        { "TextButton text off", juce::TextButton::textColourOffId, 0xffa5a4a4 },
        { "DrawableButton background on", juce::DrawableButton::backgroundOnColourId, 0x00000000 },
        { "Label text", juce::Label::textColourId, 0xffa5a4a4 },
        { "Label background when editing", juce::Label::backgroundWhenEditingColourId, 0x1aa5a4a4 },
        { "TextEditor highlighted text", juce::TextEditor::highlightedTextColourId, 0xffffffff },
        { "TextEditor focused outline", juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { "TextEditor highlight", juce::TextEditor::highlightColourId, 0x80a5a4a4 },
        { "Slider text box background", juce::Slider::textBoxBackgroundColourId, 0x00000000 },
        { "Slider text box highlight", juce::Slider::textBoxHighlightColourId, 0x80a5a4a4 },
        { "Slider text box outline", juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { "Slider text box text", juce::Slider::textBoxTextColourId, 0xffa5a4a4 },
        { "Slider thumb", juce::Slider::thumbColourId, 0xffa5a4a4 },
        { "Slider background", juce::Slider::backgroundColourId, 0x26a5a4a4 },
        { "Slider track", juce::Slider::trackColourId, 0x80a5a4a4 },
        { "Bubble background", juce::BubbleComponent::backgroundColourId, 0xff000000 },
        { "Bubble outline", juce::BubbleComponent::outlineColourId, 0xff000000 },
        { "Tooltip text", juce::TooltipWindow::textColourId, 0xffc3c2c2 },
        { "Caret", juce::CaretComponent::caretColourId, 0xffffffff },
        { "ListBox background", juce::ListBox::backgroundColourId, 0xaa212121 },
        { "ListBox outline", juce::ListBox::outlineColourId, 0xff000000 },
        { "AlertWindow background", juce::AlertWindow::backgroundColourId, 0xff1e1e1e },
        { "AlertWindow text", juce::AlertWindow::textColourId, 0xffd2d1d1 },
        { "AlertWindow outline", juce::AlertWindow::outlineColourId, 0xff454545 },
    };

    Morvex::LookAndFeel lookAndFeel;
    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.argb) << c.name;

    // Everything else keeps the dark V4 scheme.
    juce::LookAndFeel_V4 plain;
    // These four ids are not in the table above, and they must still equal what a plain
    // LookAndFeel_V4 returns.
    for (int id : { (int) juce::ComboBox::outlineColourId, (int) juce::TextButton::buttonColourId,
                    (int) juce::TextEditor::backgroundColourId, (int) juce::ScrollBar::thumbColourId })
        EXPECT_EQ (lookAndFeel.findColour (id), plain.findColour (id)) << "colour id " << id;
}

TEST (LookAndFeel, FontsAreOpenSansAtTheLibrarySizes)
{
    Morvex::LookAndFeel lookAndFeel;
    juce::ComboBox box;
    juce::Label label;
    juce::Slider slider;
    juce::TextButton button;

    struct Case { const char* name; juce::Font font; juce::Typeface::Ptr typeface; float height; float kerning; };
    // The text button font is asked for at a button height of 50 and is still expected at 17 px.
    const Case cases[] = {
        { "combo box", lookAndFeel.getComboBoxFont (box), SharedConstants::openSansSemiBold(), 14.0f, 0.05f },
        { "pop-up menu", lookAndFeel.getPopupMenuFont(), SharedConstants::openSansSemiBold(), 14.0f, 0.05f },
        { "label", lookAndFeel.getLabelFont (label), SharedConstants::openSansSemiBold(), 14.0f, 0.05f },
        { "slider pop-up", lookAndFeel.getSliderPopupFont (slider), SharedConstants::openSansSemiBold(), 14.0f, 0.05f },
        { "text button, 50 px high", lookAndFeel.getTextButtonFont (button, 50), SharedConstants::openSansBold(), 17.0f, 0.0f },
        { "library font", Morvex::getLibraryFont(), SharedConstants::openSansSemiBold(), 14.0f, 0.05f },
        { "library button font", Morvex::getLibraryButtonFont(), SharedConstants::openSansBold(), 17.0f, 0.0f },
        { "message box title", lookAndFeel.getAlertWindowTitleFont(), SharedConstants::openSansBold(), 17.0f, 0.0f },
        { "message box text", lookAndFeel.getAlertWindowMessageFont(), SharedConstants::openSansSemiBold(), 15.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        ASSERT_NE (c.typeface, nullptr) << c.name;
        // Compares the typeface pointers, so the font must use the very typeface object from
        // SharedConstants and not merely one with the same name.
        EXPECT_EQ (c.font.getTypefacePtr().get(), c.typeface.get()) << c.name;
        EXPECT_EQ (c.font.getTypefaceName(), "Open Sans") << c.name;
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.name;
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning) << c.name;
    }

    EXPECT_EQ (SharedConstants::openSansSemiBold()->getStyle(), "Semibold");
    EXPECT_EQ (SharedConstants::openSansBold()->getStyle(), "Bold");
}

TEST (LookAndFeel, NoShadowNoButtonBackgroundPopupAboveOrBelow)
{
    Morvex::LookAndFeel lookAndFeel;
    juce::TextButton button ("OK");
    button.setSize (80, 30);

    EXPECT_EQ (lookAndFeel.createDropShadowerForComponent (button), nullptr);

    juce::Slider slider;
    EXPECT_EQ (lookAndFeel.getSliderPopupPlacement (slider), juce::BubbleComponent::above | juce::BubbleComponent::below);

    auto image = blankImage (80, 30);
    {
        juce::Graphics g (image);
        // The button background is drawn with red, highlighted and pressed, and still nothing may
        // appear.
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, true, true);
    }
    EXPECT_TRUE (UiTest::isFullyTransparent (image));
}

TEST (LookAndFeel, ComboBoxIsFilledWithItsOwnBackgroundNotItsParents)
{
    Morvex::LookAndFeel lookAndFeel;
    juce::Component parent;
    juce::ComboBox box;
    parent.addAndMakeVisible (box);
    box.setBounds (0, 0, 60, 20);
    // With no colour set on the box, findColour falls back to this LookAndFeel's table, so the
    // fill below comes from 0xff2a2a2a.
    box.setLookAndFeel (&lookAndFeel);

    const auto drawBox = [&]
    {
        auto image = blankImage (60, 20);
        juce::Graphics g (image);
        lookAndFeel.drawComboBox (g, 60, 20, false, 40, 0, 20, 20, box);
        return image;
    };

    // The parent gets red, yet the expected pixels are the LookAndFeel's colour, so the fill must
    // not take a colour from the parent.
    parent.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red);
    auto image = drawBox();
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff2a2a2au);
    // The bottom-right corner and the point (50, 10), inside the 20 px button area from x 40, are
    // both plain background, so no arrow and no outline are drawn.
    EXPECT_EQ (image.getPixelAt (59, 19).getARGB(), 0xff2a2a2au) << "no arrow, no outline";
    EXPECT_EQ (image.getPixelAt (50, 10).getARGB(), 0xff2a2a2au) << "no arrow, no outline";

    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::blue);
    image = drawBox();
    EXPECT_EQ (image.getPixelAt (30, 10).getARGB(), 0xff0000ffu);
}

TEST (LookAndFeel, PopupMenuBackgroundHasAFaintBlackOutline)
{
    Morvex::LookAndFeel lookAndFeel;
    auto image = blankImage (50, 40);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackground (g, 50, 40);
    }

    // The centre pixel is plain menu colour, while the edge pixels checked next carry the outline.
    EXPECT_EQ (image.getPixelAt (25, 20).getARGB(), 0xff171717u);
    // 20 % black over the menu colour.
    expectColourNear (image.getPixelAt (0, 20), juce::Colour (0xff171717).overlaidWith (juce::Colour (0x33000000)), "left edge");
    expectColourNear (image.getPixelAt (49, 39), juce::Colour (0xff171717).overlaidWith (juce::Colour (0x33000000)), "corner");
}

//==============================================================================
namespace
{
struct MenuItem
{
    // The defaults are a 200 x 24 item that is active and has no text, tick, icon or sub-menu.
    int width = 200, height = 24;
    bool separator = false, active = true, highlighted = false, ticked = false, subMenu = false;
    juce::String text, shortcut;
    bool withIcon = false;
};

const auto iconColour = juce::Colour (0xffff0000);

juce::Image drawMenuItem (const MenuItem& item, const juce::Colour* textColour = nullptr)
{
    // A new LookAndFeel for each draw means the colours come from its table, unless a text colour
    // is passed in.
    Morvex::LookAndFeel lookAndFeel;

    // A 10 x 10 square: drawn unscaled and centred in the 14 px icon column.
    juce::DrawablePath icon;
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    icon.setPath (square);
    icon.setFill (iconColour);

    // The image is at least 1 x 1 even when the item size is zero, but the item area given to
    // drawPopupMenuItem keeps the real size.
    auto image = blankImage (juce::jmax (1, item.width), juce::jmax (1, item.height));
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuItem (g, { item.width, item.height }, item.separator, item.active, item.highlighted,
                                   item.ticked, item.subMenu, item.text, item.shortcut,
                                   item.withIcon ? &icon : nullptr, textColour);
    return image;
}

int firstColumnWithColour (const juce::Image& image, juce::Colour colour, int row)
{
    // Needs an exact colour match, so only fully covered icon pixels count; returns -1 when no
    // pixel in the row matches.
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, row) == colour)
            return x;

    return -1;
}
} // namespace

TEST (LookAndFeel, PopupItemsAreInsetByAFifthOfTheirWidthUpToFivePixels)
{
    // The icon column starts after the 1 px border and the side inset; the 10 px icon sits centred
    // in its 14 px, so its left edge is 1 + inset + 2.
    struct Case { int width; int inset; };
    // The expected insets match the width divided by 20 and rounded down, with at most 5. For
    // width 90 the inset is 4, so the icon's left edge should be at 1 + 4 + 2 = 7.
    for (const auto& c : { Case { 200, 5 }, Case { 100, 5 }, Case { 90, 4 }, Case { 40, 2 }, Case { 19, 0 } })
    {
        MenuItem item;
        item.width = c.width;
        item.withIcon = true;
        const auto image = drawMenuItem (item);
        // Row 12 is the middle of the 24 px item, inside the centred 10 px icon.
        EXPECT_EQ (firstColumnWithColour (image, iconColour, 12), 1 + c.inset + 2) << "width " << c.width;
    }
}

TEST (LookAndFeel, PopupSeparatorIsOneFaintLineAcrossTheMiddle)
{
    struct Case { int height; int row; };
    // The expected rows match (height - 1) / 2 rounded down: height 7 gives 3, and height 10 gives
    // 4.
    for (const auto& c : { Case { 1, 0 }, Case { 7, 3 }, Case { 10, 4 } })
    {
        MenuItem item;
        item.separator = true;
        item.height = c.height;
        const auto image = drawMenuItem (item);

        expectColourNear (image.getPixelAt (100, c.row), SharedConstants::greyColour.withAlpha (0.3f),
                          "separator " + std::to_string (c.height));
        // With a 200 px item, columns 0 to 4 and 195 to 199 must stay clear.
        EXPECT_FALSE (isPainted (image, 4, c.row)) << "5 px free at the left";
        EXPECT_FALSE (isPainted (image, 195, c.row)) << "5 px free at the right";

        for (int y = 0; y < c.height; ++y)
        {
            if (y != c.row)
            {
                EXPECT_FALSE (anyPaintedIn (image, { 0, y, 200, 1 })) << "row " << y << " of separator " << c.height;
            }
        }
    }

    MenuItem empty;
    empty.separator = true;
    empty.height = 0;
    auto canvas = blankImage (200, 4);
    {
        Morvex::LookAndFeel lookAndFeel;
        juce::Graphics g (canvas);
        // Draws straight onto a 200 x 4 canvas, because drawMenuItem's 1 px minimum image would
        // still give a 0 px item somewhere to draw.
        lookAndFeel.drawPopupMenuItem (g, { 200, 0 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    EXPECT_TRUE (UiTest::isFullyTransparent (canvas)) << "a separator 0 px high draws nothing";
}

TEST (LookAndFeel, PopupItemHighlightAndTextColours)
{
    const auto white = juce::Colours::white;

    MenuItem highlighted;
    highlighted.highlighted = true;
    auto image = drawMenuItem (highlighted);
    // The highlight fill starts at (1, 1), one pixel inside the item.
    expectColourNear (image.getPixelAt (1, 1), juce::Colour (0x1aa5a4a4), "highlight fill inside the 1 px border");
    EXPECT_FALSE (isPainted (image, 0, 0)) << "the border stays clear";

    // Text colours, read from the most opaque pixel of "MMM".
    struct Case { const char* name; bool active; bool highlighted; const juce::Colour* given; juce::uint32 expected; };
    const Case cases[] = {
        { "plain: menu text colour", true, false, nullptr, 0xffa5a4a4 },
        { "highlighted: highlighted text colour", true, true, nullptr, 0xffffffff },
        { "given colour wins", true, false, &white, 0xffffffff },
        { "disabled: half alpha", false, false, nullptr, 0x80a5a4a4 },
        { "disabled and highlighted: no highlight, half alpha", false, true, nullptr, 0x80a5a4a4 },
    };

    for (const auto& c : cases)
    {
        MenuItem item;
        item.text = "MMM";
        item.active = c.active;
        item.highlighted = c.highlighted;
        image = drawMenuItem (item, c.given);

                // A highlight fill is expected only when the item is both active and highlighted.
                const bool filled = c.active && c.highlighted;
        EXPECT_EQ (isPainted (image, 1, 1), filled) << c.name;

        // The tolerance of 3 allows for the small difference between the most opaque glyph pixel
        // and the pure text colour.
        expectColourNear (strongestPixel (image), juce::Colour (c.expected), c.name, 3);
    }
}

TEST (LookAndFeel, PopupTickIsATriangleUnlessTheItemHasAnIcon)
{
    // The triangle's centre: 0.75 of the 14 px icon column, 0.55 of the 22 px inner height.
    MenuItem ticked;
    ticked.ticked = true;
    auto image = drawMenuItem (ticked);
    expectColourNear (image.getPixelAt (10, 12), SharedConstants::greyColour, "triangle centre");
    // The triangle lies entirely within the first 16 columns: the 1 px border, the 5 px inset and
    // part of the 14 px icon column.
    EXPECT_FALSE (anyPaintedIn (image, { 16, 0, 184, 24 })) << "nothing right of the icon column";

    ticked.withIcon = true;
    image = drawMenuItem (ticked);
    EXPECT_EQ (image.getPixelAt (10, 12), iconColour) << "the icon, over which no triangle is drawn";
    // Checks the green channel of every pixel in the top-left 24 x 24 against the grey's green, so
    // a triangle drawn over the icon would be noticed.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            EXPECT_NE (image.getPixelAt (x, y).getGreen(), SharedConstants::greyColour.getGreen()) << x << "," << y;
}

TEST (LookAndFeel, PopupSubMenuChevronAndShortcutSitAtTheRight)
{
    MenuItem plain;
    // An item with no text, tick, icon, sub-menu or shortcut draws nothing at all.
    EXPECT_TRUE (UiTest::isFullyTransparent (drawMenuItem (plain)));

    // The chevron occupies the last (int) arrowH pixels before the 5 px inset and the 1 px border.
    MenuItem subMenu;
    subMenu.subMenu = true;
    auto image = drawMenuItem (subMenu);
    // On a 200 px item the chevron must end by x 194, which is 200 minus the 1 px border and the 5
    // px inset; it is looked for around the middle rows 11 and 12.
    EXPECT_TRUE (anyPaintedIn (image, { 184, 11, 10, 2 }));
    EXPECT_FALSE (anyPaintedIn (image, { 0, 0, 180, 24 }));
    EXPECT_FALSE (anyPaintedIn (image, { 195, 0, 5, 24 }));

    MenuItem shortcut;
    shortcut.shortcut = "Ctrl+S";
    image = drawMenuItem (shortcut);
    // Text in columns 170 to 190, with 192 to 199 left clear, means the shortcut ends about 3 px
    // before x 194.
    EXPECT_TRUE (anyPaintedIn (image, { 170, 0, 21, 24 })) << "right-justified";
    EXPECT_FALSE (anyPaintedIn (image, { 0, 0, 120, 24 }));
    EXPECT_FALSE (anyPaintedIn (image, { 192, 0, 8, 24 })) << "3 px kept free before the inset";
}

//==============================================================================
namespace
{
juce::Image drawButtonText (juce::TextButton& button)
{
    Morvex::LookAndFeel lookAndFeel;
    auto image = blankImage (button.getWidth(), button.getHeight());
    juce::Graphics g (image);
    lookAndFeel.drawButtonText (g, button, false, false);
    return image;
}
} // namespace

TEST (LookAndFeel, ButtonTextFollowsToggleAndEnabledState)
{
    struct Case { const char* name; bool on; bool enabled; int width; juce::uint32 expected; };
    const Case cases[] = {
        { "off", false, true, 100, 0xff0000ff },
        { "on", true, true, 100, 0xffff0000 },
        { "off, disabled", false, false, 100, 0x800000ff },
        { "on, disabled", true, false, 100, 0x80ff0000 },
        { "too narrow for the indents", false, true, 8, 0x00000000 },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button ("MMM");
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::blue);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::red);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        button.setSize (c.width, 30);

        const auto image = drawButtonText (button);
        // An expected value of 0 marks the case where nothing may be drawn; every other case is
        // checked through the most opaque pixel.
        if (c.expected == 0)
            EXPECT_TRUE (UiTest::isFullyTransparent (image)) << c.name;
        else
            expectColourNear (strongestPixel (image), juce::Colour (c.expected), c.name, 3);
    }
}

class LookAndFeelInWindow : public UiTest::DesktopWindowTest
{
};

TEST_F (LookAndFeelInWindow, HoveredButtonTextIsWhiteEvenWhenDisabledOrOn)
{
    juce::TextButton button ("MMM");
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::red);
    // The window from DesktopWindowTest is needed because isMouseOver depends on a real mouse
    // position over a component on screen.
    show (button, { 10, 10, 100, 30 });

    for (const bool enabled : { true, false })
    {
        for (const bool on : { false, true })
        {
            // All four combinations of enabled and toggled are tried, with the mouse moved off the
            // window after each so the next case starts from no hover.
            button.setEnabled (enabled);
            button.setToggleState (on, juce::dontSendNotification);
            input->moveToCentre (button);
            ASSERT_TRUE (button.isMouseOver (true));
            expectColourNear (strongestPixel (drawButtonText (button)), juce::Colours::white,
                              std::string (enabled ? "enabled" : "disabled") + (on ? ", on" : ", off"));
            input->leaveWindow();
        }
    }
}

//==============================================================================
TEST (LookAndFeel, CallOutBoxShadowIsRenderedOnceIntoTheCachedImage)
{
    Morvex::LookAndFeel lookAndFeel;
    juce::Component parent;
    parent.setSize (400, 300);
    juce::Component content;
    content.setSize (100, 60);
    // The box points at { 150, 10, 20, 20 } inside a 400 x 300 parent, so it gets a real size for
    // the cached image to match.
    juce::CallOutBox box (content, { 150, 10, 20, 20 }, &parent);
    box.setLookAndFeel (&lookAndFeel);

    juce::Path outline;
    outline.addRoundedRectangle (juce::Rectangle<float> (20.0f, 20.0f, 100.0f, 60.0f), 4.0f);

    // Starts out invalid, so the first call must create and render the shadow image.
    juce::Image cached;
    auto canvas = blankImage (box.getWidth(), box.getHeight());
    {
        juce::Graphics g (canvas);
        lookAndFeel.drawCallOutBoxBackground (box, g, outline, cached);
    }

    ASSERT_TRUE (cached.isValid());
    EXPECT_EQ (cached.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (cached.getBounds(), box.getLocalBounds());
    // The outline's bottom edge is at y 80, so (70, 82) lies just under it where the shadow falls.
    // (2, 2) is far from the outline and must stay clear.
    EXPECT_GT (cached.getPixelAt (70, 82).getAlpha(), 0) << "shadow below the outline";
    EXPECT_EQ (cached.getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_EQ (canvas.getPixelAt (70, 50).getARGB(), 0xff171717u) << "filled with the menu background";

    // juce::Image copies share their pixel data, and == compares that sharing. The check after the
    // second call therefore passes only if cached still refers to the same pixel data and was not
    // replaced.
    const auto first = cached;
    {
        juce::Graphics g (canvas);
        lookAndFeel.drawCallOutBoxBackground (box, g, outline, cached);
    }
    EXPECT_TRUE (cached == first) << "the second call reuses the same pixels";
}

//==============================================================================
namespace
{
juce::Image drawResizer (Morvex::LookAndFeel& lookAndFeel, int w, int h, bool over, bool dragging)
{
    auto image = blankImage (juce::jmax (1, w), juce::jmax (1, h));
    juce::Graphics g (image);
    lookAndFeel.drawCornerResizer (g, w, h, over, dragging);
    return image;
}
} // namespace

TEST (LookAndFeel, CornerResizerIsSixSquaresInTheLowerRightTriangle)
{
    Morvex::LookAndFeel lookAndFeel;
    const auto image = drawResizer (lookAndFeel, 20, 20, true, false);

    // Cell 5.59 with gaps of 1.618, scaled by 0.8: cell centres at about 2.2, 8.0 and 13.8.
    const int centres[] = { 2, 8, 14 };
    // The lower-right triangle of the 3 x 3 grid: 1 square in the top row, 2 in the middle and 3
    // in the bottom, 6 in all.
    const bool filled[3][3] = { { false, false, true }, { false, true, true }, { true, true, true } };

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ (isPainted (image, centres[column], centres[row]), filled[row][column]) << "row " << row << ", column " << column;

    // Three cells and two gaps take 3 x 5.59 + 2 x 1.618, about 20 px, which scales to 16 px, so
    // columns 17 to 19 stay empty.
    EXPECT_FALSE (anyPaintedIn (image, { 17, 0, 3, 20 })) << "scaled to 0.8 towards the top-left";
    // The pixel at x 5 lies in the gap between the first and second squares of the bottom row, so
    // its alpha must stay under half that of the first square's centre.
    EXPECT_LT (image.getPixelAt (5, 14).getAlpha(), image.getPixelAt (2, 14).getAlpha() / 2) << "gap between the bottom squares";
}

TEST (LookAndFeel, CornerResizerColours)
{
    struct Case { bool light; bool over; bool dragging; juce::uint32 argb; };
    // Dragging gives the same colour whether the resizer is light or dark and whether the pointer
    // is over it. Without dragging, light uses grey and dark uses black, each fully opaque when
    // the pointer is over it and more transparent when it is not.
    const Case cases[] = {
        { true, false, true, 0xffed562b },  { true, true, true, 0xffed562b }, { false, false, true, 0xffed562b },
        { true, true, false, 0xffa5a4a4 },  { true, false, false, 0x4ca5a4a4 },
        { false, true, false, 0xff000000 }, { false, false, false, 0x4c000000 },
    };

    Morvex::LookAndFeel lookAndFeel;
    for (const auto& c : cases)
    {
        lookAndFeel.lightCornerResizer = c.light;
        const auto image = drawResizer (lookAndFeel, 20, 20, c.over, c.dragging);
        // (14, 14) is the centre of the bottom-right square, which is always filled.
        expectColourNear (image.getPixelAt (14, 14), juce::Colour (c.argb),
                          std::string (c.light ? "light" : "dark") + (c.over ? " over" : "") + (c.dragging ? " dragging" : ""));
    }

    EXPECT_TRUE (Morvex::LookAndFeel().lightCornerResizer) << "grey after construction";
}

TEST (LookAndFeel, CornerResizerTooSmallForItsGapsDrawsNothing)
{
    Morvex::LookAndFeel lookAndFeel;
    // At heights 0 to 3 nothing is drawn, and 4 is the first height that draws, as the next check
    // shows.
    for (int h : { 0, 1, 3 })
        EXPECT_TRUE (UiTest::isFullyTransparent (drawResizer (lookAndFeel, 20, h, true, true))) << "height " << h;

    EXPECT_FALSE (UiTest::isFullyTransparent (drawResizer (lookAndFeel, 20, 4, true, true)));
}

TEST_F (LookAndFeelInWindow, PopupMenuStaysOpenModallyAndIsDrawnWithTheLibraryLook)
{
    Morvex::LookAndFeel lookAndFeel;
    juce::TextButton target ("MENU");
    show (target, { 20, 20, 100, 30 });

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addItem (1, "Save");
    menu.addItem (2, "Load");

    std::optional<int> result;
    // Items 1 and 2 are added, and the callback stores whichever one the menu returns.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), [&result] (int r) { result = r; });

    auto* manager = juce::ModalComponentManager::getInstance();
    ASSERT_TRUE (UiTest::pumpUntil ([manager] { return manager->getNumModalComponents() > 0; })) << "the menu never opened";
    // The menu checks the pointer and the focus on a timer and closes when its process is not in front.
    ASSERT_TRUE (UiTest::waitForTimersDueWithin (100)) << "the menu's timer never came round";
    ASSERT_EQ (manager->getNumModalComponents(), 1) << "the menu is not dismissed at once";
    EXPECT_FALSE (result.has_value());

    auto* menuWindow = manager->getModalComponent (0);
    const auto picture = UiTest::snapshot (*menuWindow);
    // Reads a pixel 4 px in from the right edge, halfway down the menu window, and expects the
    // menu background colour.
    EXPECT_EQ (picture.getPixelAt (picture.getWidth() - 4, picture.getHeight() / 2).getARGB(), 0xff171717u);

    // Closing the menu with 2 should reach the callback asynchronously, as if "Load" had been
    // chosen.
    menuWindow->exitModalState (2);
    EXPECT_TRUE (UiTest::pumpUntil ([&result] { return result.has_value(); })) << "the menu's answer never came";
    EXPECT_EQ (result, 2);
}

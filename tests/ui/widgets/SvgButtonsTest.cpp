/*
 * Checks the SVG drawable buttons from three sides: which picture each toggle and mouse state
 * shows (found by element id), what the embedded SVG documents declare, and what their pictures
 * look like once rendered. containsId searches a picture's component tree, render draws a picture
 * at its own coordinates into a cleared image, and svgOf parses a document's embedded text by file
 * name. Pixel checks use the SVG's own canvas size and fixed points inside or outside a shape.
 */
#include "SvgButtons.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Depth-first search that counts the drawable itself as well as every descendant; a null picture
// never matches.
bool containsId (const juce::Component* drawable, const juce::String& id)
{
    if (drawable == nullptr)
        return false;

    if (drawable->getComponentID() == id)
        return true;

    for (auto* child : drawable->getChildren())
        if (containsId (child, id))
            return true;

    return false;
}

juce::Image render (const juce::Drawable& drawable, int width, int height)
{
    // The true argument clears the image, so any pixel the picture leaves unpainted has alpha 0,
    // which the hole and gap checks rely on.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // The second argument is opacity, not scale, so the picture lands at its own coordinates and
    // the image must be as large as the SVG's canvas.
    drawable.draw (g, 1.0f);
    return image;
}

std::unique_ptr<juce::XmlElement> svgOf (const juce::String& fileName)
{
    // parseXML gives null for empty or unparsable text; an unknown name yields empty text (see the
    // last check of the next test).
    return juce::parseXML (Morvex::Button::getSvgText (fileName));
}
} // namespace

TEST (SvgButtons, EachStateShowsThePictureWithItsId)
{
    // Pictures for normal, over and down, off then on.
    struct Case { const char* name; std::unique_ptr<juce::DrawableButton> button; std::array<const char*, 6> ids; };
    // Ids run normal, over, down for off, then the same for on. Only Copy changes pictures with
    // its toggle: the next pictures while off, the prev ones while on.
    Case cases[] = {
        { "Next", std::make_unique<Morvex::Button::Next>(),
          { "nav-next-normal", "nav-next-hover", "nav-next-pressed", "nav-next-normal", "nav-next-hover", "nav-next-pressed" } },
        { "Prev", std::make_unique<Morvex::Button::Prev>(),
          { "nav-prev-normal", "nav-prev-hover", "nav-prev-pressed", "nav-prev-normal", "nav-prev-hover", "nav-prev-pressed" } },
        { "Copy", std::make_unique<Morvex::Button::Copy>(),
          { "nav-next-normal", "nav-next-hover", "nav-next-pressed", "nav-prev-normal", "nav-prev-hover", "nav-prev-pressed" } },
        { "Gear", std::make_unique<Morvex::Button::Gear>(),
          { "gear_normal", "gear_over", "gear_down", "gear_normal", "gear_over", "gear_down" } },
        { "Hamburger", std::make_unique<Morvex::Button::Hamburger>(),
          { "hamburger_normal", "hamburger_over", "hamburger_down", "hamburger_normal", "hamburger_over", "hamburger_down" } },
        { "Logo", std::make_unique<Morvex::Button::Logo>(),
          { "morvex_normal", "morvex_over", "morvex_down", "morvex_normal", "morvex_over", "morvex_down" } },
    };

    const juce::Button::ButtonState mouseStates[] = { juce::Button::buttonNormal, juce::Button::buttonOver,
                                                      juce::Button::buttonDown };

    for (auto& c : cases)
    {
        auto& button = *c.button;
        EXPECT_TRUE (button.getName().isEmpty()) << c.name;
        EXPECT_EQ (button.getStyle(), juce::DrawableButton::ImageFitted) << c.name;
        button.setSize (40, 40);

        for (const bool on : { false, true })
        {
            button.setToggleState (on, juce::dontSendNotification);
            // Offset 3 selects the on half of the ids; for example, on with mouse state 2 reads
            // index 5, the on-and-down id.
            const auto offset = on ? 3 : 0;

            // With the toggle set, getNormalImage, getOverImage and getDownImage return the
            // pictures for that toggle state.
            EXPECT_TRUE (containsId (button.getNormalImage(), c.ids[(size_t) offset])) << c.name << (on ? " on" : " off");
            EXPECT_TRUE (containsId (button.getOverImage(), c.ids[(size_t) offset + 1])) << c.name << (on ? " on" : " off");
            EXPECT_TRUE (containsId (button.getDownImage(), c.ids[(size_t) offset + 2])) << c.name << (on ? " on" : " off");

            for (int m = 0; m < 3; ++m)
            {
                // The mouseStates order matches the id order, so m indexes both; getCurrentImage
                // must follow the mouse state.
                button.setState (mouseStates[m]);
                EXPECT_TRUE (containsId (button.getCurrentImage(), c.ids[(size_t) (offset + m)]))
                    << c.name << (on ? " on" : " off") << ", mouse state " << m;
            }
            // Resets the mouse state so the next toggle pass starts from normal.
            button.setState (juce::Button::buttonNormal);
        }
    }
}

TEST (SvgButtons, DocumentsHaveTheirSizesStyleAndFirstId)
{
    struct Case { const char* file; int width; int height; const char* firstId; };
    // nav-next-pressed is one pixel narrower than the other arrows, and copy-next-pressed opens
    // with the same id as nav-next-pressed.
    const Case cases[] = {
        { "nav-next-normal.svg", 12, 14, "nav-next-normal" },   { "nav-next-hover.svg", 12, 14, "nav-next-hover" },
        { "nav-next-pressed.svg", 11, 14, "nav-next-pressed" }, { "copy-next-pressed.svg", 12, 14, "nav-next-pressed" },
        { "nav-prev-normal.svg", 12, 14, "nav-prev-normal" },   { "nav-prev-hover.svg", 12, 14, "nav-prev-hover" },
        { "nav-prev-pressed.svg", 12, 14, "nav-prev-pressed" }, { "hamburger_normal.svg", 20, 20, "hamburger_normal" },
        { "hamburger_over.svg", 20, 20, "hamburger_over" },     { "hamburger_down.svg", 20, 20, "hamburger_down" },
        { "gear_normal.svg", 30, 30, "gear_normal" },           { "gear_over.svg", 30, 30, "gear_over" },
        { "gear_down.svg", 30, 30, "gear_down" },               { "morvex_normal.svg", 30, 30, "morvex_normal" },
        { "morvex_over.svg", 30, 30, "morvex_over" },           { "morvex_down.svg", 30, 30, "morvex_down" },
    };

    for (const auto& c : cases)
    {
        const auto svg = svgOf (c.file);
        // ASSERT ends the test here, since the lines below dereference svg.
        ASSERT_NE (svg, nullptr) << c.file;
        // Compared as text, so 12 must appear as exactly "12px".
        EXPECT_EQ (svg->getStringAttribute ("width"), juce::String (c.width) + "px") << c.file;
        EXPECT_EQ (svg->getStringAttribute ("height"), juce::String (c.height) + "px") << c.file;
        EXPECT_EQ (svg->getStringAttribute ("style"), "fill-rule:evenodd;clip-rule:evenodd;stroke-linejoin:round;stroke-miterlimit:2;")
            << c.file;
        ASSERT_NE (svg->getFirstChildElement(), nullptr) << c.file;
        EXPECT_EQ (svg->getFirstChildElement()->getStringAttribute ("id"), c.firstId) << c.file;
    }

    EXPECT_TRUE (Morvex::Button::getSvgText ("no-such.svg").isEmpty());
}

TEST (SvgButtons, NextPressedIsTheSameTriangleMovedLeft)
{
    const auto normal = svgOf ("nav-next-normal.svg"), pressed = svgOf ("nav-next-pressed.svg"),
               copyPressed = svgOf ("copy-next-pressed.svg");
    // The paths are compared literally: pressed is normal moved left by 0.971, so its tip 11.029
    // becomes 10.058 and its base 0.971 becomes 0.
    EXPECT_EQ (normal->getFirstChildElement()->getStringAttribute ("d"), "M11.029,7L0.971,14L0.971,0L11.029,7Z");
    EXPECT_EQ (pressed->getFirstChildElement()->getStringAttribute ("d"), "M10.058,7L0,14L0,0L10.058,7Z");
    EXPECT_EQ (copyPressed->getFirstChildElement()->getStringAttribute ("d"), "M10.058,7L0,14L0,0L10.058,7Z");
}

TEST (SvgButtons, GearAndLogoPicturesSpanTheirWholeCanvas)
{
    Morvex::Button::Gear gear;
    Morvex::Button::Logo logo;

    // Both are cast to the base class so one initializer list can hold them.
    for (auto* button : { (juce::DrawableButton*) &gear, (juce::DrawableButton*) &logo })
    {
        for (auto* picture : { button->getNormalImage(), button->getOverImage(), button->getDownImage() })
        {
            ASSERT_NE (picture, nullptr);
            // Each of the three pictures must have bounds of exactly 0, 0, 30 x 30, not just lie
            // inside that square.
            EXPECT_EQ (picture->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 30.0f, 30.0f));
        }
    }
}

TEST (SvgButtons, FillsAreGreyWhiteAndDimmedGrey)
{
    Morvex::Button::Next next;
    Morvex::Button::Hamburger hamburger;
    Morvex::Button::Gear gear;

    struct Case { const char* name; const juce::Drawable* picture; int size; juce::Point<int> inside; };
    const Case cases[] = {
        { "next", next.getNormalImage(), 14, { 5, 7 } },
        { "hamburger", hamburger.getNormalImage(), 20, { 10, 1 } },
        { "gear", gear.getNormalImage(), 30, { 15, 8 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (render (*c.picture, c.size, c.size).getPixelAt (c.inside.x, c.inside.y).getARGB(), 0xffa5a4a4u) << c.name;

    // Hovered pictures fill with opaque white.
    EXPECT_EQ (render (*next.getOverImage(), 14, 14).getPixelAt (5, 7).getARGB(), 0xffffffffu);
    EXPECT_EQ (render (*hamburger.getOverImage(), 20, 20).getPixelAt (10, 18).getARGB(), 0xffffffffu);

    // The pressed fill is only partly opaque; a tolerance of 1 absorbs rounding in the alpha.
    EXPECT_NEAR (render (*next.getDownImage(), 14, 14).getPixelAt (4, 7).getAlpha(), 0x66, 1);
    EXPECT_NEAR (render (*hamburger.getDownImage(), 20, 20).getPixelAt (10, 10).getAlpha(), 0x66, 1);
    EXPECT_NEAR (render (*gear.getDownImage(), 30, 30).getPixelAt (15, 8).getAlpha(), 0x66, 1);

    // The bars' gaps stay clear; the gear has a hole.
    EXPECT_EQ (render (*hamburger.getNormalImage(), 20, 20).getPixelAt (10, 6).getAlpha(), 0);
    // The centre of the gear must stay clear.
    EXPECT_EQ (render (*gear.getNormalImage(), 30, 30).getPixelAt (15, 15).getAlpha(), 0);
}

TEST (SvgButtons, HoveredGearIsTurnedHalfAToothAnticlockwise)
{
    Morvex::Button::Gear gear;
    const auto normal = render (*gear.getNormalImage(), 30, 30);
    const auto over = render (*gear.getOverImage(), 30, 30);

    // 10 px above the centre: a tooth at rest, the gap between two teeth when turned by 22.5 degrees.
    EXPECT_EQ (normal.getPixelAt (15, 5).getAlpha(), 255);
    // The same pixel is clear once the gear is turned.
    EXPECT_EQ (over.getPixelAt (15, 5).getAlpha(), 0);

    // 22.5 degrees anticlockwise from twelve o'clock, 10 px out: the turned tooth.
    const auto turned = juce::Point<float> (15.0f - 10.0f * std::sin (juce::degreesToRadians (22.5f)),
                                            15.0f - 10.0f * std::cos (juce::degreesToRadians (22.5f)))
                            .roundToInt();
    // The point works out to (15 - 10 * 0.383, 15 - 10 * 0.924) = (11.17, 5.76), rounded to (11,
    // 6); the hovered gear is opaque white there.
    EXPECT_EQ (over.getPixelAt (turned.x, turned.y).getARGB(), 0xffffffffu);
    // The resting gear has a gap at that point, so the two pictures really differ by the turn.
    EXPECT_EQ (normal.getPixelAt (turned.x, turned.y).getAlpha(), 0);
}

TEST (SvgButtons, LogoFacetsUseTheMarksReds)
{
    Morvex::Button::Logo logo;
    const auto over = render (*logo.getOverImage(), 30, 30);
    const auto down = render (*logo.getDownImage(), 30, 30);
    const auto normal = render (*logo.getNormalImage(), 30, 30);

    // One pixel inside each facet: the hexagon's upper and lower halves, then the M from left to right
    // (stem, diagonal, diagonal, stem), lit from the left.
    struct Facet { const char* name; juce::Point<int> inside; juce::uint32 red, grey; bool clearInOutline; };
    // Each facet has one pixel, its exact colour when hovered and when pressed, and whether the
    // resting picture leaves that pixel clear.
    const Facet facets[] = {
        { "upper hexagon", { 15, 4 }, 0xffd03c28, 0xffa1a1a1, false },
        { "lower hexagon", { 15, 25 }, 0xffd03c28, 0xff949494, false },
        { "left stem", { 10, 17 }, 0xfff0552b, 0xffcccccc, true },
        { "left diagonal", { 13, 15 }, 0xffdf482a, 0xffb8b8b8, true },
        { "right diagonal", { 16, 15 }, 0xffaf2924, 0xff757575, true },
        { "right stem", { 19, 17 }, 0xffa82623, 0xff666666, true },
    };

    for (const auto& f : facets)
    {
        EXPECT_EQ (over.getPixelAt (f.inside.x, f.inside.y).getARGB(), f.red) << f.name;
        EXPECT_EQ (down.getPixelAt (f.inside.x, f.inside.y).getARGB(), f.grey) << f.name;
        // At rest the hexagon is one line along its band; the M's parts are outlined around a clear inside.
        if (f.clearInOutline)
        {
            // Checked only for the M's parts; the hexagon's points may carry the resting line.
            EXPECT_EQ (normal.getPixelAt (f.inside.x, f.inside.y).getAlpha(), 0) << "outlines only: " << f.name;
        }
    }

    // The M stands free inside the hexagon, as the printed mark does.
    for (const auto& gap : { juce::Point<int> { 6, 15 }, { 23, 15 }, { 15, 9 } })
    {
        // These points lie between the M and the hexagon and must stay clear in both the hovered
        // and the resting picture.
        EXPECT_EQ (over.getPixelAt (gap.x, gap.y).getAlpha(), 0) << gap.toString();
        EXPECT_EQ (normal.getPixelAt (gap.x, gap.y).getAlpha(), 0) << gap.toString();
    }

    for (const auto* id : { "morvex_med", "morvex_dark", "morvex_light" })
        EXPECT_TRUE (containsId (logo.getNormalImage(), id)) << id;
    // Above 128 rather than 255, since the resting line need not cover the whole pixel.
    EXPECT_GT (normal.getPixelAt (15, 4).getAlpha(), 128) << "the hexagon's top side at rest";
}

TEST (SvgButtons, LogoStatesDrawOneSymmetricMark)
{
    Morvex::Button::Logo logo;
    const auto normal = render (*logo.getNormalImage(), 30, 30);
    const auto over = render (*logo.getOverImage(), 30, 30);
    const auto down = render (*logo.getDownImage(), 30, 30);

    auto inkBounds = [] (const juce::Image& image) {
        // A default rectangle is empty; the first inked pixel starts the bounds and each later one
        // widens them by union.
        juce::Rectangle<int> bounds;
        // Every pixel with any alpha counts as ink, including faint antialiased edges.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
        return bounds;
    };

    // Hovered and pressed fill the same facets; the lines at rest trace the same mark, give or take a pixel.
    EXPECT_EQ (inkBounds (over), inkBounds (down));
    // Together with the next line, the resting bounds may differ from the hovered bounds by at
    // most one pixel on each side.
    EXPECT_TRUE (inkBounds (normal).expanded (1).contains (inkBounds (over)));
    EXPECT_TRUE (inkBounds (over).expanded (1).contains (inkBounds (normal)));
    // An integer rectangle's centre is x + w / 2, so bounds from 3 with width 24 give 15; the mark
    // must be centred on the 30-pixel canvas.
    EXPECT_EQ (inkBounds (over).getCentre(), juce::Point<int> (15, 15));

    // Pixels where pressed differs from hovered, and where each picture differs from its mirror image.
    int unlikeDown = 0, unlikeMirroredOver = 0, unlikeMirroredNormal = 0;
    for (int y = 0; y < 30; ++y)
    {
        for (int x = 0; x < 30; ++x)
        {
            const int alpha = over.getPixelAt (x, y).getAlpha();
            unlikeDown += alpha != down.getPixelAt (x, y).getAlpha() ? 1 : 0;
            // Column 29 - x is the mirror of x on a 30-pixel row; alpha differences of up to 8 are
            // allowed for antialiasing, while pressed against hovered must match exactly.
            unlikeMirroredOver += std::abs (alpha - over.getPixelAt (29 - x, y).getAlpha()) > 8 ? 1 : 0;
            unlikeMirroredNormal += std::abs (normal.getPixelAt (x, y).getAlpha() - normal.getPixelAt (29 - x, y).getAlpha()) > 8 ? 1 : 0;
        }
    }

    // All three counts must be zero: pressed covers hovered exactly, and both hovered and resting
    // are left-right symmetric.
    EXPECT_EQ (unlikeDown, 0);
    EXPECT_EQ (unlikeMirroredOver, 0);
    EXPECT_EQ (unlikeMirroredNormal, 0);
}

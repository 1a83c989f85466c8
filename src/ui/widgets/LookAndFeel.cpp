/*
 * Supplies the widget library's look-and-feel on top of JUCE's dark V4 scheme: a colour table that
 * the constructor installs, font getters built on one helper, and draw overrides for buttons,
 * pop-up menus, combo boxes, slider bubbles, the corner resizer, message boxes and call-out boxes.
 * A button picks its style by whether its parent is an AlertWindow, so the same TextButton draws
 * bare text elsewhere and a filled body inside a message box. createAlertWindow makes every
 * message box an AlertBox, and drawAlertBox draws the title and message lines in the areas that
 * box already laid out; any other AlertWindow falls back to V4 drawing. The draw methods read the
 * colours set in setColours back through findColour.
 */
#include "LookAndFeel.h"

#include "Alerts.h"
#include "BubbleLayer.h"
#include "SharedConstants.h"

namespace Morvex
{
namespace
{
// Builds the font from the typeface, then applies height and kerning. The kerning factor is a
// multiple of the height, so 0.05 at height 14 adds about 0.7 pixels between characters.
juce::Font makeFont (juce::Typeface::Ptr typeface, float height, float extraKerning)
{
    juce::Font font (typeface);
    font.setHeight (height);
    font.setExtraKerningFactor (extraKerning);
    return font;
}

/** The message box a button sits in, if any. */
bool isInAlertBox (const juce::Button& button)
{
    // Only the direct parent is checked. A button nested in another component inside a message box
    // is styled as an ordinary button.
    return dynamic_cast<const juce::AlertWindow*> (button.getParentComponent()) != nullptr;
}

// The message box's palette: a dark grey box, a white title, light grey text and grey buttons.
const juce::Colour alertBackground { 0xff1e1e1e };
const juce::Colour alertOutline { 0xff454545 };
const juce::Colour alertTitle { 0xfff4f4f4 };
const juce::Colour alertButtonBody { 0xff3a3a3a };
const juce::Colour alertButtonOutline { 0xff575757 };
const juce::Colour alertButtonText { 0xfff4f4f4 };

/** The icon of a message box drawn into the area: an orange warning triangle, or a blue disc with
    "i" or "?", its sign cut out in the box's colour. */
void drawAlertIcon (juce::Graphics& g, juce::MessageBoxIconType type, juce::Rectangle<float> area, juce::Colour cutColour)
{
    juce::Path shape;
    juce::String sign;
    juce::Colour colour;
    auto signArea = area;

    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        // The apex is at the top centre and the base runs along the bottom edge. The corners are
        // then rounded by 8% of the width, e.g. 2.4 pixels for a 30-pixel icon.
        shape.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
        shape = shape.createPathWithRoundedCorners (area.getWidth() * 0.08f);
        colour = SharedConstants::orangeColour;
        sign = "!";
        // The sign box drops 30% from the top and 6% from the bottom so the "!" sits in the
        // triangle's wide lower part. For a 30-pixel area that leaves 19.2 pixels of height,
        // starting 9 pixels down.
        signArea = area.withTrimmedTop (area.getHeight() * 0.3f).withTrimmedBottom (area.getHeight() * 0.06f);
    }
    else
    {
        shape.addEllipse (area);
        colour = SharedConstants::blueColour;
        // Any type other than WarningIcon and InfoIcon shows "?"; drawAlertBox never calls this
        // for NoIcon.
        sign = type == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
        // An 18% margin of the width on every side: a 30-pixel area leaves a 19.2-pixel square for
        // the sign.
        signArea = area.reduced (area.getWidth() * 0.18f);
    }

    g.setColour (colour);
    g.fillPath (shape);

    juce::GlyphArrangement glyphs;
    // The font is as tall as the sign box. addFittedText may shrink it so the sign fits on one
    // centred line.
    glyphs.addFittedText (makeFont (SharedConstants::openSansBold(), signArea.getHeight(), 0.0f), sign, signArea.getX(),
                          signArea.getY(), signArea.getWidth(), signArea.getHeight(), juce::Justification::centred, 1);
    juce::Path signPath;
    // Turning the glyphs into a path lets the sign be filled in cutColour, so it reads as a hole
    // through the coloured shape.
    glyphs.createPath (signPath);
    g.setColour (cutColour);
    g.fillPath (signPath);
}
} // namespace

// The text font shared by pop-up menus, combo boxes, labels, slider pop-ups and the alert window's
// general font.
juce::Font getLibraryFont()
{
    return makeFont (SharedConstants::openSansSemiBold(), 14.0f, 0.05f);
}

juce::Font getLibraryButtonFont()
{
    return makeFont (SharedConstants::openSansBold(), 17.0f, 0.0f);
}

LookAndFeel::LookAndFeel()
{
    // Colours go in at construction, so every component using this look-and-feel finds them before
    // its first paint.
    setColours();
}

void LookAndFeel::setColours()
{
    using namespace SharedConstants;
    const auto black = juce::Colours::black;
    const auto white = juce::Colours::white;
    // A fully transparent colour still counts as set, so the parts given it draw nothing. Examples
    // are the text editor's focus outline, the slider text box's background and outline, and a
    // DrawableButton's on-state background.
    const auto transparent = juce::Colour (0x00000000);

    setColour (juce::ComboBox::backgroundColourId, black.brighter (0.2f));
    setColour (juce::ComboBox::textColourId, greyColour.brighter (1.0f));
    setColour (juce::PopupMenu::backgroundColourId, menuBackgroundColour);
    setColour (juce::PopupMenu::textColourId, greyColour);
    setColour (juce::PopupMenu::highlightedTextColourId, white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, highlightColour);
    setColour (juce::TextButton::textColourOffId, greyColour);
    setColour (juce::DrawableButton::backgroundOnColourId, transparent);
    setColour (juce::Label::textColourId, greyColour);
    setColour (juce::Label::backgroundWhenEditingColourId, highlightColour);
    setColour (juce::TextEditor::highlightedTextColourId, white);
    setColour (juce::TextEditor::focusedOutlineColourId, transparent);
    setColour (juce::TextEditor::highlightColourId, greyColour.withAlpha (0.5f));
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Slider::textBoxHighlightColourId, greyColour.withAlpha (0.5f));
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxTextColourId, greyColour);
    setColour (juce::Slider::thumbColourId, greyColour);
    setColour (juce::Slider::backgroundColourId, greyColour.withAlpha (0.15f));
    setColour (juce::Slider::trackColourId, greyColour.withAlpha (0.5f));
    setColour (juce::BubbleComponent::backgroundColourId, backgroundColour);
    setColour (juce::BubbleComponent::outlineColourId, shadowColour);
    setColour (juce::TooltipWindow::textColourId, greyColour.brighter (0.5f));
    setColour (juce::CaretComponent::caretColourId, white);
    // Slightly lifted black at two-thirds opacity lets what lies behind a list show through.
    setColour (juce::ListBox::backgroundColourId, black.brighter (0.15f).withAlpha (0.666f));
    setColour (juce::ListBox::outlineColourId, black);
    // drawAlertBox reads these three back through the AlertWindow's findColour, so a box can
    // override them individually.
    setColour (juce::AlertWindow::backgroundColourId, alertBackground);
    setColour (juce::AlertWindow::textColourId, greyColour.brighter (1.0f));
    setColour (juce::AlertWindow::outlineColourId, alertOutline);
}

std::unique_ptr<juce::DropShadower> LookAndFeel::createDropShadowerForComponent (juce::Component&)
{
    // Returning an empty pointer gives no component the framework's drop shadow. Call-out boxes
    // draw their own in drawCallOutBoxBackground.
    return {};
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isHighlighted,
                                        bool isDown)
{
    // Outside a message box nothing is drawn, which leaves library text buttons as bare text over
    // their parent.
    if (! isInAlertBox (button))
        return;

    // The half-pixel inset keeps the 1-pixel outline, which is stroked centred on the edge, wholly
    // inside the button.
    const auto body = button.getLocalBounds().toFloat().reduced (0.5f);
    const auto corner = 4.0f;

    auto fill = alertButtonBody;
    // Pressed wins over hovering, and a disabled button keeps the plain body in both cases.
    if (button.isEnabled() && isDown)
        fill = fill.darker (0.3f);
    else if (button.isEnabled() && isHighlighted)
        fill = fill.brighter (0.25f);

    g.setColour (fill);
    g.fillRoundedRectangle (body, corner);

    // The default button is the one registered for Return. createAlertWindow gives returnKey to
    // the first button, so that one is outlined in orange while enabled.
    const auto isDefault = button.isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    g.setColour (isDefault && button.isEnabled() ? SharedConstants::orangeColour : alertButtonOutline);
    g.drawRoundedRectangle (body, corner, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    // Message-box buttons use bold 15, the same font getWidthsForTextButtons measures with, so the
    // text fits the width chosen for it.
    return isInAlertBox (button) ? getLibraryButtonFont().withHeight (15.0f) : getLibraryButtonFont();
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Going through getTextButtonFont lets a derived look-and-feel change the font for both
    // branches below.
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    if (isInAlertBox (button))
    {
        g.setColour (button.isEnabled() ? alertButtonText : SharedConstants::greyColour.withMultipliedAlpha (0.5f));
        // Margins are 8 pixels horizontally and 2 vertically. The text stays on one line and may
        // be squeezed horizontally to 90% before it is shortened.
        g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (8, 2), juce::Justification::centred, 1,
                          0.9f);
        return;
    }

    // A disabled button is never highlighted, so hovering is read from the mouse itself.
    if (button.isMouseOver (true))
        g.setColour (juce::Colours::white);
    else
        g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                : juce::TextButton::textColourOffId)
                         .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // Example: a 100×24 button with the 17-pixel font gives yIndent jmin(4, 7) = 4, cornerSize 12
    // and fontHeight 10. Each side indent is jmin(10, 2 + 6) = 8, which leaves 84 pixels of text
    // width.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    // A side connected to a neighbouring button reserves only a quarter of the corner size instead
    // of half.
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    // A button narrower than its two indents draws no text at all. Otherwise up to two lines are
    // allowed.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          juce::Justification::centred, 2, 0.0f);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Fills with the palette's menu colour, then frames the menu with a faint black 1-pixel
    // border.
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
    g.setColour (juce::Colours::black.withAlpha (0.2f));
    g.drawRect (0, 0, width, height, 1);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // A separator is a 1-pixel line inset 5 pixels from each side and placed at mid-height.
        // For a 9-pixel item, round(4.0) = 4 rows are skipped and the line is the fifth row.
        auto r = area.reduced (5, 0);
        r.removeFromTop (juce::roundToInt ((float) area.getHeight() * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // A per-item colour replaces the palette text colour, but a highlighted item ignores it and
    // uses the highlighted text colour.
    const auto baseColour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    // The highlight fill is inset one pixel on every side of the item.
    auto r = area.reduced (1);

    if (! isActive)
    {
        g.setColour (baseColour.withMultipliedAlpha (0.5f));
    }
    else if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (baseColour);
    }

    // Horizontal padding is 5 pixels, or a twentieth of the width for items under 100 pixels wide.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    const auto font = getPopupMenuFont();
    g.setFont (font);

    // A column one font height wide is always reserved on the left, so item texts line up whether
    // or not an item has an icon or a tick.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (font.getHeight()));

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        // After an icon, a further half font height separates it from the text.
        r.removeFromLeft (juce::roundToInt (font.getHeight() * 0.5f));
    }
    else if (isTicked)
    {
        // Measured from the item's own origin, as the menu hands each item its local bounds.
        juce::Path triangle;
        // addPolygon takes centre, side count, radius and start angle. For a 14-pixel column and a
        // 20-pixel row, that gives a triangle of radius 4 centred at (10.5, 11), turned by −0.5
        // radians.
        triangle.addPolygon ({ 0.75f * (float) iconArea.getWidth(), 0.55f * (float) r.getHeight() }, 3,
                             0.2f * (float) r.getHeight(), -0.5f);
        g.fillPath (triangle);
    }

    if (hasSubMenu)
    {
        // The arrow is 60% of the font ascent tall and 60% of that wide. It is drawn in an
        // arrowH-wide strip taken off the right, so the item text cannot run under it.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path chevron;
        chevron.startNewSubPath (x, halfH - arrowH * 0.5f);
        chevron.lineTo (x + arrowH * 0.6f, halfH);
        chevron.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (chevron, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    // The text gets what remains after the icon column, the submenu strip and a 3-pixel right
    // margin, on one line.
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 0.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        // The shortcut is drawn right-aligned in the same rectangle as the item text, in a font at
        // 75% of the height and 95% of the width.
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return getLibraryFont();
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // Only the background is painted, with no arrow or outline. The box's own colour is read, so a
    // component-level setColour overrides the palette.
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return getLibraryFont();
}

juce::Font LookAndFeel::getLabelFont (juce::Label&)
{
    return getLibraryFont();
}

juce::Font LookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return getLibraryFont();
}

int LookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above | juce::BubbleComponent::below;
}

void LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const auto width = (float) w;
    const auto height = (float) h;
    // The gap is goldenRatio pixels, and three cells plus two gaps fill the height. For example, h
    // = 20 gives cell = (20 − 3.236) / 3 ≈ 5.59.
    const auto gap = goldenRatio;
    const auto cell = (height - 2.0f * gap) / 3.0f;

    if (cell <= 0.0f)
        return;

    juce::Path squares;
    const auto addSquare = [&squares] (juce::Rectangle<float> square) { squares.addRoundedRectangle (square, 1.0f); };

    auto area = juce::Rectangle<float> (width, height);

    // For a square resizer this builds a staircase: three cells down the right edge, two cells
    // along the bottom from the left, and one cell a gap away from both. That makes six squares in
    // the lower-right triangle.
    auto rightColumn = area.removeFromRight (juce::jmin (width, cell));
    for (int i = 0; i < 3; ++i)
    {
        addSquare (rightColumn.removeFromTop (cell));
        rightColumn.removeFromTop (gap);
    }

    auto bottomRow = area.removeFromBottom (juce::jmin (height, cell));
    addSquare (bottomRow.removeFromLeft (cell));
    bottomRow.removeFromLeft (gap);
    addSquare (bottomRow.removeFromLeft (cell));

    area.removeFromRight (gap);
    area.removeFromBottom (gap);
    addSquare (area.removeFromRight (cell).removeFromBottom (cell));

    // Scaling about the origin shrinks the pattern towards the top-left, which leaves a margin at
    // the right and bottom edges.
    squares.applyTransform (juce::AffineTransform::scale (0.8f));

    // Dragging shows orange whatever lightCornerResizer says. Otherwise hovering shows the full
    // tone, and the resting state shows it at 30% alpha.
    const auto tone = lightCornerResizer ? SharedConstants::greyColour : juce::Colours::black;
    if (isMouseDragging)
        g.setColour (SharedConstants::orangeColour);
    else
        g.setColour (isMouseOver ? tone : tone.withAlpha (0.3f));

    g.fillPath (squares);
}

void LookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip,
                              const juce::Rectangle<float>& body)
{
    // The recorded shift is added to the tip and then clamped, so the arrow never leaves the part
    // of the body where the V4 path can attach it.
    const auto shift = BubbleLayer::getArrowShift (bubble);
    auto arrowTip = tip;

    // The framework's path attaches an arrow only this far from the body's corners.
    const auto reach = 5.0f + juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f) + 1.0f;
    const auto attachable = body.reduced (juce::jmin (reach, body.getWidth() * 0.5f - 1.0f),
                                          juce::jmin (reach, body.getHeight() * 0.5f - 1.0f));

    // An arrow above or below the body slides along it; one beside it, up or down.
    if (tip.y < body.getY() || tip.y > body.getBottom())
        arrowTip.x = juce::jlimit (attachable.getX(), attachable.getRight(), tip.x + shift.x);
    else
        arrowTip.y = juce::jlimit (attachable.getY(), attachable.getBottom(), tip.y + shift.y);

    juce::LookAndFeel_V4::drawBubble (g, bubble, arrowTip, body);
}

juce::AlertWindow* LookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                  const juce::String& button1, const juce::String& button2,
                                                  const juce::String& button3, juce::MessageBoxIconType iconType,
                                                  int numButtons, juce::Component* associatedComponent)
{
    // AlertBox lays out its icon, title and message itself; drawAlertBox draws from that layout.
    auto* box = new AlertBox (title, message, iconType, associatedComponent);

    // The framework's own boxes: one button answers 0; of two or three, the first answers 1, the
    // second 2 (or 0 when it is the last), the last 0, which Escape presses too. The first two also
    // answer to their first letter (Y and N), unless both start alike.
    const juce::KeyPress returnKey (juce::KeyPress::returnKey), escapeKey (juce::KeyPress::escapeKey);
    const juce::StringArray firstTwo { button1, button2 };
    const auto letter1 = buttonLetter (firstTwo, 0), letter2 = buttonLetter (firstTwo, 1);

    // A count outside 1 to 3 adds no buttons.
    if (numButtons == 1)
    {
        // A lone button answers 0 and is pressed by both Escape and Return.
        box->addButton (button1, 0, escapeKey, returnKey);
    }
    else if (numButtons == 2)
    {
        box->addButton (button1, 1, returnKey, letter1);
        box->addButton (button2, 0, escapeKey, letter2);
    }
    else if (numButtons == 3)
    {
        box->addButton (button1, 1, returnKey, letter1);
        box->addButton (button2, 2, letter2);
        box->addButton (button3, 0, escapeKey);
    }

    return box;
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& textLayout)
{
    // Only boxes made by createAlertWindow carry the precomputed lines and areas. Any other
    // AlertWindow is drawn by V4 from textArea and textLayout, which this path ignores.
    auto* box = dynamic_cast<AlertBox*> (&alert);
    if (box == nullptr)
    {
        juce::LookAndFeel_V4::drawAlertBox (g, alert, textArea, textLayout);
        return;
    }

    const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);
    // The background colour is also passed to drawAlertIcon, so the icon's sign is cut out in the
    // box's own colour.
    g.fillAll (background);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (alert.getLocalBounds(), 1);

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
        drawAlertIcon (g, alert.getAlertType(), box->getIconArea().toFloat(), background);

    const auto drawLines = [&g] (const juce::StringArray& lines, juce::Rectangle<int> area, const juce::Font& font)
    {
        g.setFont (font);
        const auto step = AlertBox::lineHeight (font);
        // Each line is already as wide as the area allows; it is drawn as it is, never broken again.
        for (int i = 0; i < lines.size(); ++i)
            g.drawText (lines[i], area.getX(), area.getY() + i * step, area.getWidth() + 4, step,
                        juce::Justification::centredLeft, false);
    };

    // The title always uses the fixed alertTitle colour. The message reads textColourId, so a box
    // can recolour it.
    g.setColour (alertTitle);
    drawLines (box->getTitleLines(), box->getTitleArea(), getAlertWindowTitleFont());
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    drawLines (box->getMessageLines(), box->getMessageArea(), getAlertWindowMessageFont());
}

juce::Array<int> LookAndFeel::getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>& buttons)
{
    juce::Array<int> widths;
    for (auto* button : buttons)
        widths.add (juce::jmax (84, getLibraryButtonFont().withHeight (15.0f).getStringWidth (button->getButtonText()) + 40));
    return widths;
}

int LookAndFeel::getAlertWindowButtonHeight()
{
    return 30;
}

juce::Font LookAndFeel::getAlertWindowTitleFont()
{
    return getLibraryButtonFont();
}

juce::Font LookAndFeel::getAlertWindowMessageFont()
{
    return makeFont (SharedConstants::openSansSemiBold(), 15.0f, 0.0f);
}

juce::Font LookAndFeel::getAlertWindowFont()
{
    return getLibraryFont();
}

void LookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                            juce::Image& cachedImage)
{
    // The shadow is rendered only while the cache is empty; later paints reuse the image.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadowGraphics (cachedImage);
        // A shadow of radius 8, offset 2 pixels down, drawn into a transparent image the size of
        // the box.
        juce::DropShadow (SharedConstants::shadowColour, 8, { 0, 2 }).drawForPath (shadowGraphics, path);
    }

    // Opaque black makes drawImageAt draw the cached shadow at full opacity.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);

    // The body is filled in the pop-up menu colour, so call-outs match menus, and then outlined 1
    // pixel wide in the shadow colour.
    g.setColour (box.findColour (juce::PopupMenu::backgroundColourId));
    g.fillPath (path);

    g.setColour (SharedConstants::shadowColour);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}
} // namespace Morvex

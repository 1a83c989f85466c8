/*
 * Shows alert and question boxes and lays out their text. Each public helper builds message box
 * options and hands them to present, which uses a presenter installed with setAlertPresenter or
 * else showAlertWindow. That function builds the look-and-feel's alert window, rewires its buttons
 * so the callback receives the zero-based index of the first button pressed or
 * alertDismissedResult, and runs it modally. AlertBox sizes itself whenever it becomes visible or
 * its look changes, wrapping title and message with breakAlertText, which keeps a path or web
 * address in one piece where the width allows and otherwise breaks it after slashes.
 */
#include "Alerts.h"

namespace Morvex
{
namespace
{
AlertPresenter& currentPresenter()
{
    // Starts empty, so present falls through to showAlertWindow until a presenter is installed.
    static AlertPresenter presenter;
    return presenter;
}

void present (const juce::MessageBoxOptions& options, std::function<void (int)> callback)
{
    if (auto& presenter = currentPresenter())
        presenter (options, std::move (callback));
    else
        showAlertWindow (options, std::move (callback));
}

juce::MessageBoxOptions makeOptions (const juce::String& title, const juce::String& message,
                                     juce::Component* associatedComponent, juce::MessageBoxIconType iconType,
                                     const juce::StringArray& buttons)
{
    auto options = juce::MessageBoxOptions().withTitle (title).withIconType (iconType).withMessage (message);

    for (const auto& button : buttons)
        options = options.withButton (button);

    // Buttons are added in the order given, so index 0 in a callback is the first text in the
    // list.
    return options.withAssociatedComponent (associatedComponent);
}

const juce::String productName { "Tonvale Lowgrinder" };
const juce::String downloadPage { "morvex.example/downloads" };
} // namespace

namespace
{
bool isBlank (juce::juce_wchar c)
{
    return c == ' ' || c == '\t';
}

float widthOf (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

/** Where the path or web address of a line begins (see breakAlertText), or -1. */
int findPathStart (const juce::String& line)
{
    for (int i = 0; i < line.length(); ++i)
    {
        // Only the start of the line or a position after a space or tab can begin a word.
        if (i > 0 && ! isBlank (line[i - 1]))
            continue;

        // The word runs to the next space only, so "Saved to /tmp/x" returns 9, the index of its
        // slash.
        const auto word = line.substring (i).upToFirstOccurrenceOf (" ", false, false);
        if (word.startsWith ("/") || word.startsWith ("~/") || word.contains ("://"))
            return i;
    }

    return -1;
}

/** Cuts a unit wider than the whole width between characters: the last resort. */
void cutBetweenCharacters (const juce::String& unit, const juce::Font& font, float width, juce::StringArray& lines)
{
    juce::String line;

    for (auto p = unit.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto next = line + juce::String::charToString (*p);
        // A character is never left alone on a line: an empty line takes it even when that one
        // character is wider than the width.
        if (line.isNotEmpty() && widthOf (font, next) > width)
        {
            lines.add (line);
            line = juce::String::charToString (*p);
        }
        else
        {
            line = next;
        }
    }

    if (line.isNotEmpty())
        lines.add (line);
}

/** Packs the pieces into lines no wider than the width, joining neighbours with the separator. The
    last line stays open in `line` for what follows. */
void pack (const juce::StringArray& pieces, const juce::String& separator, const juce::Font& font, float width,
           juce::StringArray& lines, juce::String& line)
{
    for (const auto& piece : pieces)
    {
        // Each piece either starts an empty line, joins the open line with the separator, or
        // closes that line and starts a new one.
        if (line.isEmpty() && widthOf (font, piece) <= width)
        {
            line = piece;
        }
        else if (line.isNotEmpty() && widthOf (font, line + separator + piece) <= width)
        {
            line += separator + piece;
        }
        else
        {
            if (line.isNotEmpty())
                lines.add (line);
            line.clear();

            if (widthOf (font, piece) <= width)
            {
                line = piece;
            }
            else
            {
                cutBetweenCharacters (piece, font, width, lines);
                // Its last cut stays open in line so the following pieces can still join it; the
                // piece is wider than the width, so at least one line was added.
                line = lines[lines.size() - 1];
                lines.remove (lines.size() - 1);
            }
        }
    }
}

/** A path's pieces, each ending with its "/": "/opt/A B/c" gives "/", "opt/", "A B/", "c". */
juce::StringArray piecesOfPath (const juce::String& path)
{
    juce::StringArray pieces;
    juce::String piece;

    // Every slash closes a piece, so a path breaks only just after a slash; a trailing part
    // without a slash becomes the last piece.
    for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
    {
        piece += juce::String::charToString (*p);
        if (*p == '/')
        {
            pieces.add (piece);
            piece.clear();
        }
    }

    if (piece.isNotEmpty())
        pieces.add (piece);

    return pieces;
}
} // namespace

juce::StringArray breakAlertText (const juce::String& text, const juce::Font& font, float width)
{
    juce::StringArray lines;

    // fromLines splits at line breaks, and each paragraph ends with its own line, so a blank
    // paragraph becomes a blank line.
    for (const auto& paragraph : juce::StringArray::fromLines (text))
    {
        const auto pathStart = findPathStart (paragraph);
        const auto words = pathStart < 0 ? paragraph : paragraph.substring (0, pathStart);
        const auto path = pathStart < 0 ? juce::String() : paragraph.substring (pathStart).trimEnd();

        juce::String line;
        // Runs of spaces and tabs collapse, since empty tokens are removed before packing.
        auto wordList = juce::StringArray::fromTokens (words, " \t", {});
        wordList.removeEmptyStrings();
        pack (wordList, " ", font, width, lines, line);

        if (path.isNotEmpty())
        {
            // A path that fits whole after the last word line joins it; otherwise it starts a
            // fresh line and is packed with no separator, breaking after slashes and, for a
            // too-wide piece, between characters.
            if (line.isNotEmpty() && widthOf (font, line + " " + path) <= width)
            {
                line += " " + path;
            }
            else
            {
                if (line.isNotEmpty())
                    lines.add (line);
                line.clear();
                pack (piecesOfPath (path), {}, font, width, lines, line);
            }
        }

        // The open line is always added, even when empty.
        lines.add (line);
    }

    return lines;
}

//==============================================================================
AlertBox::AlertBox (const juce::String& title, const juce::String& messageText, juce::MessageBoxIconType iconType,
                    juce::Component* owner)
    : juce::AlertWindow (title, messageText, iconType, owner),
      message (messageText.substring (0, 2048)) // as much as the framework's box keeps
{
    setOpaque (true);
}

int AlertBox::lineHeight (const juce::Font& font)
{
    // For example, a 14-unit font gives 18.2, which rounds to 18.
    return juce::roundToInt (font.getHeight() * 1.3f);
}

int AlertBox::maximumWidthFor (int screenWidth)
{
    // The box may take at most nine tenths of the screen, never over 760: 1920 gives 760, 800
    // gives 720.
    return juce::jmin (760, screenWidth * 9 / 10);
}

void AlertBox::layOut()
{
    auto& look = getLookAndFeel();
    const auto titleFont = look.getAlertWindowTitleFont();
    const auto messageFont = look.getAlertWindowMessageFont();

    juce::Array<juce::TextButton*> row;
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            row.add (button);

    auto buttonsWidth = 0;
    for (auto* button : row)
        buttonsWidth += button->getWidth() + (buttonsWidth > 0 ? buttonSpacing : 0);

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (getScreenBounds());
    // Without a display under the box, a 1024 x 768 screen is assumed.
    const auto screen = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1024, 768);

    const auto hasIcon = getAlertType() != juce::MessageBoxIconType::NoIcon;
    const auto textX = margin + (hasIcon ? iconSize + iconGap : 0);
    // At least 120 units are left for text, however narrow the screen.
    const auto maximumTextWidth = (float) juce::jmax (120, maximumWidthFor (screen.getWidth()) - textX - margin);

    // Prose wraps at a comfortable reading width; a line with a path asks for the width that keeps
    // it whole, or at least the path whole, as far as the box may grow.
    constexpr float proseWidth = 380.0f, narrowestText = 240.0f;
    // Starts at 240 and grows with the title up to the prose width of 380.
    auto wanted = narrowestText;
    wanted = juce::jmax (wanted, juce::jmin (widthOf (titleFont, getName()), proseWidth));

    for (const auto& paragraph : juce::StringArray::fromLines (message))
    {
        const auto whole = widthOf (messageFont, paragraph);
        const auto pathStart = findPathStart (paragraph);

        // A paragraph without a path asks for at most 380; one with a path asks for its full width
        // when that fits, otherwise for the path's own width. With a 700-unit limit: 500 of prose
        // asks 380, 600 with a path asks 600, 900 with a path asks the path's width.
        if (pathStart < 0)
            wanted = juce::jmax (wanted, juce::jmin (whole, proseWidth));
        else if (whole <= maximumTextWidth)
            wanted = juce::jmax (wanted, whole);
        else
            wanted = juce::jmax (wanted, widthOf (messageFont, paragraph.substring (pathStart).trimEnd()));
    }

    // Rounding up makes the width whole, so the casts to int below lose nothing and the widest
    // measured line still fits.
    const auto textWidth = juce::jmin (std::ceil (wanted) + 1.0f, maximumTextWidth);
    titleLines = breakAlertText (getName(), titleFont, textWidth);
    // A blank message gives no lines, and through the test below no gap under the title either.
    messageLines = message.trim().isEmpty() ? juce::StringArray() : breakAlertText (message, messageFont, textWidth);

    titleArea = { textX, margin, (int) textWidth, titleLines.size() * lineHeight (titleFont) };
    messageArea = { textX, titleArea.getBottom() + (messageLines.isEmpty() ? 0 : titleGap), (int) textWidth,
                    messageLines.size() * lineHeight (messageFont) };
    iconArea = hasIcon ? juce::Rectangle<int> (margin, margin, iconSize, iconSize) : juce::Rectangle<int>();

    const auto contentBottom = juce::jmax (messageArea.getBottom(), iconArea.getBottom());
    const auto buttonHeight = row.isEmpty() ? 0 : look.getAlertWindowButtonHeight();
    // The box is as wide as the text column or the button row, whichever needs more.
    const auto width = juce::jmax (textX + (int) textWidth + margin, buttonsWidth + 2 * margin);
    const auto height = contentBottom + (row.isEmpty() ? 0 : buttonGap + buttonHeight) + margin;

    // The new size keeps the current centre and is then pulled onto the screen's usable area.
    setBounds (getBounds().withSizeKeepingCentre (width, height).constrainedWithin (screen));

    // Buttons sit right-aligned along the bottom margin, in child order, with buttonSpacing
    // between them.
    auto x = getWidth() - margin - buttonsWidth;
    for (auto* button : row)
    {
        button->setTopLeftPosition (x, getHeight() - margin - button->getHeight());
        x += button->getWidth() + buttonSpacing;
    }

    // The (invisible) label screen readers read the message from covers the text.
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setBounds (titleArea.getUnion (messageArea));

    repaint();
}

void AlertBox::visibilityChanged()
{
    // Before the window is mapped, so the box never shows at the framework's size first.
    if (isVisible())
        layOut();

    // The layout runs before the base class handles the change.
    juce::AlertWindow::visibilityChanged();
}

void AlertBox::lookAndFeelChanged()
{
    // The base class updates first, so the layout measures with the new look's fonts.
    juce::AlertWindow::lookAndFeelChanged();

    if (isVisible())
        layOut();
}

//==============================================================================
juce::KeyPress buttonLetter (const juce::StringArray& buttonTexts, int index)
{
    const auto letterOf = [] (const juce::String& text) { return juce::CharacterFunctions::toLowerCase (text[0]); };
    const auto letter = letterOf (buttonTexts[index]);

    // An empty button text gives an empty character and so no key.
    if (letter == 0)
        return {};

    // A letter shared with any other button gives no key: YES and NO get y and n, while two
    // buttons starting with S get none.
    for (int i = 0; i < buttonTexts.size(); ++i)
        if (i != index && letterOf (buttonTexts[i]) == letter)
            return {};

    return juce::KeyPress ((int) letter, 0, 0);
}

AlertPresenter setAlertPresenter (AlertPresenter presenter)
{
    // Returns the presenter it replaced, so the caller can put it back afterwards.
    return std::exchange (currentPresenter(), std::move (presenter));
}

void showAlertWindow (const juce::MessageBoxOptions& options, std::function<void (int)> callback)
{
    // JUCE's own Linux boxes report 1 for the first of two buttons and 0 for the second, for Escape
    // and for any forced end of the modal state alike. This box records which button was pressed
    // first and reports that, so a box closed in any other way never reads as a button.
    auto* associated = options.getAssociatedComponent();
    auto& lookAndFeel = associated != nullptr ? associated->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

    // Built without buttons; they are added below so each can be rewired.
    auto* box = lookAndFeel.createAlertWindow (options.getTitle(), options.getMessage(), {}, {}, {},
                                               options.getIconType(), 0, associated);

    // Shared by every button handler and the modal callback; stays -1 until a button is clicked.
    auto pressed = std::make_shared<int> (-1);

    juce::StringArray texts;

    for (int i = 0; i < options.getNumButtons(); ++i)
        texts.add (options.getButtonText (i));

    for (int i = 0; i < texts.size(); ++i)
    {
        // The return value doubles as the command ID by which the button just added is found among
        // the children.
        const auto returnValue = i + 1;
        box->addButton (texts[i], returnValue, i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress(),
                        buttonLetter (texts, i));

        for (auto* child : box->getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getCommandID() == returnValue)
            {
                button->onClick = [pressed, i, box, returnValue]
                {
                    // Only the first click counts, so a later click cannot change the index
                    // already recorded.
                    if (*pressed < 0)
                        *pressed = i;

                    box->exitModalState (returnValue);
                };
            }
        }
    }

    box->setEscapeKeyCancels (true);

    auto& desktop = juce::Desktop::getInstance();
    // If any desktop window stays on top, the box does too, so it cannot open hidden behind that
    // window.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isAlwaysOnTop())
            box->setAlwaysOnTop (true);

    // The modal result is ignored; the callback gets the recorded index, so YES reads 0 and NO 1,
    // and the box is deleted once dismissed.
    box->enterModalState (true,
                          juce::ModalCallbackFunction::create ([pressed, callback = std::move (callback)] (int)
                                                               {
                                                                   if (callback)
                                                                       callback (*pressed >= 0 ? *pressed : alertDismissedResult);
                                                               }),
                          true);

    // Repaints every desktop window after the box has been put up.
    repaintDesktopWindows();
}

void repaintDesktopWindows()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i))
            window->repaint();
}

void showAlert (const juce::String& title, const juce::String& message, juce::Component* associatedComponent,
                std::function<void (int)> callback, juce::MessageBoxIconType iconType)
{
    present (makeOptions (title, message, associatedComponent, iconType, { "OK" }), std::move (callback));
}

void showYesNoQuestion (const juce::String& title, const juce::String& message, juce::Component* associatedComponent,
                        std::function<void (int)> callback)
{
    present (makeOptions (title, message, associatedComponent, juce::MessageBoxIconType::QuestionIcon, { "YES", "NO" }),
             std::move (callback));
}

void confirmPresetOverwrite (const juce::String& presetName, juce::Component* associatedComponent,
                             std::function<void (int)> callback, const juce::File& outsideFile)
{
    const juce::String question ("Are you sure you want to overwrite this preset?");
    // A default file means the preset lies inside the preset folder; otherwise the message names
    // its path, which breakAlertText keeps whole on a line of its own where it fits.
    const auto message = outsideFile == juce::File()
                             ? question
                             : "It is kept outside the preset folder, as\n" + outsideFile.getFullPathName() + "\n\n" + question;

    showYesNoQuestion (presetName + " is already exist.", message, associatedComponent, std::move (callback));
}

void showNewerPresetVersionAlert (const juce::String& fileName, juce::Component* associatedComponent,
                                  std::function<void (int)> callback)
{
    showAlert (fileName,
               "was made using a newer version of " + productName
                   + "\nTo use this preset correctly, please install the newest version from: \n" + downloadPage,
               associatedComponent, std::move (callback), juce::MessageBoxIconType::WarningIcon);
}

void showUserManualNotFoundAlert (juce::Component* associatedComponent)
{
    showAlert (productName, "User Manual not found", associatedComponent, {}, juce::MessageBoxIconType::WarningIcon);
}

void showCouldNotOpenAlert (const juce::String& target, const juce::String& problem, juce::Component* associatedComponent)
{
    showAlert (productName, "Could not open " + target + "\n" + problem, associatedComponent, {},
               juce::MessageBoxIconType::WarningIcon);
}

void showImpulseResponsePathTooLongAlert (juce::Component* associatedComponent)
{
    showAlert ("Impulse Response file name or location is too long",
               "Please choose another location with shorter name or location.", associatedComponent, {},
               juce::MessageBoxIconType::WarningIcon);
}

void showUnknownImpulseResponseFormatAlert (juce::Component* associatedComponent)
{
    showAlert ("Impulse Response file format not recognised", "Please choose another file.", associatedComponent, {},
               juce::MessageBoxIconType::WarningIcon);
}

void showNearMissAlert (const juce::String& message, juce::Component* associatedComponent)
{
    showAlert ("Close, but no cigar.", message, associatedComponent, {}, juce::MessageBoxIconType::WarningIcon);
}

void showTryAgainAlert (const juce::String& message, juce::Component* associatedComponent)
{
    showAlert ("Please try again", message, associatedComponent, {}, juce::MessageBoxIconType::WarningIcon);
}
} // namespace Morvex

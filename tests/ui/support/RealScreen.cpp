#include "RealScreen.h"
#include "UiTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

RealScreen::RealScreen() : display (XOpenDisplay (nullptr))
{
}

RealScreen::~RealScreen()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

juce::Colour RealScreen::at (juce::Point<int> point) const
{
    if (display == nullptr)
        return {};

    auto* x = static_cast<Display*> (display);
    auto* image = XGetImage (x, DefaultRootWindow (x), point.x, point.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    const auto pixel = XGetPixel (image, 0, 0);
    XDestroyImage (image);
    return juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8) pixel);
}

void RealScreen::movePointer (juce::Point<int> point) const
{
    if (display == nullptr)
        return;

    XTestFakeMotionEvent (static_cast<Display*> (display), -1, point.x, point.y, CurrentTime);
    XSync (static_cast<Display*> (display), False);
}

void RealScreen::pressLeftButton (bool down) const
{
    if (display == nullptr)
        return;

    XTestFakeButtonEvent (static_cast<Display*> (display), 1, down ? True : False, CurrentTime);
    XSync (static_cast<Display*> (display), False);
}

namespace
{
/** An opaque desktop window of one colour, to tell on the screen what shows it. */
struct SolidWindow final : juce::Component
{
    SolidWindow() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    const juce::Colour colour = juce::Colours::darkgreen;
};

/** Opens a menu of two items over `below` and picks the first with the real pointer; onFirstItem
    runs as the menu's answer. Fills menuArea with the menu's place on the screen. Returns what went
    wrong, or an empty string. */
juce::String pickFirstItemOfRealMenu (const RealScreen& screen, SolidWindow& below, std::function<void()> onFirstItem,
                                      juce::Rectangle<int>& menuArea)
{
    using namespace UiTest;

    // JUCE closes a menu at once when none of its windows has the keyboard focus.
    below.toFront (true);
    if (! pumpUntil ([&] { return below.hasKeyboardFocus (true); }))
        return "the window never had the focus";

    auto& desktop = juce::Desktop::getInstance();
    const auto windowsBefore = desktop.getNumComponents();
    juce::PopupMenu menu;
    menu.addItem (1, "Open a window");
    menu.addItem (2, "Another item");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (below.getScreenBounds().withSize (20, 20).translated (20, 20)),
                        [onFirstItem = std::move (onFirstItem)] (int item)
                        {
                            if (item == 1)
                                onFirstItem();
                        });

    juce::Component* menuWindow = nullptr;
    if (! pumpUntil ([&] {
            if (desktop.getNumComponents() > windowsBefore)
                menuWindow = desktop.getComponent (desktop.getNumComponents() - 1);
            return menuWindow != nullptr && screen.at (menuWindow->getScreenBounds().getCentre()) != below.colour;
        }))
        return "the menu never showed";
    const auto menuSeen = juce::Time::getMillisecondCounter();
    menuArea = menuWindow->getScreenBounds();
    if (! below.getScreenBounds().contains (menuArea))
        return "the menu did not open over the window";

    // Onto the first item: a menu chooses only the item it shows highlighted, so wait until its
    // row's edge no longer looks like the second's (read twice: a menu that fades in shows its rows
    // in passing shades).
    const juce::Point<int> item (menuArea.getCentreX(), menuArea.getY() + menuArea.getHeight() / 4);
    const juce::Point<int> firstEdge (menuArea.getX() + 6, item.y), secondEdge (firstEdge.x, menuArea.getY() + menuArea.getHeight() * 3 / 4);
    const auto lit = [&] {
        const auto first = screen.at (firstEdge), second = screen.at (secondEdge);
        pumpMessages (20);
        return first != second && screen.at (firstEdge) == first && screen.at (secondEdge) == second;
    };
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) eventDeadlineMilliseconds;
    for (int move = 0; ! lit(); ++move)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return "the menu never highlighted its item";
        screen.movePointer (item + juce::Point<int> (move % 2, 0));
    }

    // JUCE's menu takes no click in its first quarter of a second.
    pumpUntil ([menuSeen] { return juce::Time::getMillisecondCounter() > menuSeen + 300; });
    screen.pressLeftButton (true);
    screen.pressLeftButton (false);
    return {};
}

/** A point of area, outside covered, where the screen doesn't show the colour of `below`. */
std::optional<juce::Point<int>> pointNotShowing (const RealScreen& screen, const SolidWindow& below, juce::Rectangle<int> area,
                                                 juce::Rectangle<int> covered)
{
    for (int y = area.getY(); y < area.getBottom(); y += 4)
        for (int x = area.getX(); x < area.getRight(); x += 4)
            if (! covered.contains (x, y) && screen.at ({ x, y }) != below.colour)
                return juce::Point<int> (x, y);

    return std::nullopt;
}
} // namespace

namespace UiTest
{
juce::String checkMenuLeavesNoPictureBehind (const MenuOpeningAWindow& item)
{
    RealScreen screen;
    if (! screen.isOpen())
        return "no X display";

    SolidWindow below;
    below.setBounds (40, 40, 320, 300);
    below.setWantsKeyboardFocus (true);
    below.addToDesktop (0);
    below.setVisible (true);
    if (! pumpUntil ([&] { return screen.at (below.getScreenBounds().getCentre()) == below.colour; }))
        return "the window never showed";

    // Whether the new window's opening takes the exposure events of the window below out of JUCE's
    // sight depends on how the X server's replies and events interleave: a few rounds.
    for (int round = 1; round <= 4; ++round)
    {
        const auto inRound = " (round " + juce::String (round) + ")";

        juce::Rectangle<int> menuArea;
        if (const auto failure = pickFirstItemOfRealMenu (screen, below, [&] { item.open (below); }, menuArea); failure.isNotEmpty())
            return failure + inRound;

        juce::Component* opened = nullptr;
        if (! pumpUntil ([&] { return (opened = item.opened()) != nullptr; }))
            return "the menu's item opened no window" + inRound;
        if (opened->getScreenBounds().contains (menuArea))
            return "the new window must leave some of the menu's place to look at" + inRound;

        const auto stale = [&] { return pointNotShowing (screen, below, menuArea, opened->getScreenBounds()); };
        const auto cleared = pumpUntil ([&] { return ! stale().has_value(); });
        const auto staleAt = stale();

        opened->exitModalState (0);
        item.afterClose();

        if (! cleared)
            return "the menu's picture stayed at " + staleAt.value_or (juce::Point<int>()).toString() + inRound;
    }

    return {};
}
} // namespace UiTest

#include "EditorCommand.h"

#include "HostParameters.h"

#include "HostCommands.h"
#include "HostedState.h"
#include "PluginLoader.h"

#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

// Xlib after JUCE: its macros (None, Bool, Status) would otherwise clash with JUCE's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{
constexpr double editorSampleRate = 48000.0;
constexpr int editorBlockSize = 512;
constexpr int baseWidth = 650, baseHeight = 530;

// Where a user clicks, in editor pixels at the base size (the top bar's logo, "B" and the gear),
// and half the side of those buttons.
const juce::Point<float> logoCentre { 15.0f, 15.0f };
const juce::Point<float> pageBCentre { 580.0f, 15.0f };
const juce::Point<float> gearCentre { 635.0f, 15.0f };
constexpr float buttonHalfSide = 15.0f;
// Half the side of the pedal's knobs (71 x 72 editor pixels at the base size); a value bubble shows
// beside a knob, outside its bounds.
constexpr float knobHalfSide = 36.0f;

/** The knobs the pointer can rest on, by their parameter's name, with their centres in editor
    pixels at the base size: the pedal's five (half their artwork position) and the settings panel's
    two, which show only with the panel open. */
struct KnobSpot
{
    const char* parameterName;
    juce::Point<float> centre;
    bool onSettingsPanel;
};

const KnobSpot knobSpots[] {
    { "gain", { 118.5f, 196.5f }, false },     { "low", { 221.5f, 196.5f }, false },
    { "high", { 325.0f, 196.5f }, false },     { "presence", { 428.5f, 196.5f }, false },
    { "level", { 531.5f, 196.5f }, false },    { "inputVol", { 58.0f, 45.0f }, true },
    { "dryWet", { 600.0f, 45.0f }, true },
};

const KnobSpot* findKnobSpot (const juce::String& name)
{
    for (const auto& spot : knobSpots)
        if (name.equalsIgnoreCase (spot.parameterName))
            return &spot;
    return nullptr;
}

// The hamburger button in the top bar, which opens the editor's menu.
const juce::Point<float> menuCentre { 115.0f, 15.0f };

/** The editor's menu as it shows, top to bottom, separators left out: an item's text, and for a
    sub-menu the texts of its items. --menu finds an item by its text here, and the row it takes on the
    screen by counting the rows the menu window shows. */
struct MenuEntry
{
    const char* text;
    std::vector<const char*> subItems;
};

const std::vector<MenuEntry>& editorMenu()
{
    static const std::vector<MenuEntry> menu {
        { "Save Preset", {} },
        { "Save Preset As...", {} },
        { "Go to Preset Folder...", {} },
        { "User Manual", {} },
        { "Visit Morvex", {} },
        { "User Interface Size",
          { "Resize to Small", "Resize to Medium", "Resize to Large", "Resize to X-Large", "Set current as default" } },
    };
    return menu;
}

/** Where an item sits in the menu: its row in the menu, and its row in the sub-menu (or -1). */
struct MenuPath
{
    int row = -1, subRow = -1;
};

std::optional<MenuPath> findMenuItem (const juce::String& text)
{
    const auto& menu = editorMenu();
    for (int row = 0; row < (int) menu.size(); ++row)
    {
        if (text.equalsIgnoreCase (menu[(size_t) row].text) && menu[(size_t) row].subItems.empty())
            return MenuPath { row, -1 };

        const auto& sub = menu[(size_t) row].subItems;
        for (int subRow = 0; subRow < (int) sub.size(); ++subRow)
            if (text.equalsIgnoreCase (sub[(size_t) subRow]))
                return MenuPath { row, subRow };
    }
    return std::nullopt;
}

juce::StringArray menuItemTexts()
{
    juce::StringArray texts;
    for (const auto& entry : editorMenu())
    {
        if (entry.subItems.empty())
            texts.add (entry.text);
        for (const auto* sub : entry.subItems)
            texts.add (sub);
    }
    return texts;
}

/** The vertical extent of each text row a menu window shows, top to bottom, in the picture's pixels.
    The menu's own colour is the one most of the picture has; a pixel row holds ink when a pixel away
    from the window's left and right edges differs from it. Rows of ink one pixel apart belong to the
    same line of text; a run of ink four pixels high or less is a separator line (thicker in a larger
    editor), not an item. */
/** The colour most of a menu window's picture has: the menu's own. */
juce::Colour menuColourOf (const juce::Image& menu)
{
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < menu.getHeight(); y += 2)
        for (int x = 0; x < menu.getWidth(); x += 2)
            ++counts[menu.getPixelAt (x, y).getARGB()];

    juce::uint32 background = 0;
    int most = -1;
    for (const auto& [colour, count] : counts)
        if (count > most)
            background = colour, most = count;

    return juce::Colour (background);
}

/** How far apart two colours are: the sum of their channels' differences. */
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

bool isInk (juce::Colour c, juce::Colour backgroundColour)
{
    return colourDistance (c, backgroundColour) > 60;
}

std::vector<juce::Range<int>> menuTextRows (const juce::Image& menu)
{
    const auto backgroundColour = menuColourOf (menu);
    const auto differs = [&backgroundColour] (juce::Colour c) { return isInk (c, backgroundColour); };

    const auto margin = 4 + menu.getWidth() / 40;
    std::vector<bool> ink ((size_t) menu.getHeight(), false);
    for (int y = 2; y < menu.getHeight() - 2; ++y)
        for (int x = margin; x < menu.getWidth() - margin && ! ink[(size_t) y]; ++x)
            ink[(size_t) y] = differs (menu.getPixelAt (x, y));

    std::vector<juce::Range<int>> rows;
    for (int y = 0; y < menu.getHeight();)
    {
        if (! ink[(size_t) y])
        {
            ++y;
            continue;
        }

        auto end = y + 1;
        while (end < menu.getHeight() && (ink[(size_t) end] || (end + 1 < menu.getHeight() && ink[(size_t) end + 1])))
            ++end;

        if (end - y > 4)
            rows.push_back ({ y, end });
        y = end;
    }

    return rows;
}

/** Whether the menu shows the item at the picture's height y highlighted, as it does the item under
    the pointer that a click chooses: its row is filled, from the menu's border to its text, with a
    faint shade of another colour than the menu's. */
bool isHighlightedAt (const juce::Image& menu, int y)
{
    const auto backgroundColour = menuColourOf (menu);
    int filled = 0;
    for (int x = 4; x < 12; ++x)
        filled += colourDistance (menu.getPixelAt (x, y), backgroundColour) > 15 ? 1 : 0;
    return filled >= 6;
}

/** Without a window manager JUCE asks for properties with atoms the server doesn't have; JUCE's
    standalone apps ignore such errors, and so does this host (Xlib would otherwise exit). */
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

int fail (const juce::String& message, int code = 1)
{
    std::cerr << "lowgrinder-host: " << message << "\n";
    return code;
}

/** Our own connection to the X server, beside JUCE's: it moves the real pointer (XTest) and reads
    the screen as drawn, whichever process's window is on it. */
class XScreen
{
public:
    XScreen()
    {
        // As JUCE notes, opening a display sometimes fails once and then succeeds.
        for (int attempt = 0; attempt < 3 && display == nullptr; ++attempt)
        {
            display = XOpenDisplay (nullptr);
            if (display == nullptr)
                juce::Thread::sleep (100);
        }
    }
    ~XScreen()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const noexcept { return display != nullptr; }

    bool hasPointerControl() const
    {
        int event, error, major, minor;
        return XTestQueryExtension (display, &event, &error, &major, &minor) != 0;
    }

    void movePointer (juce::Point<int> physical)
    {
        XTestFakeMotionEvent (display, -1, physical.x, physical.y, CurrentTime);
        XFlush (display);
    }

    void pressButton (bool down)
    {
        XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        XFlush (display);
    }

    /** The top-level windows the server shows, as physical rectangles by window ID. */
    std::map<unsigned long, juce::Rectangle<int>> shownTopLevelWindows()
    {
        std::map<unsigned long, juce::Rectangle<int>> shown;
        Window rootReturn = 0, parentReturn = 0;
        Window* children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, DefaultRootWindow (display), &rootReturn, &parentReturn, &children, &count) == 0)
            return shown;

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                shown[children[i]] = { attributes.x, attributes.y, attributes.width, attributes.height };
        }

        if (children != nullptr)
            XFree (children);

        return shown;
    }

    /** The deepest window that covers a physical point (the plug-in's own window inside the host's);
        the root window when there is none. */
    Window deepestWindowAt (juce::Point<int> physical)
    {
        auto window = DefaultRootWindow (display);
        for (int depth = 0; depth < 16; ++depth)
        {
            Window child = 0;
            int x = 0, y = 0;
            if (XTranslateCoordinates (display, DefaultRootWindow (display), window, physical.x, physical.y, &x, &y, &child) == 0
                || child == 0)
                break;
            window = child;
        }

        return window;
    }

    /** The size of the deepest window that covers a physical point. Empty when there is none. */
    juce::Rectangle<int> innermostWindowAt (juce::Point<int> physical)
    {
        const auto window = deepestWindowAt (physical);
        XWindowAttributes attributes;
        if (window == DefaultRootWindow (display) || XGetWindowAttributes (display, window, &attributes) == 0)
            return {};

        return { attributes.width, attributes.height };
    }

    /** Gives the keyboard focus to the innermost window at a physical point, as a window manager
        does to the window a user clicks. */
    void focusWindowAt (juce::Point<int> physical)
    {
        const auto window = deepestWindowAt (physical);
        if (window != DefaultRootWindow (display))
        {
            XSetInputFocus (display, window, RevertToParent, CurrentTime);
            XFlush (display);
        }
    }

    /** The screen's pixels in a physical rectangle, opaque. */
    juce::Image grab (juce::Rectangle<int> physical)
    {
        const auto root = DefaultRootWindow (display);
        auto* image = XGetImage (display, root, physical.getX(), physical.getY(), (unsigned int) physical.getWidth(),
                                 (unsigned int) physical.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};

        juce::Image result (juce::Image::RGB, physical.getWidth(), physical.getHeight(), false);
        const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

        auto channel = [] (unsigned long pixel, unsigned long mask) {
            if (mask == 0)
                return (juce::uint8) 0;
            int shift = 0;
            while (((mask >> shift) & 1u) == 0)
                ++shift;
            const auto maximum = mask >> shift;
            return (juce::uint8) (((pixel & mask) >> shift) * 255u / maximum);
        };

        for (int y = 0; y < physical.getHeight(); ++y)
            for (int x = 0; x < physical.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                pixels.setPixelColour (x, y, juce::Colour (channel (pixel, image->red_mask),
                                                            channel (pixel, image->green_mask),
                                                            channel (pixel, image->blue_mask)));
            }

        XDestroyImage (image);
        return result;
    }

private:
    Display* display = nullptr;
    JUCE_DECLARE_NON_COPYABLE (XScreen)
};

/** Chooses an item of the editor's menu with the real pointer: clicks the hamburger button at a
    physical point, finds the menu's window (a top-level window of the plug-in's) as the one that
    appears, and once it shows as many rows of text as the menu has items, goes to the item's row (for
    a sub-menu's item, to the sub-menu's row, and then across into the sub-menu once it shows) and
    clicks. Returns once the menus have gone, or what went wrong. `pump` runs the caller's message
    loop for a number of milliseconds (a host's editor draws from it). */
juce::String chooseMenuItem (XScreen& screen, juce::Point<int> hamburger, const MenuPath& path, void (*pump) (int))
{
    const auto waitForMenuWindow = [&] (const std::map<unsigned long, juce::Rectangle<int>>& known, int rowsExpected,
                                        juce::Point<int> pointer, juce::Rectangle<int>& bounds, std::vector<juce::Range<int>>& rows) {
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        for (int move = 1; juce::Time::getMillisecondCounter() < deadline; ++move)
        {
            pump (50);
            for (const auto& [id, rectangle] : screen.shownTopLevelWindows())
            {
                if (known.count (id) != 0 || rectangle.isEmpty())
                    continue;

                rows = menuTextRows (screen.grab (rectangle));
                if ((int) rows.size() == rowsExpected)
                {
                    bounds = rectangle;
                    return true;
                }
            }
            // The hand rests on the control and moves by a pixel now and then, as a user's does.
            screen.movePointer (pointer + juce::Point<int> (move % 2, 0));
        }
        return false;
    };

    const auto& entry = editorMenu()[(size_t) path.row];
    const auto shownBefore = screen.shownTopLevelWindows();

    // A window manager gives the clicked window the keyboard focus; JUCE closes a menu whose
    // plug-in has none.
    auto pointer = hamburger;
    screen.movePointer (pointer);
    screen.focusWindowAt (pointer);
    pump (60);
    screen.pressButton (true);
    pump (40);
    screen.pressButton (false);

    juce::Rectangle<int> menuBounds;
    std::vector<juce::Range<int>> rows;
    if (! waitForMenuWindow (shownBefore, (int) editorMenu().size(), pointer, menuBounds, rows))
        return "no menu of " + juce::String ((int) editorMenu().size()) + " items showed within 30 s of the click on the menu button";
    // JUCE's menus take no click in the first quarter of a second after their window opens.
    auto itemWindowSeen = juce::Time::getMillisecondCounter();

    const auto rowCentre = [] (juce::Rectangle<int> bounds, juce::Range<int> row) {
        return juce::Point<int> (bounds.getX() + bounds.getWidth() / 2, bounds.getY() + (row.getStart() + row.getEnd()) / 2);
    };

    pointer = rowCentre (menuBounds, rows[(size_t) path.row]);
    screen.movePointer (pointer);
    pump (60);

    juce::Rectangle<int> subBounds;
    if (path.subRow >= 0)
    {
        auto known = shownBefore;
        for (const auto& [id, rectangle] : screen.shownTopLevelWindows())
            known[id] = rectangle;

        if (! waitForMenuWindow (known, (int) entry.subItems.size(), pointer, subBounds, rows))
            return "the sub-menu \"" + juce::String (entry.text) + "\" did not show within 30 s";
        itemWindowSeen = juce::Time::getMillisecondCounter();

        // Across into the sub-menu at the height of its first row, then down to the item, so that
        // the pointer never passes over another row of the menu.
        const auto target = rowCentre (subBounds, rows[(size_t) path.subRow]);
        const auto entryPoint = juce::Point<int> (subBounds.getX() + juce::jmin (12, subBounds.getWidth() / 4),
                                                  juce::jlimit (subBounds.getY() + 2, subBounds.getBottom() - 3, pointer.y));
        for (int step = 1; step <= 4; ++step)
        {
            screen.movePointer (pointer + (entryPoint - pointer) * step / 4);
            pump (30);
        }
        for (int step = 1; step <= 4; ++step)
        {
            screen.movePointer (entryPoint + (target - entryPoint) * step / 4);
            pump (30);
        }
        pointer = target;
    }

    // A menu chooses the item it shows highlighted: on a busy machine the program that shows the
    // menu may take its time to follow the pointer, and a click before it has would choose nothing.
    const auto itemWindow = path.subRow >= 0 ? subBounds : menuBounds;
    const auto itemY = pointer.y - itemWindow.getY();
    const auto highlightDeadline = juce::Time::getMillisecondCounter() + 30000;
    for (int move = 1; ! isHighlightedAt (screen.grab (itemWindow), itemY); ++move)
    {
        if (juce::Time::getMillisecondCounter() > highlightDeadline)
            return "the menu did not highlight the item under the pointer within 30 s";
        screen.movePointer (pointer + juce::Point<int> (move % 2, 0));
        pump (50);
    }

    pump (60);
    while (juce::Time::getMillisecondCounter() < itemWindowSeen + 300)
        pump (20);
    screen.pressButton (true);
    pump (40);
    screen.pressButton (false);

    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    const auto menusShown = [&] {
        for (const auto& shown : screen.shownTopLevelWindows())
            if (shownBefore.count (shown.first) == 0)
                return true;
        return false;
    };
    while (menusShown())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return "the menu stayed open for 30 s after the click on its item";
        pump (50);
    }
    return {};
}

juce::Rectangle<int> toPhysical (juce::Rectangle<int> logical)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    return displays.logicalToPhysical (logical.toFloat()).getSmallestIntegerContainer();
}

juce::Point<int> toPhysical (juce::Point<int> logical)
{
    return juce::Desktop::getInstance().getDisplays().logicalToPhysical (logical);
}

/** Whether two pictures of the same area differ anywhere outside the given rectangle. */
bool differsOutside (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> excluded)
{
    if (a.getBounds() != b.getBounds())
        return true;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! excluded.contains (x, y) && a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;

    return false;
}

/** How many different colours a picture holds (stops counting at limit). */
int countColours (const juce::Image& image, int limit)
{
    juce::SortedSet<juce::uint32> colours;
    for (int y = 0; y < image.getHeight() && colours.size() < limit; y += 3)
        for (int x = 0; x < image.getWidth() && colours.size() < limit; x += 3)
            colours.add (image.getPixelAt (x, y).getARGB());

    return colours.size();
}

struct EditorOptions
{
    juce::String pluginPath;
    juce::File output;
    juce::StringArray settings;
    double scale = 1.0;
    bool scaleGiven = false;
    bool settingsPanel = false;
    bool pageB = false;
    bool about = false;
    const KnobSpot* hover = nullptr;
    std::optional<MenuPath> menuItem;
    std::optional<juce::Point<int>> drag;
};

/** Plays a short bass note through the instance, as a host's audio thread would, with the message
    loop running between blocks: LV2 hands parameter values over only in its audio calls, and the
    input meter then shows a level. */
void playNote (juce::AudioProcessor& instance)
{
    const auto channels = juce::jmax (1, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, editorBlockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;
    const auto step = juce::MathConstants<double>::twoPi * 110.0 / editorSampleRate;

    for (int block = 0; block < 24; ++block)
    {
        for (int i = 0; i < editorBlockSize; ++i, phase += step)
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, (float) (0.5 * std::sin (phase)));

        instance.processBlock (buffer, midi);
        pumpMessageLoop (5);
    }
}

bool parseEditorOptions (const juce::StringArray& args, EditorOptions& options, juce::String& error)
{
    if (args.size() < 2)
    {
        error = "editor needs PLUGIN and OUT.png";
        return false;
    }

    options.pluginPath = args[0];
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);

    if (! options.output.hasFileExtension ("png"))
    {
        error = "editor writes a PNG: OUT must end in .png, not '" + args[1] + "'";
        return false;
    }

    for (int i = 2; i < args.size(); ++i)
    {
        const auto& option = args[i];
        const auto hasValue = i + 1 < args.size();

        if (option == "--set" && hasValue)
        {
            options.settings.add (args[++i]);
        }
        else if (option == "--scale" && hasValue)
        {
            const auto text = args[++i].trim();
            const auto scale = text.getDoubleValue();
            const auto minimum = 460.0 / baseWidth, maximum = 2.0;

            if (! text.containsOnly ("0123456789.") || ! text.containsAnyOf ("0123456789") || ! std::isfinite (scale)
                || scale < minimum - 1e-9 || scale > maximum + 1e-9)
            {
                error = "bad --scale '" + text + "': the editor scales from " + juce::String (minimum, 4) + " (460 x 375) to 2 (1300 x 1060)";
                return false;
            }

            options.scale = scale;
            options.scaleGiven = true;
        }
        else if (option == "--page" && hasValue)
        {
            const auto page = args[++i].trim().toUpperCase();
            if (page != "A" && page != "B")
            {
                error = "bad --page '" + args[i] + "': A or B";
                return false;
            }
            options.pageB = page == "B";
        }
        else if (option == "--settings")
        {
            options.settingsPanel = true;
        }
        else if (option == "--about")
        {
            options.about = true;
        }
        else if (option == "--menu" && hasValue)
        {
            options.menuItem = findMenuItem (args[++i].trim());
            if (! options.menuItem)
            {
                error = "bad --menu '" + args[i] + "': one of \"" + menuItemTexts().joinIntoString ("\", \"") + "\"";
                return false;
            }
        }
        else if (option == "--drag" && i + 2 < args.size())
        {
            const auto x = args[++i].trim(), y = args[++i].trim();
            const auto isWhole = [] (const juce::String& t) {
                return t.isNotEmpty() && t.length() < 6 && t.trimCharactersAtStart ("-").containsOnly ("0123456789")
                       && t.trimCharactersAtStart ("-").isNotEmpty();
            };
            if (! isWhole (x) || ! isWhole (y))
            {
                error = "bad --drag '" + x + " " + y + "': whole numbers of pixels, such as -190 -155";
                return false;
            }
            options.drag = juce::Point<int> (x.getIntValue(), y.getIntValue());
        }
        else if (option == "--hover" && hasValue)
        {
            options.hover = findKnobSpot (args[++i].trim());
            if (options.hover == nullptr)
            {
                juce::StringArray names;
                for (const auto& spot : knobSpots)
                    names.add (spot.parameterName);
                error = "bad --hover '" + args[i] + "': one of " + names.joinIntoString (", ");
                return false;
            }
            // A settings-panel knob is only there with the panel open.
            options.settingsPanel = options.settingsPanel || options.hover->onSettingsPanel;
        }
        else
        {
            error = "unknown or incomplete editor option '" + option + "'";
            return false;
        }
    }

    return true;
}
} // namespace

//==============================================================================
void pumpMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool prepareXDisplay()
{
    static const bool available = [] {
        XInitThreads(); // the LV2 wrapper draws from a message thread of its own
        XSetErrorHandler (ignoreXError);
        return XScreen().isOpen();
    }();
    return available;
}

HostedEditorWindow::HostedEditorWindow (juce::AudioProcessor& instance) : processor (instance)
{
    hostedEditor.reset (processor.createEditorIfNeeded());
    if (hostedEditor == nullptr)
        return;

    holder.setOpaque (true);
    holder.addAndMakeVisible (*hostedEditor);
    holder.setSize (hostedEditor->getWidth(), hostedEditor->getHeight());
    holder.setTopLeftPosition (0, 0);
    hostedEditor->addComponentListener (this);
    holder.addToDesktop (0);
    holder.setVisible (true);
}

HostedEditorWindow::~HostedEditorWindow()
{
    if (hostedEditor != nullptr)
    {
        hostedEditor->removeComponentListener (this);
        processor.editorBeingDeleted (hostedEditor.get());
        hostedEditor.reset();
    }
}

void HostedEditorWindow::resizeEditor (int width, int height)
{
    if (hostedEditor == nullptr)
        return;

    hostedEditor->setSize (width, height);
    pumpMessageLoop (200);
}

void HostedEditorWindow::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (wasResized)
        holder.setSize (component.getWidth(), component.getHeight());
}

//==============================================================================
int runMenu (const juce::StringArray& args)
{
    if (args.size() != 3 || ! args[0].containsOnly ("0123456789") || ! args[1].containsOnly ("0123456789")
        || args[0].isEmpty() || args[1].isEmpty())
        return fail (juce::String ("menu needs ") + Synopsis::menu + ": a screen point in whole pixels and an item's text", 2);

    const auto path = findMenuItem (args[2].trim());
    if (! path)
        return fail ("bad menu item '" + args[2] + "': one of \"" + menuItemTexts().joinIntoString ("\", \"") + "\"", 2);

    if (! prepareXDisplay())
        return fail ("menu needs an X display; none could be opened");

    XScreen screen;
    if (! screen.isOpen() || ! screen.hasPointerControl())
        return fail ("menu needs an X display with the XTEST extension");

    const auto failure = chooseMenuItem (screen, { args[0].getIntValue(), args[1].getIntValue() }, *path,
                                         [] (int milliseconds) { juce::Thread::sleep (milliseconds); });
    if (failure.isNotEmpty())
        return fail (failure);

    std::cout << "chose \"" << args[2].trim() << "\"\n";
    return 0;
}

int runEditor (const juce::StringArray& args)
{
    EditorOptions options;
    juce::String error;

    if (! parseEditorOptions (args, options, error))
        return fail (error, 2);

    if (! prepareXDisplay())
        return fail ("editor needs an X display; none could be opened (run it under xvfb-run -a)");

    XScreen screen;
    if (! screen.isOpen())
        return fail ("editor needs an X display; none could be opened (run it under xvfb-run -a)");

    if (! screen.hasPointerControl())
        return fail ("the X display has no XTEST extension, so the editor can't be clicked");

    PluginLoader loader;
    juce::PluginDescription description;
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (options.pluginPath);

    if (! loader.describe (bundle, description, error))
        return fail (error);

    auto instance = loader.instantiate (description, editorSampleRate, editorBlockSize, error);
    if (instance == nullptr)
        return fail (error);

    instance->enableAllBuses();
    instance->prepareToPlay (editorSampleRate, editorBlockSize);

    if (! instance->hasEditor())
        return fail (description.name + " has no editor");

    juce::Image picture;
    juce::String windowReport;
    {
        HostedEditorWindow window (*instance);
        auto* editor = window.editor();
        if (editor == nullptr)
            return fail ("the " + description.pluginFormatName + " wrapper gave no editor");

        pumpMessageLoop (500);

        if (options.scaleGiven)
            window.resizeEditor (juce::roundToInt (baseWidth * options.scale), juce::roundToInt (baseHeight * options.scale));

        auto editorScale = (float) editor->getWidth() / (float) baseWidth;

        // What the pointer does is done when the screen shows its change beyond the control under
        // the pointer (whose hover look comes and goes with it): the other page's button, the
        // settings panel, the About page, a knob's value bubble. The plug-in draws in its own time
        // (LV2's editor may run a thread of its own, and a loaded machine is slow), so this waits
        // for the picture, 30 s at most.
        auto area = toPhysical (window.window().getScreenBounds());
        const auto around = [&] (juce::Point<int> local, float baseHalfSide) {
            const auto half = (int) std::ceil (baseHalfSide * editorScale) + 1;
            return toPhysical (editor->localAreaToGlobal (juce::Rectangle<int> (local.x - half, local.y - half, 2 * half, 2 * half)))
                   - area.getPosition();
        };
        // JUCE's X11 loop can leave an event that came in during one of its own round trips in
        // Xlib's queue until the next event reaches its socket (a click's release, say): the hand
        // stays on the control and moves by a pixel now and then, as a user's does.
        // A window that has just appeared (the About page) is drawn once the changed picture is the
        // same twice running; elsewhere the meters may move on, and a bubble goes after two seconds.
        const auto waitForChangeOutside = [&] (const juce::Image& before, juce::Rectangle<int> control, juce::Point<int> pointer,
                                               bool settled) {
            const auto deadline = juce::Time::getMillisecondCounter() + 30000;
            juce::Image last;
            for (int move = 1; juce::Time::getMillisecondCounter() < deadline; ++move)
            {
                pumpMessageLoop (50);
                auto now = screen.grab (area);
                if (differsOutside (now, before, control))
                {
                    if (! settled || (last.isValid() && ! differsOutside (now, last, control)))
                        return true;
                    last = now;
                }
                screen.movePointer (pointer + juce::Point<int> (move % 2, 0));
            }
            return false;
        };

        auto clickOn = [&] (juce::Point<float> basePoint, bool opensAWindow) {
            const auto local = (basePoint * editorScale).roundToInt();
            const auto pointer = toPhysical (editor->localPointToGlobal (local));
            screen.movePointer (pointer);
            pumpMessageLoop (60);
            const auto before = screen.grab (area);
            screen.pressButton (true);
            pumpMessageLoop (40);
            screen.pressButton (false);
            return waitForChangeOutside (before, around (local, buttonHalfSide), pointer, opensAWindow);
        };
        // Once the menus have gone, the window holding the editor is given time to follow what the
        // editor asked of it: done once its size and the plug-in's window inside it have stayed the
        // same for half a second.
        const auto waitForWindowToSettle = [&]() -> juce::String {
            const auto deadline = juce::Time::getMillisecondCounter() + 30000;
            const auto sizes = [&] {
                const auto bounds = toPhysical (window.window().getScreenBounds());
                return std::make_pair (bounds, screen.innermostWindowAt (bounds.getPosition() + juce::Point<int> (2, 2)));
            };
            auto last = sizes();
            for (int unchanged = 0; unchanged < 5;)
            {
                if (juce::Time::getMillisecondCounter() > deadline)
                    return "the window holding the editor kept changing for 30 s";
                pumpMessageLoop (100);
                const auto now = sizes();
                unchanged = now == last ? unchanged + 1 : 0;
                last = now;
            }
            return {};
        };

        const auto chooseFromEditorMenu = [&] (const MenuPath& path) -> juce::String {
            const auto hamburger = toPhysical (editor->localPointToGlobal ((menuCentre * editorScale).roundToInt()));
            if (auto failure = chooseMenuItem (screen, hamburger, path, pumpMessageLoop); failure.isNotEmpty())
                return failure;
            return waitForWindowToSettle();
        };

        // --drag: the pointer takes the editor's corner resizer (its bottom-right corner) and moves it
        // by DX, DY in steps, as a hand does, then lets go.
        const auto dragCorner = [&] (juce::Point<int> by) -> juce::String {
            const auto bounds = toPhysical (window.window().getScreenBounds());
            const auto start = bounds.getBottomRight() - juce::Point<int> (5, 5);
            screen.movePointer (start);
            screen.focusWindowAt (start);
            pumpMessageLoop (100);
            screen.pressButton (true);
            pumpMessageLoop (60);
            for (int step = 1; step <= 10; ++step)
            {
                screen.movePointer (start + by * step / 10);
                pumpMessageLoop (40);
            }
            pumpMessageLoop (100);
            screen.pressButton (false);
            return waitForWindowToSettle();
        };

        const auto clickFailed = [] (const juce::String& what) {
            return fail ("the click on " + what + " changed nothing on the screen within 30 s");
        };

        if (options.pageB && ! clickOn (pageBCentre, false))
            return clickFailed ("\"B\"");

        for (const auto& setting : options.settings)
        {
            const auto parsed = parseSetting (*instance, setting, error);

            if (! parsed)
                return fail (error, 2);

            parsed->parameter->setValueNotifyingHost (parsed->value);
        }

        playNote (*instance);

        if (options.settingsPanel && ! clickOn (gearCentre, false))
            return clickFailed ("the gear");

        if (options.menuItem)
        {
            if (const auto failure = chooseFromEditorMenu (*options.menuItem); failure.isNotEmpty())
                return fail (failure);

            editorScale = (float) editor->getWidth() / (float) baseWidth;
            area = toPhysical (window.window().getScreenBounds());
        }

        if (options.drag)
        {
            if (const auto failure = dragCorner (*options.drag); failure.isNotEmpty())
                return fail (failure);

            editorScale = (float) editor->getWidth() / (float) baseWidth;
            area = toPhysical (window.window().getScreenBounds());
        }

        // The pointer passes along the editor's bottom edge, where there is no control, as a user's
        // does on the way to the window: JUCE's LV2 editor may wait for such an event before its
        // first paint. Then it leaves, so that no control shows its hover look in the picture.
        const auto editorArea = editor->getScreenBounds();
        for (int x = editorArea.getRight() - 2; x > editorArea.getX(); x -= editorArea.getWidth() / 8)
        {
            screen.movePointer (toPhysical (juce::Point<int> (x, editorArea.getBottom() - 2)));
            pumpMessageLoop (20);
        }

        const auto outside = window.window().getScreenBounds().getBottomRight() + juce::Point<int> (40, 40);
        screen.movePointer (toPhysical (outside));
        pumpMessageLoop (300);

        if (options.about && ! clickOn (logoCentre, true))
            return clickFailed ("the logo");

        // The pointer comes to rest on the knob, as a user's does before turning it: its value
        // bubble shows beside it (for two seconds), and the picture is taken as soon as it does.
        if (options.hover != nullptr)
        {
            const auto local = (options.hover->centre * editorScale).roundToInt();
            const auto target = toPhysical (editor->localPointToGlobal (local));
            const auto before = screen.grab (area);
            screen.movePointer (target + juce::Point<int> (0, 6));
            pumpMessageLoop (60);
            screen.movePointer (target);
            if (! waitForChangeOutside (before, around (local, knobHalfSide), target, false))
                return fail ("no value bubble showed beside the knob within 30 s");
        }

        // The plug-in draws from its own message loop (LV2's may be a thread of its own): wait until
        // the picture on the screen is the editor's, not an empty window, for thirty seconds at most
        // (a loaded machine may take long).
        {
            const auto bounds = toPhysical (window.window().getScreenBounds());
            const auto inner = screen.innermostWindowAt (bounds.getPosition() + juce::Point<int> (2, 2));
            juce::MemoryBlock state;
            instance->getStateInformation (state);
            const auto patch = HostedState::readPatch (state);
            const auto* scale = patch != nullptr ? patch->getChildByAttribute ("id", "SCALE") : nullptr;
            windowReport = "window " + juce::String (bounds.getWidth()) + " x " + juce::String (bounds.getHeight())
                           + ", plug-in window " + juce::String (inner.getWidth()) + " x " + juce::String (inner.getHeight())
                           + ", editor scale " + (scale != nullptr ? scale->getStringAttribute ("value") : juce::String ("unknown"));
        }

        const auto drawnBy = juce::Time::getMillisecondCounter() + 30000;
        for (;;)
        {
            picture = screen.grab (toPhysical (window.window().getScreenBounds()));
            if (countColours (picture, 16) >= 16 || juce::Time::getMillisecondCounter() > drawnBy)
                break;
            pumpMessageLoop (100);
        }
    }
    pumpMessageLoop (100);
    instance->releaseResources();
    instance.reset();

    if (! picture.isValid())
        return fail ("could not read the screen");

    if (countColours (picture, 16) < 16)
        return fail ("the editor's window shows almost nothing (fewer than 16 colours): its drawing did not reach the screen");

    options.output.getParentDirectory().createDirectory();
    options.output.deleteFile();
    juce::FileOutputStream stream (options.output);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (picture, stream))
        return fail ("could not write " + options.output.getFullPathName());

    std::cout << "wrote " << options.output.getFullPathName() << " (" << picture.getWidth() << " x "
              << picture.getHeight() << ", " << description.pluginFormatName << ")\n"
              << windowReport << "\n";
    return 0;
}

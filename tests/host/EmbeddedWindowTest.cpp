// The component our host embeds an LV2 editor's window with (JUCE's, as we mend it): a window of
// another client, reporting a new size just before the host closes it, must not bring the host down
// when that report is handled afterwards.
#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>

#include <memory>

namespace juce
{
// Where JUCE's window peer hands each X event to the embedding components (juce_gui_extra).
bool juce_handleXEmbedEvent (ComponentPeer*, void*);
} // namespace juce

namespace
{
/** A plain X window of a connection of its own, as a plug-in's editor window is the plug-in's. */
class ForeignWindow
{
public:
    ForeignWindow()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 200, 150, 0, 0, 0);
        XSync (display, False);
    }

    ~ForeignWindow()
    {
        if (display == nullptr)
            return;

        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    Display* display = nullptr;
    Window window = 0;
};

/** Runs the message loop until a message posted now has been handled: every message posted before
    it has been handled too. */
bool handleMessagesPostedSoFar()
{
    auto handled = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([handled] { *handled = true; });

    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (! *handled && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return *handled;
}
} // namespace

TEST (EmbeddedWindow, ASizeReportedJustBeforeTheComponentClosesIsHandledAfterwardsWithoutIt)
{
    ForeignWindow foreign;
    ASSERT_NE (foreign.display, nullptr) << "no X display";

    // Many rounds, so that a freed component's memory is met whatever the allocator made of it.
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round + 1));

        // As JUCE's LV2 host holds an editor: the window is the client's, and the client may not
        // resize the component.
        juce::Component holder;
        auto embedded = std::make_unique<juce::XEmbedComponent> ((unsigned long) foreign.window, true, false);
        holder.setSize (200, 150);
        embedded->setBounds (holder.getLocalBounds());
        holder.addAndMakeVisible (*embedded);
        holder.addToDesktop (0);
        holder.setVisible (true);
        ASSERT_TRUE (handleMessagesPostedSoFar());

        // The client's window reports a new size, and the host closes the editor before the
        // message loop gets to what that report left for it.
        XEvent event {};
        event.xconfigure.type = ConfigureNotify;
        event.xconfigure.display = foreign.display;
        event.xconfigure.event = foreign.window;
        event.xconfigure.window = foreign.window;
        event.xconfigure.width = 300;
        event.xconfigure.height = 225;
        EXPECT_TRUE (juce::juce_handleXEmbedEvent (holder.getPeer(), &event));
        embedded.reset();
        holder.removeFromDesktop();

        // What the report left is handled now, with the component gone.
        ASSERT_TRUE (handleMessagesPostedSoFar());
    }
}

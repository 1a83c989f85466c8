// Two copies of the LV2 library in one host. A host that finds the plug-in in two folders (say
// ~/.lv2 and /usr/lib/lv2) runs the plug-in from one copy and may take the editor from the other:
// lilv's world holds both bundles' editor binaries. The editor must then still be made and driven
// by the copy that runs the plug-in, on the host's thread, as with one copy: JUCE's editor side in
// the other copy would leave the plug-in's copy running its own message thread beside the host's,
// both in one editor. And the host may unload the editor's copy when the editor closes.
// Here the host is written out with the LV2 C API alone, so it does exactly that, every time.

#include <gtest/gtest.h>

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

/** The host's URID map. */
struct UridMap
{
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        const std::scoped_lock lock (self.mutex);
        for (std::size_t i = 0; i < self.uris.size(); ++i)
            if (self.uris[i] == uri)
                return (LV2_URID) (i + 1);
        self.uris.emplace_back (uri);
        return (LV2_URID) self.uris.size();
    }

    std::mutex mutex;
    std::vector<std::string> uris;
    LV2_URID_Map feature { this, &UridMap::map };
};

/** Threads of this process whose name is the given one (JUCE names its timer thread). */
int threadsNamed (const std::string& name)
{
    int count = 0;
    for (const auto& task : fs::directory_iterator ("/proc/self/task"))
    {
        std::ifstream comm (task.path() / "comm");
        std::string line;
        if (std::getline (comm, line) && line == name)
            ++count;
    }
    return count;
}

/** Threads of this process that carry no name of their own (JUCE's plug-in message thread is one:
    its name is longer than Linux takes, so it keeps the process's). */
int unnamedThreads()
{
    std::ifstream own ("/proc/self/comm");
    std::string name;
    std::getline (own, name);
    return threadsNamed (name);
}

/** A folder of its own under the temporary folder, removed at the end. */
struct ScratchFolder
{
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "lowgrinder-lv2-copies-XXXXXX").string();
        if (mkdtemp (pattern.data()) != nullptr)
            path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (! path.empty())
            fs::remove_all (path, ignored);
    }
    fs::path path;
};

// Hosts ignore X errors of their plug-ins' windows (JUCE asks for window-manager properties that a
// bare X server doesn't have); Xlib's default handler would end the process.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

void sleepFor (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}
} // namespace

TEST (Lv2LibraryCopies, AnEditorAskedOfASecondCopyRunsInThePluginsCopyAndThatCopyCanBeReleased)
{
    XInitThreads();
    XSetErrorHandler (ignoreXError);
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display (run under xvfb-run -a)";

    const fs::path bundle = LOWGRINDER_LV2_BUNDLE;
    const std::string pluginUri = LOWGRINDER_LV2_URI;
    const std::string editorUri = pluginUri + ":UI";

    ScratchFolder scratch;
    ASSERT_FALSE (scratch.path.empty());
    const auto library = bundle / "libTonvale Lowgrinder.so";
    const auto first = scratch.path / "first.so";
    const auto second = scratch.path / "second.so";
    fs::copy_file (library, first);
    fs::copy_file (library, second);

    UridMap urids;
    const auto maxBlock = UridMap::map (&urids, LV2_BUF_SIZE__maxBlockLength);
    const auto atomInt = UridMap::map (&urids, "http://lv2plug.in/ns/ext/atom#Int");
    const std::int32_t blockSize = 1024;
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, maxBlock, sizeof (blockSize), atomInt, &blockSize },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    // The plug-in, from the first copy.
    void* firstCopy = dlopen (first.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (firstCopy, nullptr) << dlerror();
    const auto pluginEntry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (firstCopy, "lv2_descriptor"));
    ASSERT_NE (pluginEntry, nullptr);
    const LV2_Descriptor* plugin = pluginEntry (0);
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (pluginUri, plugin->URI);

    const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* pluginFeatures[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };
    const auto bundlePath = bundle.string() + "/";
    LV2_Handle instance = plugin->instantiate (plugin, 48000.0, bundlePath.c_str(), pluginFeatures);
    ASSERT_NE (instance, nullptr);

    // Its editor, from the second copy, in a window of the host's.
    const auto screen = DefaultScreen (display);
    const Window parent = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, 650, 530, 0,
                                               BlackPixel (display, screen), BlackPixel (display, screen));
    XMapWindow (display, parent);
    XSync (display, False);

    void* secondCopy = dlopen (second.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (secondCopy, nullptr) << dlerror();
    ASSERT_NE (secondCopy, firstCopy);
    const auto editorEntry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (secondCopy, "lv2ui_descriptor"));
    ASSERT_NE (editorEntry, nullptr);
    const LV2UI_Descriptor* editor = editorEntry (0);
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editorUri, editor->URI);

    // The plug-in's copy runs its message thread; nothing else starts or stops threads here.
    const auto threadsBefore = unnamedThreads();

    const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, instance };
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
    const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature* editorFeatures[] = { &instanceFeature, &parentFeature, &mapFeature, &idleFeature, nullptr };
    LV2UI_Widget widget = nullptr;
    const auto write = [] (LV2UI_Controller, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {};
    LV2UI_Handle shown = editor->instantiate (editor, pluginUri.c_str(), bundlePath.c_str(), write, nullptr,
                                              &widget, editorFeatures);
    ASSERT_NE (shown, nullptr);
    EXPECT_NE (widget, nullptr);

    // The host's thread is the plug-in's message thread while the editor is open: the plug-in's
    // copy stopped its own, and no thread of either copy runs the editor's messages beside it.
    EXPECT_EQ (unnamedThreads(), threadsBefore - 1);

    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (editor->extension_data (LV2_UI__idleInterface));
    const auto* resize = static_cast<const LV2UI_Resize*> (editor->extension_data (LV2_UI__resize));
    ASSERT_NE (idle, nullptr);
    ASSERT_NE (resize, nullptr);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ (idle->idle (shown), 0);
        if (i == 20)
        {
            EXPECT_EQ (resize->ui_resize (shown, 919, 749), 0);
        }
        sleepFor (10);
    }

    // The editor's timers run on the plug-in's copy's timer thread; the second copy starts none.
    EXPECT_LE (threadsNamed ("JUCE Timer"), 1);

    editor->cleanup (shown);
    EXPECT_EQ (unnamedThreads(), threadsBefore) << "the plug-in's copy takes its message thread back, alone";
    dlclose (secondCopy);

    // Whatever of the second copy may still run must find its code there.
    sleepFor (400);
    EXPECT_NE (dlopen (second.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the host's dlclose unloaded the copy that was asked for the editor";

    plugin->cleanup (instance);
    dlclose (firstCopy);
    EXPECT_EQ (unnamedThreads(), 1) << "a thread of a copy outlived the last instance";
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}

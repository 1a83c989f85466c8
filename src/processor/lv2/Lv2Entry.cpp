// The LV2 entry points. JUCE's wrapper does the work; its two entry points are built under other
// names (see src/CMakeLists.txt) and this layer exports the LV2 names in front of them.
//
// A host that finds the plug-in in two folders (~/.lv2 and /usr/lib/lv2, say) may run the plug-in
// from one copy of this library and load its editor from the other: lilv's world holds both
// bundles' editor binaries and picks one. JUCE's editor side takes the plug-in handle as an object
// of its own copy's types, has the plug-in's copy build the editor, and drives it from its own
// copy's message loop, while the plug-in's copy keeps its own message thread running the same
// editor's timers: two threads in one editor, and a crash when it closes. So each copy records the
// plug-in instances it made, and an editor asked of a copy that did not make the instance is made,
// driven and closed by the copy that did.

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// JUCE's entry points, renamed as this library is built.
extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* juceLv2uiDescriptor (uint32_t index);

// Exported for the other copies of this library; defined at the end.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lowgrinderEditorDescriptorFor (LV2_Handle instance);

namespace
{
/** The plug-in instances this copy of the library made and has not yet freed. */
class InstanceRegistry
{
public:
    static InstanceRegistry& get()
    {
        // Never destroyed: a host may free an instance while the process exits.
        static auto* registry = new InstanceRegistry();
        return *registry;
    }

    void add (LV2_Handle instance)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        instances.push_back (instance);
    }

    void remove (LV2_Handle instance)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        instances.erase (std::remove (instances.begin(), instances.end(), instance), instances.end());
    }

    bool contains (LV2_Handle instance)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::find (instances.begin(), instances.end(), instance) != instances.end();
    }

private:
    std::mutex mutex;
    std::vector<LV2_Handle> instances;
};

LV2_Handle instantiatePlugin (const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                              const LV2_Feature* const* features)
{
    const auto* juce = juceLv2Descriptor (0);
    auto instance = juce->instantiate (juce, sampleRate, bundlePath, features);

    if (instance != nullptr)
        InstanceRegistry::get().add (instance);

    return instance;
}

void cleanupPlugin (LV2_Handle instance)
{
    InstanceRegistry::get().remove (instance);
    juceLv2Descriptor (0)->cleanup (instance);
}

//==============================================================================
/** An editor as the host holds it: the descriptor of the copy that made it, and that copy's handle. */
struct HostedEditor
{
    const LV2UI_Descriptor* owner = nullptr;
    LV2UI_Handle handle = nullptr;
    void* ownerLibrary = nullptr; // held open while the editor lives, when another copy made it
};

LV2_Handle instanceAccessed (const LV2_Feature* const* features)
{
    for (auto* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, LV2_INSTANCE_ACCESS_URI) == 0)
            return (*feature)->data;

    return nullptr;
}

std::vector<std::string> loadedLibraries()
{
    std::vector<std::string> names;
    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data) -> int
                     {
                         if (info->dlpi_name != nullptr && info->dlpi_name[0] != 0)
                             static_cast<std::vector<std::string>*> (data)->emplace_back (info->dlpi_name);
                         return 0;
                     },
                     &names);
    return names;
}

/** The editor descriptor of another loaded copy of this library that made the instance, with that
    copy held open; null when no copy owns it. */
const LV2UI_Descriptor* editorOfAnotherCopy (LV2_Handle instance, void*& library)
{
    for (const auto& name : loadedLibraries())
    {
        auto* handle = dlopen (name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (handle == nullptr)
            continue;

        using Lookup = const LV2UI_Descriptor* (*) (LV2_Handle);
        const auto lookup = reinterpret_cast<Lookup> (dlsym (handle, "lowgrinderEditorDescriptorFor"));

        // The library links with -Bsymbolic, so the name here is always this copy's own function.
        if (lookup != nullptr && lookup != &lowgrinderEditorDescriptorFor)
            if (const auto* descriptor = lookup (instance))
            {
                library = handle;
                return descriptor;
            }

        dlclose (handle);
    }

    return nullptr;
}

LV2UI_Handle instantiateEditor (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                                LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                                const LV2_Feature* const* features)
{
    auto editor = std::make_unique<HostedEditor>();
    const auto instance = instanceAccessed (features);

    if (instance != nullptr && ! InstanceRegistry::get().contains (instance))
        editor->owner = editorOfAnotherCopy (instance, editor->ownerLibrary);

    // An instance of this copy, or one no copy claims: this copy's editor side, as JUCE has it.
    if (editor->owner == nullptr)
        editor->owner = juceLv2uiDescriptor (0);

    editor->handle = editor->owner->instantiate (editor->owner, pluginUri, bundlePath, write, controller, widget, features);

    if (editor->handle == nullptr)
    {
        if (editor->ownerLibrary != nullptr)
            dlclose (editor->ownerLibrary);
        return nullptr;
    }

    return editor.release();
}

void cleanupEditor (LV2UI_Handle handle)
{
    auto* editor = static_cast<HostedEditor*> (handle);
    editor->owner->cleanup (editor->handle);

    if (editor->ownerLibrary != nullptr)
        dlclose (editor->ownerLibrary);

    delete editor;
}

void editorPortEvent (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    auto* editor = static_cast<HostedEditor*> (handle);
    if (editor->owner->port_event != nullptr)
        editor->owner->port_event (editor->handle, port, size, format, buffer);
}

/** The owning copy's interface of the given kind, or null when it has none. */
template <typename Interface>
const Interface* ownersInterface (const HostedEditor& editor, const char* uri)
{
    return static_cast<const Interface*> (editor.owner->extension_data (uri));
}

const void* editorExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idle {
        [] (LV2UI_Handle handle) -> int
        {
            const auto& editor = *static_cast<HostedEditor*> (handle);
            const auto* owners = ownersInterface<LV2UI_Idle_Interface> (editor, LV2_UI__idleInterface);
            return owners != nullptr ? owners->idle (editor.handle) : 0;
        }
    };

    // The host calls an editor's resize with the editor's handle as the feature handle.
    static const LV2UI_Resize resize {
        nullptr,
        [] (LV2UI_Feature_Handle handle, int width, int height) -> int
        {
            const auto& editor = *static_cast<HostedEditor*> (handle);
            const auto* owners = ownersInterface<LV2UI_Resize> (editor, LV2_UI__resize);
            return owners != nullptr ? owners->ui_resize (editor.handle, width, height) : 1;
        }
    };

    static const LV2_Options_Interface options {
        [] (LV2_Handle handle, LV2_Options_Option* wanted) -> uint32_t
        {
            const auto& editor = *static_cast<HostedEditor*> (handle);
            const auto* owners = ownersInterface<LV2_Options_Interface> (editor, LV2_OPTIONS__interface);
            return owners != nullptr ? owners->get (editor.handle, wanted) : (uint32_t) LV2_OPTIONS_ERR_UNKNOWN;
        },
        [] (LV2_Handle handle, const LV2_Options_Option* given) -> uint32_t
        {
            const auto& editor = *static_cast<HostedEditor*> (handle);
            const auto* owners = ownersInterface<LV2_Options_Interface> (editor, LV2_OPTIONS__interface);
            return owners != nullptr ? owners->set (editor.handle, given) : (uint32_t) LV2_OPTIONS_ERR_UNKNOWN;
        }
    };

    // What this copy's editor side offers, taking the editor handle wherever JUCE's takes its own.
    const auto* offered = juceLv2uiDescriptor (0)->extension_data (uri);
    if (offered == nullptr)
        return nullptr;

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return &options;

    return offered;
}
} // namespace

//==============================================================================
/** This copy's editor descriptor when this copy made the instance, else null. Looked up by name in
    the other copies of the library. */
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lowgrinderEditorDescriptorFor (LV2_Handle instance)
{
    return InstanceRegistry::get().contains (instance) ? juceLv2uiDescriptor (0) : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    const auto* juce = juceLv2Descriptor (index);
    if (juce == nullptr || index != 0)
        return juce;

    static const LV2_Descriptor descriptor = [juce]
    {
        auto ours = *juce;
        ours.instantiate = instantiatePlugin;
        ours.cleanup = cleanupPlugin;
        return ours;
    }();

    return &descriptor;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    const auto* juce = juceLv2uiDescriptor (index);
    if (juce == nullptr || index != 0)
        return juce;

    static const LV2UI_Descriptor descriptor { juce->URI, instantiateEditor, cleanupEditor, editorPortEvent,
                                               editorExtensionData };
    return &descriptor;
}

#include "../../support/JuceTestEnvironment.h"

#include <dlfcn.h>

namespace
{
juce::JUCEApplicationBase* createNoApplication()
{
    return nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    // JUCE installs its X error handlers only for a standalone app; without them the first desktop
    // window under a bare X server ends the program on a harmless X error.
    juce::JUCEApplicationBase::createInstance = &createNoApplication;

    // JUCE loads the X libraries at run time and unloads them at shutdown. Kept loaded, their own
    // globals still reach what they allocated when the leak checker looks at the end, so it reports
    // leaks of ours and not the X libraries' caches.
    for (const auto* library : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1",
                                 "libXrender.so.1", "libXrandr.so.2" })
        dlopen (library, RTLD_LAZY | RTLD_NODELETE);

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceTestEnvironment);
    return RUN_ALL_TESTS();
}

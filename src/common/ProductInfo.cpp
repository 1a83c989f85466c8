/*
 * Works out where the product's folders are, starting from three roots kept once for the whole
 * process, and defines the product's text constants. The first call to getFolderRoots fills the
 * shared roots from the platform's special locations, under a mutex, unless setFolderRoots has
 * already stored others. Every folder function below rebuilds its path from a copy of those roots
 * on each call, so a later setFolderRoots moves all of them at once. The settings file hangs off
 * the user application data root and is written only when nothing is at its path yet.
 */
#include "ProductInfo.h"

#include <mutex>
#include <optional>

namespace Morvex
{
namespace
{
std::mutex rootsLock;
// Stays empty until the first getFolderRoots or setFolderRoots call, and is never cleared after
// that.
std::optional<FolderRoots> roots; // guarded by rootsLock
} // namespace

FolderRoots FolderRoots::fromSystem()
{
    return { juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
             juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory),
             juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory) };
}

FolderRoots getFolderRoots()
{
    const std::lock_guard<std::mutex> lock (rootsLock);

    // The check and the fill both happen under the lock, so two threads asking at the same moment
    // query the system only once. If setFolderRoots is called first, the system is never asked.
    if (! roots.has_value())
        roots = FolderRoots::fromSystem();

    // Returns a copy, so a caller keeps the roots it was given even if setFolderRoots replaces
    // them later.
    return *roots;
}

void setFolderRoots (const FolderRoots& newRoots)
{
    const std::lock_guard<std::mutex> lock (rootsLock);
    roots = newRoots;
}

juce::File getPresetFolder (bool keepSpaces)
{
    // removeCharacters drops every space anywhere in the name, not only at the ends.
    const auto name = keepSpaces ? ProductInfo::moduleName : ProductInfo::moduleName.removeCharacters (" ");
    return ProductInfo::presetsFolder().getChildFile (name);
}

juce::File getInitPresetFile (const juce::String& extension, bool keepSpaces)
{
    return getPresetFolder (keepSpaces).getChildFile ("Init." + extension);
}

void createSettingsFileIfMissing (const juce::ValueTree& tree, juce::File& settingsFile)
{
    // The out-parameter is set before the existence check, so the caller gets the path even when
    // nothing is written.
    settingsFile = ProductInfo::appDataFolder().getChildFile (ProductInfo::moduleName + ProductInfo::settingsFileExtension);

    if (settingsFile.exists())
        return;

    // The folder has to exist before writeTo can create a file in it. createDirectory also makes
    // any missing parent folders.
    ProductInfo::appDataFolder().createDirectory();

    // createXml can return null, and then nothing is written. The result of writeTo is not
    // checked, so a failed write goes unreported.
    if (const auto xml = tree.createXml())
        xml->writeTo (settingsFile, {});
}
} // namespace Morvex

namespace ProductInfo
{
const juce::String moduleName { "TonvaleLowgrinder" };
const juce::String makerName { "Morvex" };
const juce::String version { "1.0.1" };
const juce::String manualFileSuffix { " Manual.pdf" };
const juce::String settingsFileExtension { ".settings" };
const juce::String webLink { "https://morvex.example/" };
const juce::String legalName { "Morvex Audio Instruments Ltd." };
const juce::String trademarkLine { "Tonvale Lowgrinder and Morvex are trademarks of " + legalName };
const juce::String ownerLine { juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + juce::String (juce::Time::getCurrentTime().getYear())
                               + " " + legalName + " All rights reserved." };
const juce::String fftCredit { "FFT routines by Ilse Varnholt" };
const juce::StringArray formatCredits { "",
                                        "VST by Steinberg Media Technologies, GmbH.",
                                        "VST3 by Steinberg Media Technologies, GmbH.",
                                        "AU by Apple Computer, Inc.",
                                        "AUv3 by Apple Computer, Inc.",
                                        "RTAS by Avid Technology, Inc.",
                                        "AAX by Avid Technology, Inc." };
const juce::String versionLabel { "Version :" };
const juce::String factoryPresetVersionFolder { "Ver.1.0.0" };

// Each of these calls getFolderRoots, and so takes the lock, every time it is called. No result is
// cached here.
juce::File userFolder() { return Morvex::getFolderRoots().userDocuments.getChildFile (makerName); }
juce::File sharedFolder() { return Morvex::getFolderRoots().commonApplicationData.getChildFile (makerName); }
juce::File appDataFolder() { return Morvex::getFolderRoots().userApplicationData.getChildFile (moduleName); }
juce::File presetsFolder() { return userFolder().getChildFile ("Presets"); }
juce::File settingsFolder() { return userFolder().getChildFile ("Settings"); }
juce::File userManualsFolder() { return sharedFolder().getChildFile ("User Manuals"); }
juce::File userManualFile() { return userManualsFolder().getChildFile (moduleName + manualFileSuffix); }
juce::File defaultPresetsFolder() { return sharedFolder().getChildFile ("Default Presets").getChildFile (moduleName); }
} // namespace ProductInfo

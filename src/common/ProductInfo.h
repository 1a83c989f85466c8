#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace Morvex
{
/** The three places every folder of the product hangs from. */
struct FolderRoots
{
    juce::File userDocuments;
    juce::File commonApplicationData;
    juce::File userApplicationData;

    /** The platform's special locations. On Linux: the XDG documents folder (else ~/Documents),
        /opt and ~/.config. */
    static FolderRoots fromSystem();
};

/** The roots in use: taken from the system on first use and kept for the life of the library, so a
    change of the documents folder while a host runs is not seen. */
FolderRoots getFolderRoots();

/** Replaces the roots, for tests that move every folder of the product into a scratch folder. */
void setFolderRoots (const FolderRoots& roots);

/** The product's own preset folder, <documents>/Morvex/Presets/TonvaleLowgrinder, with the blanks of
    the module name removed when keepSpaces is false (the name has none). Neither created nor tested. */
juce::File getPresetFolder (bool keepSpaces);

/** "Init." followed by extension (given without the dot) in the preset folder; not tested for existence. */
juce::File getInitPresetFile (const juce::String& extension, bool keepSpaces);

/** Writes tree as XML to <user application data>/TonvaleLowgrinder/TonvaleLowgrinder.settings unless
    something already stands at that path; settingsFile receives that path in every case. A tree that
    gives no XML writes nothing. */
void createSettingsFileIfMissing (const juce::ValueTree& tree, juce::File& settingsFile);
} // namespace Morvex

/** Product constants that the editor's panels, the About page and the settings share. The folders are
    functions: they are built from Morvex::getFolderRoots() when asked for. */
namespace ProductInfo
{
extern const juce::String moduleName;
extern const juce::String makerName;
/** The version the About page shows. */
extern const juce::String version;
extern const juce::String manualFileSuffix;
extern const juce::String settingsFileExtension;
extern const juce::String versionLabel;
extern const juce::String webLink;
extern const juce::String legalName;
extern const juce::String trademarkLine;
/** The copyright line, with the year the library was loaded in. */
extern const juce::String ownerLine;
extern const juce::String fftCredit;
/** Format credit lines by the older wrapper numbering: 0 none, 1 VST, 2 VST3, 3 AU, 4 AUv3, 5 RTAS,
    6 AAX. Never index this with juce::AudioProcessor::WrapperType, whose numbers differ. */
extern const juce::StringArray formatCredits;

/** The name of the factory folder of this version of the presets. */
extern const juce::String factoryPresetVersionFolder;

/** <documents>/Morvex */
juce::File userFolder();
/** <common application data>/Morvex; /opt/Morvex on Linux. */
juce::File sharedFolder();
/** <user application data>/TonvaleLowgrinder */
juce::File appDataFolder();
/** <documents>/Morvex/Presets */
juce::File presetsFolder();
/** <documents>/Morvex/Settings */
juce::File settingsFolder();
/** <common application data>/Morvex/User Manuals */
juce::File userManualsFolder();
/** <common application data>/Morvex/User Manuals/TonvaleLowgrinder Manual.pdf */
juce::File userManualFile();
/** <common application data>/Morvex/Default Presets/TonvaleLowgrinder */
juce::File defaultPresetsFolder();
} // namespace ProductInfo

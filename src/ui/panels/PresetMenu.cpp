/*
 * Builds the hamburger menu from one table of item texts and turns a chosen size item into an
 * editor size; the header's Preset class shows the result of buildMenu and passes a resize item's
 * ID to getSizeForItem.
 */
#include "PresetMenu.h"

namespace Morvex::Tonvale::Menu
{
const std::unordered_map<int, juce::String>& getItemTexts()
{
    // Built once on the first call and shared; callers read it with at(), so an ID missing here
    // throws instead of adding an unlabeled item.
    static const std::unordered_map<int, juce::String> texts {
        { savePresetItem, "Save Preset" },
        { savePresetAsItem, "Save Preset As..." },
        { goToPresetFolderItem, "Go to Preset Folder..." },
        { resizeSmallItem, "Resize to Small" },
        { resizeMediumItem, "Resize to Medium" },
        { resizeLargeItem, "Resize to Large" },
        { resizeXLargeItem, "Resize to X-Large" },
        { setDefaultSizeItem, "Set current as default" },
        { userManualItem, "User Manual" },
        { visitWebSiteItem, "Visit Morvex" },
        { interfaceSizeItem, "User Interface Size" },
    };
    return texts;
}

juce::PopupMenu buildMenu()
{
    const auto& texts = getItemTexts();
    // Every item is enabled and never ticked.
    const auto addItem = [&texts] (juce::PopupMenu& menu, int itemId) { menu.addItem (itemId, texts.at (itemId), true, false); };

    juce::PopupMenu menu;
    addItem (menu, savePresetItem);
    addItem (menu, savePresetAsItem);
    menu.addSeparator();
    addItem (menu, goToPresetFolderItem);
    menu.addSeparator();
    addItem (menu, userManualItem);
    menu.addSeparator();
    addItem (menu, visitWebSiteItem);
    menu.addSeparator();

    juce::PopupMenu sizes;
    addItem (sizes, resizeSmallItem);
    addItem (sizes, resizeMediumItem);
    addItem (sizes, resizeLargeItem);
    addItem (sizes, resizeXLargeItem);
    sizes.addSeparator();
    addItem (sizes, setDefaultSizeItem);

    // ID 13 only supplies the sub-menu's title; it is never added as an item of its own.
    menu.addSubMenu (texts.at (interfaceSizeItem), sizes);
    menu.addSeparator();
    return menu;
}

juce::Rectangle<int> getSizeForItem (int itemId, int baseWidth, int baseHeight)
{
    double factor = 0.0;

    switch (itemId)
    {
        // Worked example with a 600 x 400 base: Small gives 424 x 283 and Large gives 849 x 566.
        case resizeSmallItem: factor = 0.7071; break;
        case resizeMediumItem: factor = 1.0; break;
        case resizeLargeItem: factor = 1.4142; break;
        case resizeXLargeItem: factor = 2.0; break;
        // Any other ID yields an empty rectangle, so a caller can tell it apart from a size.
        default: return {};
    }

    // std::nearbyint rounds halves to even in the default rounding mode.
    return { (int) std::nearbyint (baseWidth * factor), (int) std::nearbyint (baseHeight * factor) };
}
} // namespace Morvex::Tonvale::Menu

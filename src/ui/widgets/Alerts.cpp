#include "Alerts.h"

namespace Morvex
{
namespace
{
AlertPresenter& currentPresenter()
{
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

    return options.withAssociatedComponent (associatedComponent);
}

const juce::String productName { "Tonvale Lowgrinder" };
const juce::String downloadPage { "morvex.example/downloads" };
} // namespace

AlertPresenter setAlertPresenter (AlertPresenter presenter)
{
    return std::exchange (currentPresenter(), std::move (presenter));
}

void showAlertWindow (const juce::MessageBoxOptions& options, std::function<void (int)> callback)
{
    // JUCE's own Linux boxes report 1 for the first of two buttons and 0 for the second, for Escape
    // and for any forced end of the modal state alike. This box records which button was pressed
    // first and reports that, so a box closed in any other way never reads as a button.
    auto* associated = options.getAssociatedComponent();
    auto& lookAndFeel = associated != nullptr ? associated->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

    auto* box = lookAndFeel.createAlertWindow (options.getTitle(), options.getMessage(), {}, {}, {},
                                               options.getIconType(), 0, associated);

    auto pressed = std::make_shared<int> (-1);

    for (int i = 0; i < options.getNumButtons(); ++i)
    {
        const auto returnValue = i + 1;
        box->addButton (options.getButtonText (i), returnValue,
                        i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress());

        for (auto* child : box->getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getCommandID() == returnValue)
            {
                button->onClick = [pressed, i, box, returnValue]
                {
                    if (*pressed < 0)
                        *pressed = i;

                    box->exitModalState (returnValue);
                };
            }
        }
    }

    box->setEscapeKeyCancels (true);

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isAlwaysOnTop())
            box->setAlwaysOnTop (true);

    box->enterModalState (true,
                          juce::ModalCallbackFunction::create ([pressed, callback = std::move (callback)] (int)
                                                               {
                                                                   if (callback)
                                                                       callback (*pressed >= 0 ? *pressed : alertDismissedResult);
                                                               }),
                          true);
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

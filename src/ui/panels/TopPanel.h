#pragma once

#include "AboutPage.h"
#include "PagePanel.h"
#include "PresetList.h"
#include "PresetMenu.h"
#include "SharedConstants.h"
#include "SvgButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Morvex::Tonvale::Panel
{
/** What the editor tells its top bar. */
struct TopOptions
{
    bool showGear = true;
    /** The About page also credits the FFT library. */
    bool showFftCredit = false;
    /** The editor's base size, for the preset menu's size items. */
    int width = 650;
    int height = 530;
};

/** The strip across the top of the editor, laid out on a fixed 650 x 30 grid that the editor scales:
    the maker's logo (opens the About page), the preset menu, the preset list, the A/B page switch and
    the gear (shows or hides the settings panel; the editor installs its handler). */
template <typename P, typename E>
class Top : public juce::Component
{
public:
    using Options = TopOptions;
    using PresetMenu = Morvex::Tonvale::Menu::Preset<P, E>;
    using PresetList = Morvex::List::Preset<P, E>;

    Top (P& processor, E& editor, Options options) : processor_ (&processor), editor_ (&editor), options_ (options)
    {
        setComponentID (SharedConstants::TOP);

        logo_ = std::make_unique<Morvex::Button::Logo>();
        logo_->onClick = [this] { openAboutPage(); };
        addAndMakeVisible (*logo_);

        presetMenu_ = std::make_unique<PresetMenu> (processor, editor, options_.width, options_.height);
        addAndMakeVisible (*presetMenu_);

        presetList_ = std::make_unique<PresetList> (processor, editor);
        addAndMakeVisible (*presetList_);

        page_ = std::make_unique<Morvex::Page<P>> (processor);
        addAndMakeVisible (*page_);
        // The radio group turns the other button off with a click notification of its own: only
        // the button that ends up on switches, so one click loads one page once.
        for (int i = 0; i < 2; ++i)
            page_->getButton (i).onClick = [this, i] {
                if (page_->getButton (i).getToggleState())
                    setActivePage (i, true);
            };

        gear_ = std::make_unique<Morvex::Button::Gear>();
        if (options_.showGear)
            addAndMakeVisible (*gear_);
        else
            addChildComponent (*gear_);
    }

    ~Top() override
    {
        closeAboutPage();
    }

    /** Makes page (0 for A, 1 for B) of the current program live: the processor loads it into the
        parameters and the model as one whole-program load (processing suspended meanwhile), the host
        hears of the new values and program; the preset list and the copy arrow follow. */
    void setActivePage (int page, bool apply)
    {
        if (apply)
        {
            processor_->setActiveChannel (page);
            processor_->updateHostDisplay (juce::AudioProcessor::ChangeDetails()
                                               .withLatencyChanged (true)
                                               .withParameterInfoChanged (true)
                                               .withProgramChanged (true));
        }

        const auto program = processor_->getCurrentProgram();
        presetList_->showPreset (processor_->programs.getPresetPath (program, page));
        page_->getCopyButton().setToggleState (page != 0, juce::dontSendNotification);
    }

    /** After a program change elsewhere: the A/B buttons and the copy arrow show the live page. */
    void showActiveChannel (int channel) { page_->showActiveChannel (channel); }

    /** Opens the About page over the editor; the bar keeps hold of it to close it again. */
    void openAboutPage()
    {
        closeAboutPage();
        aboutPage_ = About::DialogWindow::show (*editor_, options_.showFftCredit);
    }

    /** Closes the About page this bar opened, if it is still open, at once. Other modal windows
        (another instance's page, an alert, a question) are left alone. */
    void closeAboutPage()
    {
        if (auto* dialog = aboutPage_.getComponent())
        {
            aboutPage_ = nullptr;
            delete dialog;
        }
    }

    About::DialogWindow* getAboutPage() const noexcept { return aboutPage_.getComponent(); }

    Morvex::Button::Logo& getLogo() noexcept { return *logo_; }
    PresetMenu& getPresetMenu() noexcept { return *presetMenu_; }
    PresetList& getPresetList() noexcept { return *presetList_; }
    Morvex::Page<P>& getPage() noexcept { return *page_; }
    Morvex::Button::Gear& getGear() noexcept { return *gear_; }
    const Options& getOptions() const noexcept { return options_; }

    void resized() override
    {
        auto r = getLocalBounds();
        logo_->setBounds (r.removeFromLeft (30));
        r.removeFromLeft (70);
        presetMenu_->setBounds (r.removeFromLeft (30).reduced (4));

        gear_->setBounds (getLocalBounds().removeFromRight (30));
        page_->setBounds (getLocalBounds().removeFromRight (127));

        // Measured from the menu's reduced rectangle, so the list reaches 4 units under the page.
        presetList_->setBounds (r.removeFromLeft (page_->getX() - presetMenu_->getRight()));
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (SharedConstants::backgroundColour);
    }

private:
    P* processor_;
    E* editor_;
    Options options_;
    std::unique_ptr<Morvex::Button::Logo> logo_;
    std::unique_ptr<PresetMenu> presetMenu_;
    std::unique_ptr<PresetList> presetList_;
    std::unique_ptr<Morvex::Page<P>> page_;
    std::unique_ptr<Morvex::Button::Gear> gear_;
    juce::Component::SafePointer<About::DialogWindow> aboutPage_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Top)
};
} // namespace Morvex::Tonvale::Panel

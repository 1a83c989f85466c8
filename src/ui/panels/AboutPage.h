#pragma once

#include "Animations.h"
#include "EditorArtwork.h"
#include "EditorLayout.h"
#include "ProductInfo.h"
#include "SharedConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Morvex::Tonvale::About
{
/** The display name the page shows in capitals. */
inline const juce::String displayName { "Tonvale Lowgrinder" };

/** The page's content: the animated logo, the name, the version, the scrolling credits, the plug-in
    format lines and the trademark lines, laid out from twelve numbers scaled by the editor's
    uiScale, taken within the editor's own limits (a restored state may hold any scale). A click on it
    (outside the logo and the credits) closes its dialog. */
template <typename E>
class Content : public juce::Component
{
public:
    /** The areas in the order resized() adds them to getAreas(). */
    enum Area
    {
        logoArea,
        titleArea,
        versionArea,
        trademarkArea,
        formatArea,
        headingArea,
        creditsArea
    };

    Content (E& editor, bool showFftCredit) : editor_ (&editor), showFftCredit_ (showFftCredit)
    {
        layout_ = { 3.1415927f, 4.0f, 2.0f, 10.0f, 24.0f, 10.0f, 24.0f, 16.0f, 12.0f, 5.0f, 20.0f, 1.5f };

        logo_ = std::make_unique<Morvex::Animation::Strip> (EditorArtwork::logoStrip(), EditorArtwork::logoFrameHeight);
        addAndMakeVisible (*logo_);
        logo_->setURL (ProductInfo::webLink);

        credits_ = std::make_unique<Morvex::Animation::ScrollingString> (SharedConstants::creditNames);
        credits_->setFont (juce::Font (SharedConstants::openSansRegular()));
        addAndMakeVisible (*credits_);

        scaledLayout_ = layout_;

        const auto scale = getScale();
        setSize ((int) (460.0f * scale), (int) (350.0f * scale));
    }

    const juce::RectangleList<int>& getAreas() const noexcept { return areas_; }
    juce::Rectangle<int> getArea (Area area) const { return areas_.getRectangle ((int) area); }
    Morvex::Animation::Strip& getLogo() noexcept { return *logo_; }
    Morvex::Animation::ScrollingString& getCredits() noexcept { return *credits_; }
    bool showsFftCredit() const noexcept { return showFftCredit_; }

    void mouseDown (const juce::MouseEvent&) override
    {
        // Closes its own dialog, never whatever else happens to be modal.
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            if (dialog->isCurrentlyModal (false))
                dialog->exitModalState (0);
    }

    void resized() override
    {
        const auto scale = getScale();
        for (int i = 0; i < layout_.size(); ++i)
            scaledLayout_.set (i, layout_[i] * scale);
        areas_.clear();

        auto inner = getLocalBounds().reduced (T (S (4)));
        auto bottom = inner;
        const auto topHeight = inner.getHeight() / 2;
        auto top = bottom.removeFromTop (topHeight);

        const auto leftWidth = juce::jmin (top.getWidth(), (int) (top.getWidth() * 0.444));
        auto right = top.withTrimmedLeft (leftWidth);

        const auto side = juce::jmax (topHeight - 2 * T (S (5)), 0);
        const juce::Rectangle<int> logo (top.getX() + (leftWidth - side) / 2, top.getY() + (topHeight - side) / 2, side, side);

        const auto title = right.removeFromTop (T (S (6)));
        right.removeFromTop (T (S (7)));
        const auto version = right.removeFromTop (T (S (7) + S (9) + S (10)));

        const auto trademark = bottom.removeFromBottom (T (S (8) + S (8)));
        bottom.removeFromBottom (T (S (9)));
        const auto format = bottom.removeFromBottom (T (S (8) * 4.0f));
        const auto heading = bottom.removeFromTop (T (S (7)));
        auto credits = bottom;
        credits.removeFromTop (T (2.0f * S (9)));
        credits.removeFromBottom (T (2.0f * S (9)));

        for (const auto& area : { logo, title, version, trademark, format, heading, credits })
            areas_.add (area);

        logo_->setBounds (logo);
        credits_->setBounds (credits);
        credits_->setTextScale (scale);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (SharedConstants::orangeColour);
        g.drawRect (getLocalBounds().toFloat().reduced (S (3)), S (1));

        g.setFont (juce::Font (SharedConstants::openSansBold()).withHeight (S (6)));
        g.drawFittedText (displayName.toUpperCase(), getArea (titleArea), juce::Justification::centred, 1, 1.0f);

        drawInfoRow (g, getArea (versionArea), ProductInfo::versionLabel, ProductInfo::version);
        drawFormatCredits (g);
        drawTrademarkLines (g);

        g.setFont (juce::Font (SharedConstants::openSansRegular()).withHeight (S (7)));
        g.setColour (SharedConstants::greyColour);
        g.drawText (SharedConstants::developedByText, getArea (headingArea), juce::Justification::centred, true);
    }

private:
    float getScale() const { return EditorLayout::limitScale (editor_->getUiScale()); }

    /** A scaled layout number; an index beyond the table reads as 0. */
    float S (int index) const { return juce::isPositiveAndBelow (index, scaledLayout_.size()) ? scaledLayout_[index] : 0.0f; }
    static int T (float value) { return (int) value; }

    void drawInfoRow (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, const juce::String& value)
    {
        g.setFont (juce::Font (SharedConstants::openSansRegular()).withHeight (S (7)));
        g.setColour (SharedConstants::greyColour);
        g.drawText (label, area.removeFromTop (juce::jmin (area.getHeight(), T (S (7)))), juce::Justification::centredLeft, true);

        area.removeFromTop (T (S (9)));
        const auto box = area.removeFromTop (T (S (10))).toFloat();
        g.setColour (SharedConstants::greyColour.withAlpha (0.15f));
        g.fillRoundedRectangle (box, S (11));

        g.setFont (juce::Font (SharedConstants::openSansSemiBold()).withHeight (S (7)));
        g.setColour (juce::Colours::white);
        g.drawText (value, box, juce::Justification::centred, true);
    }

    void drawFormatCredits (juce::Graphics& g)
    {
        g.setFont (juce::Font (SharedConstants::openSansRegular()).withHeight (S (8)));
        g.setColour (SharedConstants::greyColour.brighter (0.2f));

        juce::StringArray lines { ProductInfo::formatCredits[1], ProductInfo::formatCredits[3], ProductInfo::formatCredits[6] };
        if (showFftCredit_)
            lines.add (ProductInfo::fftCredit);

        auto area = getArea (formatArea);
        for (const auto& line : lines)
            g.drawText (line, area.removeFromTop (T (S (8))), juce::Justification::centred, true);
    }

    void drawTrademarkLines (juce::Graphics& g)
    {
        g.setFont (juce::Font (SharedConstants::openSansRegular()).withHeight (S (8)));
        g.setColour (SharedConstants::greyColour.darker (0.4f));

        auto area = getArea (trademarkArea);
        for (const auto& line : { ProductInfo::trademarkLine, ProductInfo::ownerLine })
            g.drawText (line, area.removeFromTop (T (S (8))), juce::Justification::centred, true);
    }

    E* editor_;
    juce::RectangleList<int> areas_;
    std::unique_ptr<Morvex::Animation::Strip> logo_;
    std::unique_ptr<Morvex::Animation::ScrollingString> credits_;
    juce::Array<float> layout_;
    juce::Array<float> scaledLayout_;
    bool showFftCredit_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};

/** The borderless, modal, always-on-top window of the About page, centred on the editor. It closes
    on a click on its page, on losing the focus, on Escape, and when its editor resizes or goes. */
class DialogWindow : public juce::DialogWindow
{
public:
    using juce::DialogWindow::DialogWindow;

    /** Opens the page over the editor and returns at once; the dialog deletes itself when it
        closes. The returned pointer is for the editor to close its own dialog. */
    template <typename E>
    static DialogWindow* show (E& editor, bool showFftCredit)
    {
        auto* dialog = new DialogWindow ({}, juce::Colours::black, true, true,
                                         juce::Component::getApproximateScaleFactorForComponent (&editor));
        dialog->setUsingNativeTitleBar (false);
        dialog->setAlwaysOnTop (true);
        // No title bar before the content arrives, so the window fits the page exactly.
        dialog->setTitleBarHeight (0);
        dialog->setContentOwned (new Content<E> (editor, showFftCredit), true);
        dialog->centreAroundComponent (&editor, dialog->getWidth(), dialog->getHeight());
        dialog->setResizable (false, false);
        dialog->enterModalState (true, nullptr, true);
        return dialog;
    }

    void focusLost (FocusChangeType) override
    {
        if (isCurrentlyModal (false))
            exitModalState (0);
    }

    void closeButtonPressed() override
    {
        if (isCurrentlyModal (false))
            exitModalState (0);
        else
            delete this;
    }
};
} // namespace Morvex::Tonvale::About

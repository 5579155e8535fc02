#pragma once

#include "app/widgets/MarvessaLookAndFeel.h"

/** The look-and-feel of the tabbed options windows: MarvessaLookAndFeel with flat tab
    buttons. The main content (UiComponent) keeps one for the options windows it opens. */
class SpecialLooks final : public MarvessaLookAndFeel
{
public:
    SpecialLooks();
    ~SpecialLooks() override;

    int getTabButtonSpaceAroundImage() override                      { return 4; }
    int getTabButtonOverlap (int) override                           { return 0; }
    int getTabButtonBestWidth (juce::TabBarButton&, int) override    { return 40; }

    void createTabButtonShape (juce::TabBarButton&, juce::Path&, bool isMouseOver, bool isMouseDown) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void fillTabButtonShape (juce::TabBarButton&, juce::Graphics&, const juce::Path&, bool isMouseOver, bool isMouseDown) override;
    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpecialLooks)
};

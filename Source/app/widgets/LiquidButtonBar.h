#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One row of equally wide buttons (its child components) with a gap between them and margins
    around; the bar itself takes no clicks and paints nothing. */
class LiquidButtonBar : public juce::Component
{
public:
    LiquidButtonBar();
    ~LiquidButtonBar() override;

    void setGap (int newGap) noexcept   { gap = newGap; }
    void setMargins (int top, int bottom, int left, int right) noexcept;

    void resized() override;

private:
    int gap = 3;
    int topMargin = 0, bottomMargin = 0, leftMargin = 0, rightMargin = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiquidButtonBar)
};

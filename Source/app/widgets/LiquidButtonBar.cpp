/*
 * Lays out its children side by side in slots of equal width.
 */
#include "app/widgets/LiquidButtonBar.h"

LiquidButtonBar::LiquidButtonBar()
{
    setInterceptsMouseClicks (false, true);
}

LiquidButtonBar::~LiquidButtonBar() = default;

void LiquidButtonBar::setMargins (int top, int bottom, int left, int right) noexcept
{
    topMargin = top;
    bottomMargin = bottom;
    leftMargin = left;
    rightMargin = right;
}

void LiquidButtonBar::resized()
{
    const auto n = getNumChildComponents();
    if (n == 0)
        return;

    // Three buttons in a width of 100 with gap 3 and no margins get slots of 33: each is 30 wide,
    // at x 1, 34 and 67.
    const auto slot = (getWidth() - leftMargin - rightMargin) / n;

    for (int i = 0; i < n; ++i)
        getChildComponent (i)->setBounds (i * slot + gap / 2 + leftMargin, topMargin, slot - gap, getHeight() - bottomMargin - topMargin);
}

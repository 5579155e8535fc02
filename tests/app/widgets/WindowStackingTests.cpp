// The program's own dealings with the X server's window stacking: floating windows owned by
// another window (WM_TRANSIENT_FOR) for as long as they live, and whether a window stands
// uncovered.
#include <gtest/gtest.h>

#include "app/widgets/WindowStacking.h"
#include "rig/MessagePump.h"
#include "rig/VirtualDisplay.h"

#include <memory>

using velunor::test::pumpUntil;

namespace
{
    /** A plain desktop window at a place, shown once the server has it. */
    struct StackingTestWindow final : public juce::DocumentWindow
    {
        StackingTestWindow (const juce::String& title, juce::Rectangle<int> area, bool show = true)
            : juce::DocumentWindow (title, juce::Colours::darkgrey, 0, true)
        {
            setUsingNativeTitleBar (false);
            setBounds (area);
            setVisible (show);
            pumpUntil ([this, show] { return ! show || isShowing(); });
            velunor::test::pumpFor (150);
        }
    };
}

TEST (GuiWindowStacking, AnOwnedWindowNamesItsOwnerThroughEveryNewNativeWindowUntilLetGo)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    auto owner = std::make_unique<StackingTestWindow> ("Owner", juce::Rectangle<int> (40, 40, 400, 300));
    StackingTestWindow floating ("Floating", { 120, 120, 200, 150 }, false);

    {
        WindowStacking::Ownership ownership (floating, owner.get());
        EXPECT_EQ (ownership.getOwner(), owner.get());
        EXPECT_TRUE (WindowStacking::isOwnedOnDesktop (floating, *owner));

        // JUCE gives a window a new native window when its style changes: both ends are
        // followed, the owner named again each time.
        struct Change { const char* what; std::function<void()> make; };
        const Change changes[] = {
            { "the floating window's style", [&] { floating.setUsingNativeTitleBar (true); } },
            { "its style again, shown", [&] { floating.setVisible (true); floating.setUsingNativeTitleBar (false); } },
            { "the owner's style", [&] { owner->setUsingNativeTitleBar (true); } },
        };

        for (const auto& change : changes)
        {
            const auto before = floating.getWindowHandle();
            const auto ownerBefore = owner->getWindowHandle();
            change.make();
            EXPECT_TRUE (before != floating.getWindowHandle() || ownerBefore != owner->getWindowHandle()) << change.what << ": no new window";
            EXPECT_TRUE (WindowStacking::isOwnedOnDesktop (floating, *owner)) << change.what;
        }

        // The owner brought to the front (a click into it does that) takes the owned window
        // along in JUCE's own order of windows, where a drop between windows finds its target;
        // let go, it stays behind.
        const auto inBoth = floating.getScreenBounds().getCentre();
        ASSERT_TRUE (owner->getScreenBounds().contains (inBoth));
        owner->toFront (false);
        EXPECT_EQ (juce::Desktop::getInstance().findComponentAt (inBoth)->getTopLevelComponent(), &floating);

        // Two owned windows keep their order among themselves: the later one stays in front.
        {
            StackingTestWindow second ("Second", floating.getBounds().translated (30, 30));
            WindowStacking::Ownership secondOwnership (second, owner.get());
            const auto inAll = second.getScreenBounds().getTopLeft() + juce::Point<int> (10, 10);
            ASSERT_TRUE (floating.getScreenBounds().contains (inAll));

            for (int click = 0; click < 2; ++click)
            {
                owner->toFront (false);
                EXPECT_EQ (juce::Desktop::getInstance().findComponentAt (inAll)->getTopLevelComponent(), &second) << click;
            }
        }

        // Let go, and taken back; a component inside the owner stands for its window.
        ownership.setOwner (nullptr);
        owner->toFront (false);
        EXPECT_EQ (juce::Desktop::getInstance().findComponentAt (inBoth)->getTopLevelComponent(), owner.get());
        EXPECT_FALSE (WindowStacking::isOwnedOnDesktop (floating, *owner));
        juce::Component inside;
        owner->setContentNonOwned (&inside, false);
        ownership.setOwner (&inside);
        EXPECT_EQ (ownership.getOwner(), owner.get());
        EXPECT_TRUE (WindowStacking::isOwnedOnDesktop (floating, *owner));
        owner->clearContentComponent();

        // An owner that goes leaves the window free.
        owner.reset();
        EXPECT_EQ (ownership.getOwner(), nullptr);
        StackingTestWindow other ("Other", { 500, 40, 100, 100 });
        EXPECT_FALSE (WindowStacking::isOwnedOnDesktop (floating, other));
    }

    // The window outlives its ownership without a trace of it.
    EXPECT_TRUE (floating.isOnDesktop());
}

TEST (GuiWindowStacking, AWindowIsCoveredOnlyWhileAnotherStandsOverPartOfIt)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    StackingTestWindow below ("Below", { 60, 60, 300, 200 });
    EXPECT_FALSE (WindowStacking::isCovered (below));

    // Mapped later, it stands above: apart, then over a corner, then hidden.
    StackingTestWindow above ("Above", { 500, 60, 150, 150 });
    EXPECT_FALSE (WindowStacking::isCovered (below)) << "a window elsewhere covers nothing";
    EXPECT_FALSE (WindowStacking::isCovered (above));

    above.setTopLeftPosition (300, 200);
    EXPECT_TRUE (pumpUntil ([&] { return WindowStacking::isCovered (below); })) << "over its corner";
    EXPECT_FALSE (WindowStacking::isCovered (above));

    // A component inside a window answers for its window.
    juce::Component inside;
    below.setContentNonOwned (&inside, false);
    EXPECT_TRUE (WindowStacking::isCovered (inside));
    below.clearContentComponent();

    above.setVisible (false);
    EXPECT_TRUE (pumpUntil ([&] { return ! WindowStacking::isCovered (below); })) << "hidden, it covers nothing";
}

// The missing-plug-ins view on screen, its "Replace" button clicked.
#include <gtest/gtest.h>

#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"
#include "ui/plugins/MissingPluginsTestRig.h"
#include "ui/plugins/MissingPluginsView.h"

using velunor::test::MissingPluginsTestRig;
using velunor::test::VirtualDisplay;

// The project's plug-in folder renamed and scanned again: both rows "Not found", one in "Drums";
// one click on "Replace" with the plug-in at its new place empties the table.
TEST (GuiMissingPluginsView, ShowsTheMissingPluginsAndReplacesThemWithOneClick)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());

    MissingPluginsTestRig rig;
    const auto moved = rig.moveFolder (true);
    rig.load();

    MissingPluginsView view (*rig.model, velunor::test::TestAppContext::settings());
    velunor::test::ShownComponent shown (view, { 60, 60 }, "Missing Plugins");
    ASSERT_EQ (view.getNumRows(), 2);
    VirtualDisplay::saveSnapshot (view, "GuiMissingPluginsView-TwoMissing");

    auto* replace = view.getTable().getCellComponent (MissingPluginsView::replaceColumn, 0);
    ASSERT_NE (replace, nullptr);
    velunor::test::ScriptedPrompts::current().expectPlugin (moved.createIdentifierString());
    dynamic_cast<juce::Button&> (*replace).triggerClick();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return view.getNumRows() == 0; }));
    EXPECT_FALSE (velunor::test::isPlaceholderInstance (*rig.standalone()));
    EXPECT_FALSE (velunor::test::isPlaceholderInstance (*rig.chained()));

    velunor::test::pumpFor (200);
    VirtualDisplay::saveSnapshot (view, "GuiMissingPluginsView-AllReplaced");
}

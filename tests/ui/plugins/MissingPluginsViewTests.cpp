// The missing-plug-ins view over a real project whose plug-in folder was renamed: what each row
// says, and what "Replace" keeps of the plug-ins it replaces.
#include <gtest/gtest.h>

#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "ui/plugins/MissingPluginsView.h"
#include "ui/plugins/MissingPluginsTestRig.h"

using velunor::test::MissingPluginsTestRig;
using velunor::test::ScriptedPrompts;

namespace
{
    juce::StringArray missingPluginsViewRows (MissingPluginsView& view)
    {
        juce::StringArray rows;

        for (int row = 0; row < view.getNumRows(); ++row)
            rows.add (view.getCellText (row, MissingPluginsView::pluginColumn) + " | "
                      + view.getCellText (row, MissingPluginsView::formatColumn) + " | "
                      + view.getCellText (row, MissingPluginsView::chainColumn) + " | "
                      + view.getCellText (row, MissingPluginsView::errorColumn));

        rows.sort (false);
        return rows;
    }

    /** Clicks the row's "Replace" button as the table made it. */
    bool clickMissingPluginsViewReplace (MissingPluginsView& view, int row)
    {
        auto* button = dynamic_cast<juce::TextButton*> (view.getTable().getCellComponent (MissingPluginsView::replaceColumn, row));

        if (button == nullptr || button->getButtonText() != "Replace")
            return false;

        button->triggerClick();
        return true;
    }
}

// The folder renamed: a type still known at its old place "Failed to load"; once the catalogue has
// scanned it at its new place the stored type is unknown, "Not found". A dismissed chooser changes
// nothing; "Replace" with the same plug-in keeps ids, routing, chain place and each one's state,
// and empties the table; another plug-in starts from its defaults.
TEST (MissingPluginsView, AReplacementKeepsWhatTheProjectKnewOfTheSamePluginAndAnotherStartsFromDefaults)
{
    MissingPluginsTestRig rig;
    auto& prompts = ScriptedPrompts::current();
    const auto eqName = rig.eq.descriptiveName;

    rig.moveFolder (false);
    rig.load();

    {
        MissingPluginsView view (*rig.model, velunor::test::TestAppContext::settings());
        EXPECT_EQ (missingPluginsViewRows (view).joinIntoString ("\n"),
                   eqName + " | VST |  | Failed to load\n" + eqName + " | VST | Drums | Failed to load");
    }

    const auto moved = rig.moveFolder (true);
    ASSERT_EQ (moved.uniqueId, rig.eq.uniqueId);
    ASSERT_NE (moved.createIdentifierString(), rig.eq.createIdentifierString());

    struct Case { const char* what; juce::PluginDescription replacement; bool keepsState; };
    const Case cases[] { { "the same plug-in at its new place", moved, true },
                         { "another plug-in", rig.gain, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.load();
        ASSERT_EQ (rig.project().getMissingPlugins().size(), 2u);

        MissingPluginsView view (*rig.model, velunor::test::TestAppContext::settings());
        EXPECT_EQ (missingPluginsViewRows (view).joinIntoString ("\n"),
                   eqName + " | VST |  | Not found\n" + eqName + " | VST | Drums | Not found");
        view.getTable().updateContent();
        ASSERT_TRUE (rig.router().isConnected (AudioEngine::Router::hardwareInputNodeId, 0, rig.standaloneId, 0))
            << "the placeholder keeps its routing";

        // Dismissed: nothing changes.
        prompts.expectNoPlugin();
        ASSERT_TRUE (clickMissingPluginsViewReplace (view, 0));
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return prompts.numUnanswered() == 0; }));
        velunor::test::pumpPostedMessages();
        EXPECT_EQ (view.getNumRows(), 2);
        EXPECT_TRUE (velunor::test::isPlaceholderInstance (*rig.standalone()));

        // One choice replaces both placeholders of the type.
        prompts.expectPlugin (c.replacement.createIdentifierString());
        ASSERT_TRUE (clickMissingPluginsViewReplace (view, 1));
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return view.getNumRows() == 0; }));
        EXPECT_FALSE (rig.project().hasMissingPlugins());

        auto standalone = rig.standalone();
        auto chained = rig.chained();
        ASSERT_NE (standalone, nullptr);
        ASSERT_NE (chained, nullptr);
        EXPECT_EQ (standalone->getPluginIdentifier(), c.replacement.createIdentifierString());
        EXPECT_EQ (chained->getPluginIdentifier(), c.replacement.createIdentifierString());
        auto drums = rig.manager().getChainManager()->getChainByName ("Drums");
        ASSERT_NE (drums, nullptr);
        EXPECT_TRUE (rig.router().isConnected (AudioEngine::Router::hardwareInputNodeId, 0, rig.standaloneId, 0));
        EXPECT_EQ (drums->indexOfPlugin (chained.get()), 1);
        EXPECT_EQ (drums->getNumPlugins(), 2);

        const auto firstValue = [] (PluginContainer& plugin) { return plugin.getPlugin()->getParameters()[0]->getValue(); };

        if (c.keepsState)
        {
            EXPECT_FLOAT_EQ (firstValue (*standalone), MissingPluginsTestRig::standaloneValue);
            EXPECT_FLOAT_EQ (firstValue (*chained), MissingPluginsTestRig::chainedValue);
        }
        else
        {
            auto fresh = rig.create (c.replacement);
            EXPECT_FLOAT_EQ (firstValue (*standalone), firstValue (*fresh));
            EXPECT_FLOAT_EQ (firstValue (*chained), firstValue (*fresh));
            rig.manager().removePlugin (fresh);
        }
    }
}

// The loaded-processors tree on a real model: rows for chains and their plug-ins follow the
// managers, codes 2 and 3 sort them, plug-ins move between chains, and the tree leaves no
// listener behind.
#include <gtest/gtest.h>

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "app/LoadedProcessorsTree.h"

using namespace velunor::test;

namespace
{
    struct LoadedTestTree final : public LoadedProcessorsTree
    {
        explicit LoadedTestTree (DataModule* model) : LoadedProcessorsTree ("loaded", model->getProcessorManager()) {}

        ProcessorTreeViewItem* createItem (std::shared_ptr<VnProcessorBase>) override   { return new ProcessorTreeViewItem(); }

        static juce::String describe (juce::TreeViewItem& row)
        {
            juce::StringArray parts;
            for (int i = 0; i < row.getNumSubItems(); ++i)
            {
                auto* sub = dynamic_cast<ProcessorTreeViewItem*> (row.getSubItem (i));
                auto text = sub->getProcessor() != nullptr ? sub->getProcessor()->getStoredName() : juce::String ("?");
                if (sub->getNumSubItems() > 0)
                    text << "[" << describe (*sub) << "]";
                parts.add (text);
            }
            return parts.joinIntoString (" ");
        }

        juce::String describe()     { return describe (getRootRow()); }
    };

    struct LoadedTreeFixture : ManagerFixture
    {
        LoadedTreeFixture() : eq (scan (TestPlugins::dpfThreeBandEq())) {}

        ChainManager& chains() const   { return *manager().getChainManager(); }

        std::shared_ptr<ProcessorChain> chain (const juce::String& name) const
        {
            return chains().createChain (name, false, {}, false, nullptr);
        }

        /** A plug-in created for the chain (or standalone) and named; not yet inserted. */
        std::shared_ptr<PluginContainer> plugin (const juce::String& name, ProcessorChain* holder) const
        {
            auto p = manager().createPlugin (eq, 0, holder, false);
            EXPECT_NE (p, nullptr);
            p->setName (name, false);
            return p;
        }

        juce::PluginDescription eq;
    };
}

TEST (LoadedProcessorsTree, FollowsTheModelAndSortsOnCodes2And3)
{
    LoadedTreeFixture f;
    auto early = f.chain ("Early");            // before the tree: no row
    LoadedTestTree tree (f.model.get());

    auto solo = f.plugin ("Solo", nullptr);
    auto a = f.chain ("A");
    auto b = f.chain ("B");
    EXPECT_EQ (tree.describe(), "Solo A B");

    // Appended to its chain's row, which opens, until the chain's code 2 sorts it into place.
    auto a1 = f.plugin ("a1", a.get());
    a->insertPlugin (a1, -1);
    auto a0 = f.plugin ("a0", a.get());
    EXPECT_EQ (tree.describe(), "Solo A[a1 a0] B");
    EXPECT_TRUE (LoadedProcessorsTree::findItemForProcessor (&tree.getRootRow(), a.get())->isOpen());
    a->insertPlugin (a0, 0);
    EXPECT_EQ (tree.describe(), "Solo A[a0 a1] B");

    // A plug-in whose chain has no row gets none.
    auto lost = f.plugin ("lost", early.get());
    early->insertPlugin (lost, -1);
    EXPECT_EQ (LoadedProcessorsTree::findItemForProcessor (&tree.getRootRow(), lost.get()), nullptr);

    // Moving between chains: the row goes under the new chain at the plug-in's index.
    auto b0 = f.plugin ("b0", b.get());
    b->insertPlugin (b0, -1);
    a->movePluginToChain (a1.get(), b.get(), false, 0);
    EXPECT_EQ (tree.describe(), "Solo A[a0] B[a1 b0]");
    a->movePluginToChain (a0.get(), b.get(), false, 2);
    EXPECT_EQ (tree.describe(), "Solo A B[a1 b0 a0]");

    // Code 3: chains in chain order, then the plug-ins outside chains, then rows without a
    // processor (in their own order).
    auto* loose1 = new LoadedProcessorsTree::ProcessorTreeViewItem();
    auto* loose2 = new LoadedProcessorsTree::ProcessorTreeViewItem();
    tree.getRootRow().addSubItem (loose1, 0);
    tree.getRootRow().addSubItem (loose2, 2);
    b->setChainOrder (0);
    a->setChainOrder (1);
    a->notifyStructureChanged (vnProcessorListener::chainRestoredOrMoved);
    EXPECT_EQ (tree.describe(), "B[a1 b0 a0] A Solo ? ?");
    EXPECT_EQ (tree.getRootRow().getSubItem (3), loose1);
    EXPECT_EQ (tree.getRootRow().getSubItem (4), loose2);
    a->setChainOrder (0);
    b->setChainOrder (1);
    b->notifyStructureChanged (vnProcessorListener::chainRestoredOrMoved);
    EXPECT_EQ (tree.describe(), "A B[a1 b0 a0] Solo ? ?");
    tree.getRootRow().removeSubItem (4);
    tree.getRootRow().removeSubItem (3);

    // Removing a chain deletes its row with its plug-in rows.
    f.chains().removeChain (b.get(), false);
    EXPECT_EQ (tree.describe(), "A Solo");

}

TEST (LoadedProcessorsTree, LeavesNoListenerBehindWhenItGoesWhileTheProjectStaysLoaded)
{
    LoadedTreeFixture f;
    const auto managerListeners = f.manager().getNumProcessorListeners();
    const auto chainListeners = f.chains().getNumListeners();

    auto a = f.chain ("A");
    const auto chainRowsBefore = a->getNumProcessorListeners();
    std::shared_ptr<PluginContainer> a0;
    int a0ListenersWithTree = 0;

    {
        LoadedTestTree tree (f.model.get());
        EXPECT_EQ (f.manager().getNumProcessorListeners(), managerListeners + 1);
        EXPECT_EQ (f.chains().getNumListeners(), chainListeners + 1);

        auto b = f.chain ("B");
        a0 = f.plugin ("a0", b.get());
        b->insertPlugin (a0, -1);
        a0ListenersWithTree = a0->getNumProcessorListeners();
        b->movePluginToChain (a0.get(), a.get(), false, 0);   // A has no row: a0's row stays where it was
        EXPECT_EQ (tree.describe(), "B[a0]");
    }

    EXPECT_EQ (f.manager().getNumProcessorListeners(), managerListeners);
    EXPECT_EQ (f.chains().getNumListeners(), chainListeners);
    EXPECT_EQ (a->getNumProcessorListeners(), chainRowsBefore);
    EXPECT_EQ (a0->getNumProcessorListeners(), a0ListenersWithTree - 1);

    // The model goes on working without it.
    auto c = f.chain ("C");
    auto c0 = f.plugin ("c0", c.get());
    c->insertPlugin (c0, -1);
    f.chains().removeChain (c.get(), false);
}

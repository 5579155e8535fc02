/*
 * Shows a snapshot's filter as clickable rows and writes clicks back to it. The constructor builds
 * a fixed set of rows, each tied to a filter key; rows keep no on/off state of their own. Painting
 * and clicking both ask the tree for the filter, which it fetches through the weak snapshot
 * reference each time. Switching snapshots therefore needs only a new reference and a repaint.
 */
#include "ui/panels/GsFilterTree.h"

#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotFilter.h"

namespace
{
    // Depth-first search that tests each row before its children. The parent passed in is not
    // tested itself, so a search from the root can't return the hidden root row.
    GsFilterTreeItem* findGsFilterItem (juce::TreeViewItem& parent, const juce::Identifier& identifier)
    {
        for (int i = 0; i < parent.getNumSubItems(); ++i)
        {
            auto* item = dynamic_cast<GsFilterTreeItem*> (parent.getSubItem (i));

            if (item == nullptr)
                continue;

            if (item->getIdentifier() == identifier)
                return item;

            if (auto* found = findGsFilterItem (*item, identifier))
                return found;
        }

        return nullptr;
    }
}

//==============================================================================
GsFilterTreeItem::GsFilterTreeItem (const juce::String& itemLabel, GsFilterTree& owner, const juce::Identifier& itemIdentifier)
    : label (itemLabel), ownerTree (owner), identifier (itemIdentifier)
{
}

GsFilterTreeItem::~GsFilterTreeItem() = default;

juce::Colour GsFilterTreeItem::getItemColour() const
{
    const auto* filter = ownerTree.getFilter();

    if (filter == nullptr)
        return juce::Colour (0xff99eb3f);

    // "Included" means included in the filter, so an included property is held back and shows
    // pink; green means that a recall applies it.
    if (! isCategory())
        return juce::Colour (filter->isPropertyIncluded (identifier) ? 0xffff097a : 0xff99eb3f);

    // State 1 is the mixed case and shows orange, 2 shows pink, and 0 falls to the default green.
    switch (filter->getCategoryState (identifier))
    {
        case 1:  return juce::Colour (0xffffa500);
        case 2:  return juce::Colour (0xffff097a);
        default: return juce::Colour (0xff99eb3f);
    }
}

void GsFilterTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    if (ownerTree.getFilter() != nullptr)
    {
        const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);
        g.setColour (getItemColour());
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (area, 4.0f, 1.0f);

        g.setFont (juce::Font ((float) height * 0.8f));
        // Category labels start further right to clear the 14 pixel column that holds the +/-
        // sign.
        const auto x = isCategory() ? 17 : 5;
        g.drawFittedText (label, x, 0, width, height, juce::Justification::centredLeft, 1);
    }

    // Outside the filter check above, so a category keeps its sign even when there is no filter to
    // show.
    if (isCategory())
    {
        g.setColour (juce::Colours::black);
        g.drawText (isOpen() ? "-" : "+", 0, 0, 14, height, juce::Justification::centred, false);
    }
}

void GsFilterTreeItem::itemClicked (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    // The left 20 pixels are reserved for opening and closing, on rows without children too; a
    // click there leaves the filter unchanged.
    if (e.x < 20)
    {
        setOpen (! isOpen());
        return;
    }

    if (auto* filter = ownerTree.getFilter())
    {
        // A category switches on only from state 0. From 1 or 2 the call passes false, so a click
        // on an orange category clears it, and a second click then holds back all its kinds.
        if (isCategory())
            filter->setCategoryIncluded (identifier, filter->getCategoryState (identifier) == 0);
        else
            filter->setPropertyIncluded (identifier, ! filter->isPropertyIncluded (identifier));
    }

    repaintItem();
    // One click can change the colour of other rows: a kind affects its category's state, and a
    // category affects its kinds.
    ownerTree.repaint();

    if (auto* parent = getParentItem())
        parent->repaintItem();
}

//==============================================================================
GsFilterTree::GsFilterTree()
    : rootItem ("root", *this, "root")
{
    namespace Keys = GlobalSnapshotFilterKeys;

    struct Row { const char* label; juce::Identifier identifier; std::vector<std::pair<const char*, juce::Identifier>> kinds; bool open; };

    const Row rows[] = {
        { "Bypass & Processing", Keys::bypassProcessing, {}, false },
        { "Plugin Settings", Keys::pluginSettings, {}, false },
        { "Routing", Keys::routingCategory, { { "Audio Routing", Keys::audioPatch }, { "MIDI Routing", Keys::midiPatch } }, false },
        { "Audio Gain", Keys::pluginGain, {}, false },
        { "Audio Mute", Keys::audioMute, {}, false },
        { "Midi Mute", Keys::midiMute, {}, false },
        { "Signal Chains", Keys::signalChainsCategory, { { "Chain Settings", Keys::chainSettings }, { "Chain Name", Keys::chainName },
                                                         { "Plugin Order", Keys::chainOrder } }, true },
        { "MIDI", Keys::midiCategory, { { "Modifiers", Keys::midiModifiers }, { "Key Zones", Keys::midiKeyZone },
                                        { "Filter", Keys::midiFilter } }, true },
        { "Controller Maps", Keys::controllerMap, {}, false },
        { "Workspaces", Keys::workspace, {}, false },
        { "View Sets", Keys::viewSet, {}, false },
        { "Tempo & Sync", Keys::tempoSync, {}, false },
        { "Plugin chunks", Keys::pluginProgramChunk, {}, false }
    };

    for (const auto& row : rows)
    {
        // addSubItem takes ownership of the row, so the raw pointer needs no delete here.
        auto* item = new GsFilterTreeItem (row.label, *this, row.identifier);
        rootItem.addSubItem (item);

        for (const auto& kind : row.kinds)
            item->addSubItem (new GsFilterTreeItem (kind.first, *this, kind.second));

        item->setOpen (row.open);
    }

    setRootItem (&rootItem);
    setRootItemVisible (false);
    // The rows draw their own +/- sign and handle its clicks, so the tree's built-in buttons are
    // turned off.
    setOpenCloseButtonsVisible (false);
    setIndentSize (20);
}

GsFilterTree::~GsFilterTree()
{
    // rootItem is a member and dies before the TreeView base does, so the base must let go of it
    // first or its destructor would reach a dead item.
    setRootItem (nullptr);
    rootItem.clearSubItems();
}

void GsFilterTree::setSnapshot (juce::WeakReference<GlobalSnapshot> newSnapshot)
{
    snapshot = newSnapshot;
    repaint();
}

GlobalSnapshotFilter* GsFilterTree::getFilter() const
{
    if (auto* s = snapshot.get())
        return &s->getFilter();

    return nullptr;
}

GsFilterTreeItem* GsFilterTree::findItem (const juce::Identifier& identifier) const
{
    // The search needs a non-const parent because it hands out rows the caller may change; the
    // search itself alters nothing.
    return findGsFilterItem (const_cast<GsFilterTreeItem&> (rootItem), identifier);
}

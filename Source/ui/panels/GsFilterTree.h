#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GlobalSnapshot;
class GlobalSnapshotFilter;
class GsFilterTree;

/** One row of the functions tree of the global-snapshot filter editor: a single kind of
    setting (its filter key) or a category holding several. Pink when the filter holds it back,
    green when a recall applies it, orange for a category that holds back only some. */
class GsFilterTreeItem final : public juce::TreeViewItem
{
public:
    GsFilterTreeItem (const juce::String& label, GsFilterTree& owner, const juce::Identifier& identifier);
    ~GsFilterTreeItem() override;

    const juce::String& getLabel() const noexcept           { return label; }
    const juce::Identifier& getIdentifier() const noexcept  { return identifier; }
    bool isCategory() const noexcept                         { return getNumSubItems() > 0; }

    /** The colour the row shows for the filter's present state. */
    juce::Colour getItemColour() const;

    bool mightContainSubItems() override    { return getNumSubItems() > 0; }
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;

private:
    juce::String label;
    GsFilterTree& ownerTree;
    juce::Identifier identifier;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GsFilterTreeItem)
};

//==============================================================================
/** The function switches of one snapshot's filter as a tree (categories Routing, Signal
    Chains and MIDI with their kinds). It reaches the filter through a weak reference to the
    snapshot at every use, so a snapshot deleted while the tree shows it leaves the tree as
    with no filter: rows paint nothing and clicks change nothing. Message thread only. */
class GsFilterTree final : public juce::TreeView
{
public:
    GsFilterTree();
    ~GsFilterTree() override;

    /** The snapshot whose filter the rows show and change; an empty reference for none. */
    void setSnapshot (juce::WeakReference<GlobalSnapshot> snapshot);

    /** The filter of the snapshot while it exists, else null. */
    GlobalSnapshotFilter* getFilter() const;

    /** The row with that identifier (a kind or a category), anywhere; null when none. */
    GsFilterTreeItem* findItem (const juce::Identifier& identifier) const;

private:
    GsFilterTreeItem rootItem;
    juce::WeakReference<GlobalSnapshot> snapshot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GsFilterTree)
};

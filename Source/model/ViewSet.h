#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>

/** One stored arrangement of plug-in windows: for each plug-in shown in it, where its window
    stands, the size of its editor and whether the user closed it; plus the set's name, its id and
    the processor selected when the user left it. It holds no windows: the plug-in window manager
    opens those of its current set from the items and records their moves into them.

    Items exist only for processors that may have a window, at most one per plug-in.

    Stored as "storedViewSetName", "storedViewSetId" and a child "storedViewSetItems" with one
    "storedViewSetItem" per item, under a tree of the caller's type ("ViewSet" in the project,
    "storedViewSet" for a single set).

    Message thread only.
*/
class ViewSet final
{
public:
    /** What the sets ask of the project's plug-ins; whoever keeps the sets answers (the plug-in
        window manager), and a question without an answer is answered "no". It outlives the sets
        that point to it. */
    struct Plugins
    {
        /** Whether the processor may have a window, and so an item. */
        std::function<bool (unsigned int processorId)> mayHaveWindow;

        /** Nothing when the project holds no plug-in with that id; else the bounds its container
            keeps for its window (the top-left and the editor's size). */
        std::function<std::optional<juce::Rectangle<int>> (unsigned int processorId)> findPlugin;
    };

    /** A view set with a fresh id; the plug-ins may be null for a set that holds no items. */
    explicit ViewSet (const juce::String& name, const Plugins* plugins = nullptr);
    ~ViewSet();

    //==============================================================================
    /** One plug-in's window in the set: where its header window stands, the size of its
        editor window as last seen and whether the user closed it here. */
    class ViewSetItem final
    {
    public:
        /** Bounds are the window's top-left and the editor's size. */
        explicit ViewSetItem (unsigned int processorId, juce::Rectangle<int> bounds = {});

        unsigned int getProcessorId() const noexcept      { return processorId; }
        bool isHidden() const noexcept                    { return hidden; }
        void setHidden (bool shouldBeHidden) noexcept     { hidden = shouldBeHidden; }
        juce::Point<int> getPosition() const noexcept     { return { x, y }; }
        juce::Point<int> getSize() const noexcept         { return { width, height }; }

        /** False until the item has a position or a size other than 0. */
        bool hasBounds() const noexcept                   { return x != 0 || y != 0 || width != 0 || height != 0; }

        void setPosition (juce::Point<int> topLeft) noexcept;

        /** The window's top-left and its editor's size. */
        void setBounds (juce::Point<int> topLeft, juce::Point<int> editorSize) noexcept;

        /** A stored position inside the displays' area (left and top edges inside, right and
            bottom outside) stays; any other becomes (100, 100). An empty area keeps every
            position. */
        static juce::Point<int> keepOnDisplays (juce::Point<int> position, juce::Rectangle<int> displayArea);

        void saveToValueTree (juce::ValueTree& tree) const;

        /** Absent properties keep their values; a position outside every display's user area
            becomes (100, 100). */
        void restoreFromValueTree (const juce::ValueTree& tree);

    private:
        unsigned int processorId = 0;
        int x = 0, y = 0, width = 0, height = 0;
        bool hidden = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSetItem)
    };

    //==============================================================================
    int getId() const noexcept                          { return viewSetId; }
    void setId (int newId) noexcept                     { viewSetId = newId; }
    const juce::String& getName() const noexcept        { return name; }
    void setName (const juce::String& newName)          { name = newName; }

    unsigned int getSelectedProcessorId() const noexcept         { return selectedProcessorId; }
    void setSelectedProcessorId (unsigned int processorId) noexcept { selectedProcessorId = processorId; }

    int getNumItems() const noexcept                    { return items.size(); }
    ViewSetItem* getItem (int index) const noexcept     { return items[index]; }

    /** The item of that processor (the last when several match), or null. */
    ViewSetItem* findItem (unsigned int processorId) const;

    /** The item, created when none exists and the processor may have a window (it then takes
        the bounds the plug-in's container keeps); null otherwise. */
    ViewSetItem* getOrCreateItem (unsigned int processorId);

    /** Forgets a removed plug-in: its item goes, a stored selection of it becomes 0. */
    void removeProcessor (unsigned int processorId);

    /** The position and size of the plug-in's item when it has a position other than (0, 0). */
    bool findStoredBounds (unsigned int processorId, juce::Point<int>& position, juce::Point<int>& size) const;

    /** Empties the tree, then writes the name, the id and the items. */
    void saveToValueTree (juce::ValueTree& tree) const;

    /** Takes the name, the id when asked, and the items of existing plug-ins. Stored entries
        update the existing items by processor id, so a set never holds two items of one
        plug-in. */
    void restoreFromValueTree (const juce::ValueTree& tree, bool readId);

    /** Every stored view-set item in the tree or anywhere below it (a project's "WindowManager"
        block, one stored set, a workspace or a list of them) names the plug-in that newIdOf
        gives for the id it holds; entries whose id does not change, and items outside a
        "storedViewSetItems" block, are left as they are. A project load uses it for plug-ins
        whose stored id was taken (see ProcessorManager::findRestoredProcessorId). */
    static void remapStoredProcessorIds (juce::ValueTree tree, const std::function<int (int processorId)>& newIdOf);

private:
    bool isExistingPlugin (unsigned int processorId) const;

    int viewSetId = 0;
    juce::String name;
    unsigned int selectedProcessorId = 0;
    juce::OwnedArray<ViewSetItem> items;
    const Plugins* plugins = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ViewSet)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSet)
};

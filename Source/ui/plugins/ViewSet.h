#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PluginHeaderWindow;
class PluginWindowManager;
class VnProcessorBase;

/** One stored arrangement of plug-in windows: for each plug-in shown in it, where its window
    stands, the size of its editor and whether the user closed it; plus the set's name, its id and
    the processor selected when the user left it. Only the current set of the PluginWindowManager
    has open windows.

    Items exist only for existing plug-in containers, at most one per plug-in.

    Stored as "storedViewSetName", "storedViewSetId" and a child "storedViewSetItems" with one
    "storedViewSetItem" per item, under a tree of the caller's type ("ViewSet" in the project,
    "storedViewSet" for a single set).

    Message thread only.
*/
class ViewSet final
{
public:
    /** A view set with a fresh id; the owner gives access to the model. The owner may be null
        for a set that holds no items. */
    explicit ViewSet (const juce::String& name, PluginWindowManager* owner = nullptr);
    ~ViewSet();

    //==============================================================================
    /** One plug-in's window in the set: where its header window stands, the size of its
        editor window as last seen, whether the user closed it here, and the window pair while
        it is open (owned). It records every move and resize of its window except its own. */
    class ViewSetItem final : private juce::ComponentListener
    {
    public:
        /** Takes its bounds from those the plug-in container keeps for its window (all 0 when
            the container does not exist). */
        ViewSetItem (unsigned int processorId, PluginWindowManager* owner);
        ~ViewSetItem() override;

        unsigned int getProcessorId() const noexcept      { return processorId; }
        bool isWindowOpen() const noexcept                { return window != nullptr; }

        /** The open window, or null. */
        PluginHeaderWindow* getWindow() const noexcept    { return window.get(); }
        bool isHidden() const noexcept                    { return hidden; }
        juce::Point<int> getPosition() const noexcept     { return { x, y }; }
        juce::Point<int> getSize() const noexcept         { return { width, height }; }

        /** hidden = ! visible, then opens or closes the window. */
        void setVisible (bool visible);

        /** Opens the window unless the item is hidden (a hidden item closes it), and places it
            at the item's position (never resizing it). A window that never had bounds takes those
            stored for the plug-in in another set, else the centred position. */
        void showWindow();

        /** Deletes the window (and with it the plug-in's editor); bounds and hidden flag stay. */
        void closeWindow();

        /** Makes the window pair when there is none and the plug-in exists (DPI-unaware for a
            plug-in that is not HiDPI aware); false when none could be made. */
        bool createWindow();

        /** Opens the window at the centred position. */
        void centreWindow();

        /** Takes over the other item's open window (the other item is left without one); the
            window stays where it is until showWindow places it. */
        void takeOverWindow (ViewSetItem& other);

        /** Records a move of the window (the window's top-left and its editor's size). */
        void windowMovedOrResized (juce::Point<int> topLeft, juce::Point<int> editorSize);

        /** Centred on the main window: horizontally by the header window's width, vertically
            by the editor window's height (100 x 100 without a window). */
        juce::Point<int> getCentredPosition() const;

        /** A stored position inside the displays' area (left and top edges inside, right and
            bottom outside) stays; any other becomes (100, 100). An empty area keeps every
            position. */
        static juce::Point<int> keepOnDisplays (juce::Point<int> position, juce::Rectangle<int> displayArea);

        void saveToValueTree (juce::ValueTree& tree) const;

        /** Absent properties keep their values; a position outside every display's user area
            becomes (100, 100). */
        void restoreFromValueTree (const juce::ValueTree& tree);

    private:
        bool findStoredBounds();
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void recordWindow();

        unsigned int processorId = 0;
        int x = 0, y = 0, width = 0, height = 0;
        bool hidden = false;
        bool trackingSuspended = false;
        PluginWindowManager* owner = nullptr;
        std::unique_ptr<PluginHeaderWindow> window;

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

    /** The item, created when none exists and the processor may have a window (see
        PluginWindowManager::canHaveWindow); null otherwise. */
    ViewSetItem* getOrCreateItem (unsigned int processorId);

    bool isWindowOpen (unsigned int processorId) const;

    /** The plug-in's open window in this set, or null. */
    PluginHeaderWindow* getWindow (unsigned int processorId) const;

    void showWindow (unsigned int processorId);
    void setWindowVisible (unsigned int processorId, bool visible);
    void centreWindow (unsigned int processorId);
    void showAllWindows();
    void closeAllWindows();

    /** Every open window is no longer kept above the main window and goes behind it. */
    void sendAllToBack();

    /** Every open window is kept above the main window again and comes to the front without
        taking the focus. */
    void bringAllToFront();

    /** Forgets a removed plug-in: its item and window go, a stored selection of it becomes 0. */
    void removeProcessor (const VnProcessorBase* processor);

    /** Takes over the open windows of the previous set for the plug-ins both sets hold. */
    void takeOverWindows (ViewSet& previous);

    /** The position and size of the plug-in's item when it has a position other than (0, 0). */
    bool findStoredBounds (unsigned int processorId, juce::Point<int>& position, juce::Point<int>& size) const;

    /** Empties the tree, then writes the name, the id and the items. */
    void saveToValueTree (juce::ValueTree& tree) const;

    /** Takes the name, the id when asked, and the items of existing plug-ins; shows all windows
        when asked. Stored entries update the existing items by processor id, so a set never holds
        two items of one plug-in. */
    void restoreFromValueTree (const juce::ValueTree& tree, bool showAfter, bool readId);

    /** Every stored view-set item in the tree or anywhere below it (a project's "WindowManager"
        block, one stored set, a workspace or a list of them) names the plug-in that newIdOf
        gives for the id it holds; entries whose id does not change are left as they are. A
        project load uses it for plug-ins whose stored id was taken (see
        ProcessorManager::findRestoredProcessorId). */
    static void remapStoredProcessorIds (juce::ValueTree tree, const std::function<int (int processorId)>& newIdOf);

private:
    bool isExistingPlugin (unsigned int processorId) const;

    int viewSetId = 0;
    juce::String name;
    unsigned int selectedProcessorId = 0;
    juce::OwnedArray<ViewSetItem> items;
    PluginWindowManager* owner = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ViewSet)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSet)
};

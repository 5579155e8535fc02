#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "model/ProcessorAddRemoveListener.h"
#include "model/ViewSet.h"
#include "model/ViewSetBroadcaster.h"
#include "model/ViewSetList.h"
#include "services/ScopedListener.h"
#include "ui/plugins/PluginThumbnailGenerator.h"
#include "ui/plugins/ProcessorSelectionSet.h"

#include <map>
#include <memory>
#include <optional>

class DataModule;
class PluginContainer;
class PluginHeaderWindow;
class PluginNavigator;
class PluginWindowCommands;
class ProcessorManager;

/** The plug-in windows, the view sets and the processor selection of the whole user interface.

    The view sets are a ViewSetList it owns (the list, the current set and their stored form,
    data only); the manager keeps the open windows, all of the current set: it opens, closes and
    places them from the current set's items, records each move and resize of a window into its
    item, and keeps the windows of the plug-ins the next set also holds when another set becomes
    current (closing the rest). Window operations act on the current set. Its commands are a PluginWindowCommands it owns, with the manager as
    their command target. It broadcasts a change message when a window opens or closes and
    whenever a view set is added, removed, renamed, moved or recalled, and the action messages
    "ViewSetAdded", "ViewSetRemoved", "ViewSetRename", "ViewSetsClear" and "ViewSetRecalled"
    after the change message of the same operation.

    The owner adds the first view set (addViewSet (false), recallViewSet (0), id 1); a window
    operation before that makes that first set itself.

    Message thread only.
*/
class PluginWindowManager final : public ViewSetBroadcaster,
                                  public juce::ChangeBroadcaster,
                                  public ProcessorAddRemoveListener,
                                  public juce::ApplicationCommandTarget,
                                  private juce::ComponentListener,
                                  private juce::Timer
{
public:
    /** Registers the processor manager (when there is one) as a listener of the selection, and
        itself as a listener of the processor manager until detachFromModel or its destructor.
        The settings store ("OpenPluginWindowWhenAddingPlugin", "CreatePluginImages", the
        pictures' settings) outlives the manager. */
    PluginWindowManager (DataModule* dataModule, juce::PropertySet& settings);
    ~PluginWindowManager() override;

    /** Leaves the processor manager (the user interface leaves the model): stops hearing of
        processors added and removed and no longer tells it of the selection. */
    void detachFromModel();

    /** The ids of the manager's 27 commands (PluginWindowCommands): windows, view sets (recall n
        is firstRecallCommand + n - 1, n = 1 to 10), the active snapshot of the selected plug-in,
        the selection's steps through chains and plug-ins, and the processing flags of the
        selected processor. */
    enum CommandIds
    {
        toggleSelectedWindowCommand = 0x100600,
        firstRecallCommand          = 0x100651,
        toggleWindowsCommand        = 0x100660,
        sendAllToBackCommand        = 0x100661,
        bringAllToFrontCommand      = 0x100662,
        updateActiveSnapshotCommand = 0x100800,
        renameActiveSnapshotCommand = 0x100801,
        createSnapshotCommand       = 0x100802,
        selectNextChainCommand      = 0x100803,
        selectPreviousChainCommand  = 0x100804,
        selectNextPluginCommand     = 0x100805,
        selectPreviousPluginCommand = 0x100806,
        toggleProcessingCommand     = 0x100807,
        toggleBypassCommand         = 0x100808,
        toggleAudioMuteCommand      = 0x100809,
        toggleMidiMuteCommand       = 0x10080a,
        toggleIsolateCommand        = 0x10080b,
        addViewSetCommand           = 0x1001650
    };

    DataModule* getDataModule() const noexcept   { return dataModule; }

    //==============================================================================
    ProcessorSelectionSet& getSelectionSet() noexcept   { return selection; }

    /** The first selected id, 0 when nothing is selected. */
    unsigned int getSelectedProcessorId() const noexcept   { return selection.getFirstSelectedId(); }

    /** Selects only that processor; 0 deselects all. */
    void selectProcessor (unsigned int processorId);

    //==============================================================================
    bool isWindowOpen (int processorId) const;

    /** Opens the processor's window in the current view set, selecting it when asked. */
    void showWindow (int processorId, bool select);
    void hideWindow (int processorId);

    /** Opens or closes the processor's window; nothing for 0. */
    void toggleWindow (int processorId);
    void toggleSelectedWindow()   { toggleWindow ((int) getSelectedProcessorId()); }

    void showAllWindows();
    void hideAllWindows();

    /** Deletes every open window (and with them the plug-ins' editors), telling nobody; the
        sets' items stay as they are, and the next recall or "show all" opens them again. */
    void closeAllWindows();

    /** Shows all windows after hideAllWindows, else hides all. */
    void toggleAllWindows();
    bool areWindowsHidden() const noexcept   { return windowsHidden; }

    /** Opens the processor's window centred on the main window. */
    void centreWindow (int processorId);

    /** The processor's open window (of the current view set), or null. */
    PluginHeaderWindow* getWindow (int processorId) const;

    /** Puts the current set's windows behind the main window, which comes to the front with the
        keyboard focus. */
    void sendAllToBack();

    /** Brings the current set's windows to the front without taking the focus (on X11 this is
        a request to the window manager, which may activate them). */
    void bringAllToFront();

    /** The window the plug-in windows float above (the main content's top-level window), or null. */
    juce::Component* getMainWindow() const;

    /** Whether a window may be opened for the id: a plug-in of the processor manager, or a
        plug-in container the manager does not hold; never 0, a chain or another router node. */
    bool canHaveWindow (unsigned int processorId) const;

    /** The first stored bounds of the processor's window in any view set, in list order. */
    bool findStoredBounds (unsigned int processorId, juce::Point<int>& position, juce::Point<int>& size) const;

    /** The centre of the main content component on the screen. */
    juce::Point<int> getMainWindowCentre() const;

    /** The processor's menu at the target: a chain's settings dialog, a plug-in's context menu;
        nothing for an id that is no processor. */
    void showProcessorMenu (int processorId, juce::Component* target);

    /** The plug-in's stored picture (PluginPictureStore::readCached), or an invalid image when
        there is no such file. */
    static juce::Image loadThumbnailImage (const juce::PluginDescription& description);

    /** Asks for a new picture of the processor's open editor window as its plug-in's image
        (forced: also when the plug-in has one). Nothing when its window is not open. */
    void updateThumbnail (int processorId);

    /** The requests the thumbnail generator accepted in this run. */
    int getNumThumbnailRequests() const noexcept   { return thumbnails->getNumAcceptedRequests(); }
    PluginThumbnailGenerator& getThumbnailGenerator() noexcept   { return *thumbnails; }

    //==============================================================================
    /** The view sets; change them through the manager's calls below, which move the windows
        and tell the listeners. */
    const ViewSetList& getViewSetList() const noexcept  { return viewSets; }

    int getNumViewSets() const noexcept                 { return viewSets.size(); }

    /** Null out of range. */
    ViewSet* getViewSet (int index) const noexcept      { return viewSets.getSet (index); }

    ViewSet* getCurrentViewSet() const noexcept         { return viewSets.getCurrent(); }
    int getCurrentViewSetId() const noexcept            { return getCurrentViewSet() != nullptr ? getCurrentViewSet()->getId() : -1; }
    int getCurrentViewSetIndex() const noexcept override   { return viewSets.indexOf (getCurrentViewSet()); }

    /** Appends a view set named "View Set " and the new count, recalls it when asked. Its id is
        random and none of the other sets'. */
    ViewSet* addViewSet (bool recall);

    /** Appends a view set with that name without recalling it. */
    ViewSet* addViewSet (const juce::String& name);
    ViewSet* addViewSet (const char* name)   { return addViewSet (juce::String (name)); }

    /** A copy of the set's windows named as it with " Copy", recalled. */
    ViewSet* duplicateViewSet (ViewSet* source);

    /** Makes the set at the index current: -1 counts as 0 and the count as the last index; any
        other index outside the list, and the current set, do nothing. */
    void recallViewSet (int index);

    /** Recalls the view set with that id; nothing when none has it. */
    void recallViewSetById (int viewSetId);

    /** Brings back a view set stored with a workspace ("storedViewSet", see ViewSet): the set
        with that id is recalled and takes the stored name, id and windows, showing them; when no
        set has that id, a new set built from the stored state is appended and recalled, so the
        other sets keep their windows and ids. A tree without a stored set changes nothing.
        Returns the recalled set, or null. */
    ViewSet* recallStoredViewSet (int viewSetId, const juce::ValueTree& stored);

    /** Removes the set, recalling its neighbour first when it is current; the last set stays. */
    void removeViewSet (ViewSet* set);
    void renameViewSet (ViewSet* set, const juce::String& newName);

    /** An index outside the list means the last place. */
    void moveViewSet (ViewSet* set, int newIndex);

    /** Closes every window and deletes every set, then adds and recalls one empty set. */
    void clearViewSets (bool notify);

    /** Writes one "ViewSet" child per view set and the navigator's openness into a
        "WindowManager" tree. */
    void saveToValueTree (juce::ValueTree& tree) const;

    /** Reads a "WindowManager" tree into the sets by index, adding sets as needed and removing
        those beyond the stored ones (the first set is recalled when the current one goes); a
        tree without sets keeps the sets as they are, a tree of another type is ignored. No
        window opens here. While a project loads, an item of a plug-in whose stored id was taken
        follows it to its new id. */
    void restoreFromValueTree (const juce::ValueTree& tree);

    //==============================================================================
    /** The navigator panel whose tree openness goes with the stored state; null when none. A
        navigator set here gets the openness state read last. */
    void setPluginNavigator (PluginNavigator* navigator);
    PluginNavigator* getPluginNavigator() const noexcept   { return pluginNavigator; }

    /** Writes the navigator's openness state as XML text into "navigatorOpenness" of the tree;
        without a navigator, the text read last. */
    void saveNavigatorOpenness (juce::ValueTree& tree) const;

    /** Reads "navigatorOpenness" of the tree and hands it to the navigator, which applies it
        500 ms later. */
    void restoreNavigatorOpenness (const juce::ValueTree& tree);

    /** The openness state read last, parsed as plain XML (StoredFileReader); nullptr when there
        is none or it is not plain XML within bounds (then logged when reportRefusal is set). */
    std::unique_ptr<juce::XmlElement> readNavigatorOpenness (bool reportRefusal) const;

    /** "ViewSetsStructure" with one "ViewSet" child ("name", "id", "index") per view set. */
    juce::ValueTree getViewSetsStructure() const   { return viewSets.getStructure(); }

    //==============================================================================
    void processorAdded (std::shared_ptr<VnProcessorBase>) override {}
    void processorRemoved (VnProcessorBase* processor) override;

    /** Opens the new plug-in's window 500 ms later (unless "OpenPluginWindowWhenAddingPlugin"
        is off), and only once no component is modal: a window opened above a modal dialog
        would cover it. A later creation within that time takes the place of this one. */
    void newProcessorCreated (unsigned int processorId) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override   { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override;
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

    /** The commands this target hands on. */
    PluginWindowCommands& getCommands() noexcept   { return *commands; }

private:
    void timerCallback() override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void requestThumbnail (int processorId, bool force);

    /** The answers the view sets get about the project's plug-ins. */
    ViewSet::Plugins describePlugins() const;
    std::shared_ptr<PluginContainer> findPlugin (unsigned int processorId) const;

    /** Opens the item's window unless the item is hidden (a hidden item closes it), and places
        it at the item's position (never resizing it). A window that never had bounds takes those
        stored for the plug-in in another set, else the centred position. */
    void showItemWindow (ViewSet::ViewSetItem& item);

    /** hidden = ! visible, then opens or closes the window. */
    void setItemVisible (ViewSet::ViewSetItem& item, bool visible);

    /** Makes the window pair when there is none and the plug-in exists (DPI-unaware for a
        plug-in that is not HiDPI aware); null when none could be made. */
    PluginHeaderWindow* createWindow (unsigned int processorId);

    /** Deletes the window (and with it the plug-in's editor); the item stays as it is. */
    void closeWindow (unsigned int processorId);
    void showAllWindowsOf (ViewSet& set);

    /** Centred on the main window: horizontally by the header window's width, vertically by
        the editor window's height (100 x 100 without a window). */
    juce::Point<int> getCentredPosition (const PluginHeaderWindow* window) const;

    DataModule* dataModule = nullptr;
    juce::PropertySet& settings;
    ViewSetList viewSets { describePlugins() };

    /** The open windows of the current set, by processor id. */
    std::map<unsigned int, std::unique_ptr<PluginHeaderWindow>> openWindows;

    /** Set while the manager places a window itself: only the user's moves are recorded. */
    bool placingWindow = false;

    std::unique_ptr<PluginWindowCommands> commands;
    ProcessorSelectionSet selection;
    bool windowsHidden = false;
    unsigned int pendingProcessorId = 0;
    std::unique_ptr<PluginThumbnailGenerator> thumbnails;
    PluginNavigator* pluginNavigator = nullptr;
    juce::String navigatorOpenness;
    std::optional<ScopedListener<ProcessorManager, ProcessorAddRemoveListener, juce::WeakReference<ProcessorManager>>> processorEvents;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginWindowManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindowManager)
};

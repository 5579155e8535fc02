#pragma once

#include "app/widgets/FolderItem.h"
#include "app/widgets/FolderTree.h"
#include "app/widgets/FolderTreeItem.h"
#include "app/widgets/IconButton.h"
#include "model/ProcessorAddRemoveListener.h"
#include "services/ScopedListener.h"
#include "model/vnProcessorListener.h"

#include <memory>
#include <optional>

class DataModule;
class PluginContainer;
class PluginWindowManager;
class ProcessorChain;
class ProcessorManager;
class VnProcessorBase;

/** The tree of the "Navigator" panel: chains at the top level with their plug-ins below them in
    chain order, stand-alone plug-ins at the top level, and folders the user makes. The tree
    follows the program's processor selection, and a click on a row selects its processor.
    Folders live only in the tree; the plug-in window manager stores the openness state with
    the project. Message thread only. */
class PluginNavigatorList final : public FolderTree,
                                  private juce::ChangeListener,
                                  private juce::Timer
{
public:
    //==============================================================================
    /** A folder of the navigator: it makes sub-folders of its own kind and moves a dropped chain
        in the chain view instead of in the tree. */
    class PluginNavigatorFolder final : public FolderItem
    {
    public:
        explicit PluginNavigatorFolder (const juce::String& folderName) : FolderItem (folderName) {}

        FolderItem* createSubItem (const juce::String& folderName) override;
        bool moveDroppedItemElsewhere (juce::TreeViewItem* item, int insertIndex) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNavigatorFolder)
    };

    //==============================================================================
    /** The row of one chain or plug-in. It holds its processor by weak reference: a row whose
        processor is gone stays (until the navigator removes it) and shows nothing. */
    class PluginNavigatorItem final : public FolderTreeItem,
                                      private vnProcessorListener
    {
    public:
        /** The component on a row: the view button, the five state indicators and, while the
            pointer is over the row, the buttons that switch those states. */
        class NavigatorItemContent final : public juce::Component,
                                           private juce::Button::Listener,
                                           private vnProcessorListener,
                                           private juce::ChangeListener,
                                           private ProcessorAddRemoveListener
        {
        public:
            NavigatorItemContent (VnProcessorBase& processor, PluginWindowManager& windows);
            ~NavigatorItemContent() override;

            IconButton& getPowerButton() noexcept      { return powerButton; }
            IconButton& getBypassButton() noexcept     { return bypassButton; }
            IconButton& getAudioMuteButton() noexcept  { return audioMuteButton; }
            IconButton& getMidiMuteButton() noexcept   { return midiMuteButton; }
            IconButton& getViewButton() noexcept       { return viewButton; }
            IconButton& getIsolateButton() noexcept    { return isolateButton; }
            bool isHovering() const noexcept           { return hovering; }

            /** Copies the processor's five state flags and shows them on the buttons. */
            void updateButtonStates();

            void resized() override;
            void paint (juce::Graphics&) override;
            bool hitTest (int x, int y) override;
            void mouseEnter (const juce::MouseEvent&) override;
            void mouseExit (const juce::MouseEvent&) override;
            void visibilityChanged() override;

        private:
            void buttonClicked (juce::Button*) override;
            void processorChanged (VnProcessorBase*) override {}
            void processorStateChanged (VnProcessorBase*) override   { updateButtonStates(); }
            void changeListenerCallback (juce::ChangeBroadcaster*) override   { updateViewButton(); }
            void processorAdded (std::shared_ptr<VnProcessorBase>) override {}
            void processorRemoved (VnProcessorBase*) override;
            void updateViewButton();
            void detach();
            void setStateButtonsVisible (bool visible);

            PluginContainer* getPlugin() const;

            using ProcessorEvents = ScopedListener<VnProcessorBase, vnProcessorListener, juce::WeakReference<VnProcessorBase>>;
            using ProcessorListEvents = ScopedListener<ProcessorManager, ProcessorAddRemoveListener, juce::WeakReference<ProcessorManager>>;
            using WindowEvents = ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>;

            juce::WeakReference<VnProcessorBase> processor;
            bool isChain = false;
            PluginWindowManager& windowManager;
            IconButton powerButton, bypassButton, audioMuteButton, midiMuteButton, viewButton, isolateButton;
            bool hovering = false;
            bool enabled = false, bypassed = false, audioMuted = false, midiMuted = false, isolated = false;
            std::unique_ptr<juce::Drawable> powerImage, bypassImage, audioMuteImage, midiMuteImage, isolateImage;
            DataModule* dataModule = nullptr;
            std::optional<ProcessorEvents> processorEvents;
            std::optional<WindowEvents> windowEvents;
            std::optional<ProcessorListEvents> processorListEvents;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NavigatorItemContent)
        };

        PluginNavigatorItem (VnProcessorBase& processor, PluginWindowManager& windows);
        ~PluginNavigatorItem() override;

        int getProcessorId() const noexcept                     { return processorId; }
        bool isChainItem() const noexcept                       { return chainItem; }

        /** The shown processor; null once it is gone. */
        VnProcessorBase* getProcessor() const noexcept          { return processor.get(); }

        /** The shown chain; null for a plug-in's row or once the chain is gone. */
        ProcessorChain* getChain() const;

        /** The shown plug-in; null for a chain's row or once the plug-in is gone. */
        PluginContainer* getPlugin() const;

        /** Orders the rows below a chain by the plug-ins' places in the chain; rows that show no
            processor come first. */
        void sortByPluginOrder();

        bool mightContainSubItems() override   { return isChainItem(); }
        juce::String getUniqueName() const override   { return juce::String (processorId); }
        int getItemHeight() const override     { return 32; }
        std::unique_ptr<juce::Component> createItemComponent() override;
        void paintItem (juce::Graphics&, int width, int height) override;
        void itemClicked (const juce::MouseEvent&) override;
        void itemDoubleClicked (const juce::MouseEvent&) override;
        juce::var getDragSourceDescription() override;
        void renameItem() override;

    private:
        void processorChanged (VnProcessorBase*) override   { repaintItem(); }
        void processorStructureChanged (VnProcessorBase*, int changeCode) override;

        juce::WeakReference<VnProcessorBase> processor;
        bool chainItem = false;
        std::unique_ptr<juce::Drawable> closedImage, openImage;
        int processorId = 0;
        PluginWindowManager& windowManager;
        ScopedListener<VnProcessorBase, vnProcessorListener, juce::WeakReference<VnProcessorBase>> processorEvents;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNavigatorItem)
    };

    //==============================================================================
    PluginNavigatorList (PluginWindowManager& windows, DataModule* dataModule);
    ~PluginNavigatorList() override;

    PluginNavigatorFolder& getRootFolder() noexcept   { return *rootFolder; }

    /** Adds the row of a chain or plug-in: a plug-in of a chain below the chain's row (opened)
        when there is one, anything else at the top level. */
    void addProcessorItem (std::shared_ptr<VnProcessorBase> processor);

    /** Removes and deletes the row of that processor; nothing when it has none. */
    void removeProcessorItem (int processorId);

    /** The first row of the processor below the item (depth first, through folders and chains). */
    static PluginNavigatorItem* findProcessorItem (juce::TreeViewItem* below, int processorId);
    PluginNavigatorItem* findProcessorItem (int processorId)   { return findProcessorItem (rootFolder.get(), processorId); }

    /** Renames the first selected row: a folder, or the processor it shows. */
    void renameSelected();

    /** Orders the top level: chains by their place in the chain view, then plug-ins, then
        folders, each group keeping its order. */
    void sortByChainOrder();

    /** Makes the row's processor the only selected processor of the program. */
    void selectProcessor (PluginNavigatorItem* item);

    /** The openness state with the scroll position; null when the tree has no root. */
    std::unique_ptr<juce::XmlElement> saveOpennessState() const;

    /** Applies the state 500 ms later (null is ignored; a newer state replaces a pending one). */
    void restoreOpennessStateLater (std::unique_ptr<juce::XmlElement> state);
    bool hasPendingOpennessState() const noexcept   { return pendingOpenness != nullptr; }

    void newFolder (const juce::String& name) override;
    void deleteFolder (FolderItem* folder, bool askForConfirmation) override;

private:
    struct BackgroundClicks final : public juce::MouseListener
    {
        explicit BackgroundClicks (PluginNavigatorList& l) : list (l) {}
        void mouseDown (const juce::MouseEvent&) override;
        PluginNavigatorList& list;
    };

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void showBackgroundMenu();
    void deleteFolderContent (FolderItem& folder);

    PluginWindowManager& windowManager;
    DataModule* dataModule = nullptr;
    std::unique_ptr<PluginNavigatorFolder> rootFolder;
    std::unique_ptr<juce::XmlElement> pendingOpenness;
    BackgroundClicks backgroundClicks { *this };
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> selectionEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNavigatorList)
};

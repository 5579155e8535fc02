#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "services/ScopedListener.h"
#include "model/vnProcessorListener.h"

#include <optional>

class DataModule;
class PluginContainer;
class PluginWindowManager;
class VnProcessorBase;

/** The base of the side panels that show the processor selected in the user interface ("Audio",
    "MIDI", "Plugin Presets", "Plugin Snapshots"). It holds no component of its own: each panel
    is also a juce::Component.

    It follows the selection set of the PluginWindowManager: on every change message of the set
    it leaves the processor it follows (stops listening to it, detachFromProcessor), looks the
    first selected id up in the model (a plug-in or a chain), listens to it as its
    vnProcessorListener, calls attachToProcessor and lets updateForSelection choose between
    showProcessor and showNoProcessor. The same id selected again goes through every step too.

    The processor is held by weak reference: a panel never keeps a removed processor alive. The
    window manager tells the selection set synchronously when a plug-in goes, so the panel
    leaves it before it is destroyed; should it go without that, `processor` and `plugin` read
    null and the panel still detaches once on the next selection change.

    A panel follows the selection as it is when it is made: its constructor ends with
    followCurrentSelection. The destructor leaves the selection set and the processor but calls
    no virtual operation: what a panel joined in attachToProcessor is left by its own members
    (ScopedListener) when it goes.

    Message thread only.
*/
class PluginEditorBase : public juce::ChangeListener,
                         public vnProcessorListener
{
public:
    PluginEditorBase (PluginWindowManager* windowManager, DataModule* dataModule);
    ~PluginEditorBase() override;

    /** Switches the panel to the processor with that id (0 or an id of no processor: none):
        leaves the old one (listener removed, detachFromProcessor), replaces `plugin` and
        `processor`, processorAssigned, joins the new one (listener added, attachToProcessor) and
        calls updateForSelection. */
    void setSelectedProcessor (unsigned int processorId);

    /** The followed processor (plug-in or chain); null when none is followed or it has gone. */
    VnProcessorBase* getShownProcessor() const noexcept;

    /** The followed plug-in; null for a chain, a built-in node or no selection. */
    PluginContainer* getShownPlugin() const noexcept;

    /** Reacts to the selection set alone; a panel that registers with other broadcasters
        overrides this and passes the selection set's messages on. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Does nothing. */
    void processorChanged (VnProcessorBase*) override {}

    /** Code 0 (the hosted instance was replaced) shows the processor again; 1 to 3 do nothing. */
    void processorStructureChanged (VnProcessorBase*, int changeCode) override;

protected:
    /** Shows `processor` (set and alive when called from updateForSelection). */
    virtual void showProcessor() = 0;

    /** Shows the empty state. */
    virtual void showNoProcessor() = 0;

    /** Joins the broadcasters of the new `processor` (called only when there is one). */
    virtual void attachToProcessor() = 0;

    /** Leaves the broadcasters of the old `processor`; called once for every attachToProcessor,
        also when that processor has gone meanwhile (`processor` then reads null). */
    virtual void detachFromProcessor() = 0;

    /** showNoProcessor when no plug-in is followed and the panel shows plug-ins only; otherwise
        showProcessor when a processor is followed, else showNoProcessor. */
    virtual void updateForSelection();

    /** Right after `plugin` and `processor` were replaced, before attaching. */
    virtual void processorAssigned() {}

    /** Follows the selection as it is now; the subclass constructor ends with it. */
    void followCurrentSelection();

    /** The selection set's own broadcaster (to tell its messages from others'), or null. */
    juce::ChangeBroadcaster* getSelectionBroadcaster() const noexcept;

    PluginWindowManager* windowManager = nullptr;
    DataModule* dataModule = nullptr;
    juce::WeakReference<PluginContainer> plugin;
    juce::WeakReference<VnProcessorBase> processor;

    /** False: the panel shows plug-ins only (a chain gives the empty state). */
    bool showsAnyProcessor = false;

private:
    using ProcessorEvents = ScopedListener<VnProcessorBase, vnProcessorListener, juce::WeakReference<VnProcessorBase>>;
    using ChangeEvents = ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>;

    bool attached = false;

    // Last, so that they go first:
    std::optional<ProcessorEvents> processorEvents;
    std::optional<ChangeEvents> selectionEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorBase)
};

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "services/AppContext.h"

#include <functional>
#include <memory>

class AudioCore;
class AudioCueEngine;
class ControllerManager;
class CueListManager;
class GlobalOscController;
class GlobalSnapshotList;
class LibraryController;
class MainContent;
class MidiHandler;
class PluginTypeManager;
class PluginWindowManager;
class ProcessorChain;
class ProcessorManager;
class ProjectManager;
class RedundancyModule;
class UiComponent;
class VnProcessorBase;
class WorkspaceHost;

/** The root of the whole model.

    The main window creates exactly one and holds it by reference count; every manager,
    processor, editor and panel gets the raw pointer. It creates the managers of every subsystem
    in a fixed order, wires the project manager to what it must hear, opens and starts the audio
    device, and later receives the main content (MainContent, a component that the views
    implement) so that model code can reach the plug-in windows and the selection. It also owns
    the listen fan-out, the project reset and the pass-throughs to the user interface, which do
    nothing while no main content is attached.

    Every call runs on the message thread.
*/
class DataModule final : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DataModule>;

    /** Builds the model with what it needs of the program around it (kept as a copy); the audio
        device is open (when there is one) and running on return. */
    explicit DataModule (const AppContext& context);

    /** Switches remote control off, saves the device settings, closes the device and deletes
        the managers in reverse order of declaration. The attached component is not deleted. */
    ~DataModule() override;

    //==============================================================================
    /** Called once by the main content component's constructor: creates the global snapshot
        list (replacing any earlier one) and completes the wiring. The main content is a
        juce::Component; once it is deleted the model sees none. */
    void attachUi (MainContent* mainContent);

    /** Empties the model for a new or closed project. Audio stays stopped. */
    void clearProject();

    //==============================================================================
    /** The settings store, command manager, meter clock, undo manager and model interface the
        model uses; any of them may be null. The main window sets the model interface here once
        it exists. */
    AppContext& getContext() noexcept                              { return context; }
    const AppContext& getContext() const noexcept                  { return context; }

    /** The settings store of the context; null without one. */
    juce::PropertiesFile* getSettings() const noexcept             { return context.settings; }

    //==============================================================================
    PluginTypeManager* getPluginTypeManager() const noexcept       { return pluginTypeManager.get(); }
    AudioCore* getAudioCore() const noexcept                       { return audioCore.get(); }
    juce::AudioDeviceManager* getAudioDeviceManager() const noexcept;
    MidiHandler* getMidiHandler() const noexcept;
    AudioCueEngine* getAudioCueEngine() const noexcept;
    GlobalSnapshotList* getGlobalSnapshotList() const noexcept     { return globalSnapshotList.get(); }
    ProjectManager* getProjectManager() const noexcept             { return projectManager.get(); }
    CueListManager* getCueListManager() const noexcept             { return cueListManager.get(); }
    ControllerManager* getControllerManager() const noexcept       { return controllerManager.get(); }
    ProcessorManager* getProcessorManager() const noexcept         { return processorManager.get(); }
    GlobalOscController* getGlobalOscController() const noexcept   { return globalOscController.get(); }
    LibraryController* getLibraryController() const noexcept       { return libraryController.get(); }
    RedundancyModule* getRedundancyModule() const noexcept         { return redundancyModule.get(); }

    /** What the model asks of the main content; null while none is attached. */
    MainContent* getMainContent() const noexcept;

    /** The main content and its plug-in window manager themselves, for the views; null while
        none is attached. They are compiled into the views library (app/DataModuleViews.cpp):
        the model's own code asks getMainContent. */
    UiComponent* getUiComponent() const noexcept;
    PluginWindowManager* getPluginWindowManager() const noexcept;

    /** The main content as global snapshots reach the window layout; null while none is attached. */
    WorkspaceHost* getWorkspaceHost() const noexcept;

    //==============================================================================
    /** True when a processor, a chain or a router node has the id. */
    bool isProcessorIdUsed (int processorId) const;

    /** Listen on or off for the processor. In solo-in-place mode it marks the chains (the given
        one soloed, every other one muted by solo); otherwise at most the given processor listens. */
    void setListenProcessor (VnProcessorBase* processor, bool on);

    /** The listen state the views show for the processor; false for null. */
    bool isListenActive (const VnProcessorBase* processor) const;

    //==============================================================================
    // Pass-throughs to the user interface: nothing, false, null or an invalid tree without one.
    void refreshChainViews (ProcessorChain* chain, int newIndex);
    void selectProcessor (VnProcessorBase* processor);
    void deselectProcessor (VnProcessorBase* processor);
    bool isPluginWindowOpen (int processorId) const;
    void setPluginWindowVisible (int processorId, bool show);
    void recallViewSet (int index);
    juce::ValueTree getViewSetsState() const;

    /** Fills a processor's MIDI input menu: "Not Connected" (-1), then, when asked, every
        enabled MIDI input device under its node id, ticked when it feeds the processor's MIDI pin. */
    void fillMidiInputMenu (juce::PopupMenu& menu, int processorId, bool listDevices) const;

private:
    bool isSoloInPlaceMode() const;

    AppContext context;

    // Declaration order is destruction order, reversed.
    std::unique_ptr<PluginTypeManager> pluginTypeManager;
    std::unique_ptr<AudioCore> audioCore;
    std::unique_ptr<GlobalSnapshotList> globalSnapshotList;
    std::unique_ptr<ProjectManager> projectManager;
    std::unique_ptr<CueListManager> cueListManager;
    std::unique_ptr<ControllerManager> controllerManager;
    std::unique_ptr<ProcessorManager> processorManager;
    std::unique_ptr<GlobalOscController> globalOscController;
    std::unique_ptr<LibraryController> libraryController;
    std::unique_ptr<RedundancyModule> redundancyModule;
    MainContent* mainContent = nullptr;
    juce::Component::SafePointer<juce::Component> mainContentComponent;   // null once it is deleted

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DataModule)
};

//==============================================================================
/** The id rule of plug-ins, snapshots and view sets: randomPart + milliseconds + 100000 in
    wrapping 32-bit arithmetic; a sum that is negative as a signed number is read as unsigned and
    halved, so the result is never negative. */
int makeProcessorId (int randomPart, juce::uint32 milliseconds) noexcept;

/** A fresh processor id from the system random generator (below 100000) and the approximate
    millisecond counter. 0, which the wrap of the counter can give, means "no id" and is drawn
    again. */
int newProcessorId();

/** As above, and also drawn again while a processor, chain or router node of the model has it.
    A null model checks nothing more. */
int newProcessorId (const DataModule* model);

/** The same with the random part and the millisecond counter drawn from the given functions. */
int newProcessorId (const DataModule* model,
                    const std::function<int()>& drawRandomPart,
                    const std::function<juce::uint32()>& readMilliseconds);

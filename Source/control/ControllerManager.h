#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

class ControllerMap;
class ControllerTransformOptions;
class DataModule;
class VnControl;
class VnControllable;
class VnController;

/** Owner of the controller model: every controller and every controller map, and which map is
    active. One instance, created first by the model root; every controllable holds it weakly.

    It creates controllers (by type name, from the project and from controller files), writes and
    reads the project's "HardwareControllers" block, finds controllables and controls by id for
    the maps, builds the catalogue of assignable targets for the mapping views, and runs the two
    mechanisms that follow the user's hand:
    - quick assign: while it is on, the control moved last and the parameter touched last are
      bound in the active map; it switches itself off on the fifth 1-second tick after it was
      switched on or after its last assignment;
    - Touch'n Turn: the program-command parameter 0x201401 stands for the parameter touched last.
    Quick assign and Touch'n Turn hold their controls and controllables weakly.

    It broadcasts a change after changes of its controller list, its map list, the active map and
    the quick-assign state. Message thread only.
*/
class ControllerManager final : public juce::ChangeBroadcaster,
                                private juce::Timer
{
public:
    /** Creates the controller of a "ControllerType"; null for a type it does not know. */
    using ControllerFactory = std::function<std::unique_ptr<VnController> (const juce::String& typeName, ControllerManager&)>;

    /** Quick assign's timer period and the tick on which it switches itself off. */
    static constexpr int quickAssignTickMs = 1000;
    static constexpr int quickAssignTimeoutTicks = 5;

    /** The parameter of the program-command controllable that stands for the one touched last. */
    static constexpr int touchAndTurnParameterId = 0x201401;

    /** Starts with one active map named "Default Controller Map" and no controllers. The model
        root may be null: then no controllables are found. */
    explicit ControllerManager (DataModule* dataModule);

    /** Deletes every map, last first, then every controller, last first. */
    ~ControllerManager() override;

    DataModule* getDataModule() const noexcept   { return dataModule; }

    //==============================================================================
    // Maps

    /** Deletes every controller and every map, then creates the map "Default Controller Map" and
        makes it active. */
    void resetToDefaultMap();

    /** Appends a map named "Controller Map " and the new number of maps; not active. Broadcasts. */
    ControllerMap* addNewMap();

    /** Deletes the map (never the last one) and broadcasts; when it was the active map, the
        first map becomes active. An index out of range changes nothing. */
    void removeMap (int index);

    /** Appends a copy with a fresh id, the same assignments and select modes and the name
        followed by " Copy"; the copy is not active. Broadcasts. */
    ControllerMap* duplicateMap (int index);

    /** Asks for a new name ("Rename Controller Map"); on OK renames and broadcasts. */
    void renameMap (int index);

    /** Deactivates the active map, activates this one, broadcasts and lets every controller show
        its control texts again. Null, or a map this manager does not own, changes nothing. */
    void setActiveMap (ControllerMap* map);
    void setActiveMapById (juce::uint32 mapId);

    /** The first map with the id; for an id no map has: the active map when the id is 0, else
        null. */
    ControllerMap* getMapById (juce::uint32 mapId) const;

    ControllerMap* getMap (int index) const noexcept;
    int indexOfMap (const ControllerMap* map) const noexcept;
    int getNumMaps() const noexcept;

    ControllerMap* getActiveMap() const noexcept;
    juce::uint32 getActiveMapId() const noexcept;

    /** The active map's name, or "No Map Selected". */
    juce::String getActiveMapName() const;

    //==============================================================================
    // Controllers

    VnController* getController (int index) const noexcept;
    int getNumControllers() const noexcept;

    /** Appends a controller made by a front end's dialog and broadcasts. */
    VnController* addController (std::unique_ptr<VnController> controller);

    /** Appends a new companion surface (it names itself) and broadcasts. */
    VnController* addCompanionController();

    /** Appends a new Mackie Control surface named "Mackie MCU" and broadcasts. */
    VnController* addMackieController();

    /** Launches the "New Midi Controller" dialog and returns at once. Its OK appends a MIDI
        controller with the name, input device and output device entered, and broadcasts. */
    void showNewMidiControllerDialog();

    /** Launches the "New OSC Controller" dialog and returns at once. Its OK appends an OSC
        controller into which the dialog writes its values, and broadcasts. */
    void showNewOscControllerDialog();

    /** Asks for a controller file ("Load Controller From File", "*.ctrl2") and loads it. */
    void loadControllerFromFile();

    /** Loads a controller file as a new controller with a fresh id, and broadcasts. A file that
        cannot be read, is not a controller file or holds a kind of controller this program does
        not know is reported to the user and changes nothing; returns false then. */
    bool loadControllerFromFile (const juce::File& file);

    /** Creates the controller named by the tree's "ControllerType", appends it and lets it read
        the tree (with keepCurrentId it keeps its fresh id and its presets point at it). Null and
        nothing else for a type that names no kind. No broadcast. */
    VnController* createControllerFromTree (const juce::ValueTree& tree, bool keepCurrentId);

    /** Every map deletes the assignments of the controller's controls, then the controller is
        deleted and the manager broadcasts. A controller not in the list is left alone. */
    void removeController (VnController* controller);

    /** Every map deletes the control's assignments (the control is being removed). */
    void controlRemoved (VnControl* control);

    /** The factory that creates controllers by type name (front ends register their kinds
        there); the default knows the program's built-in kinds. */
    void setControllerFactory (ControllerFactory factory);

    //==============================================================================
    // Lookups

    /** The program-command controllable, then the chains (with their plug-ins), then the
        plug-ins outside chains; null when nothing has the id. */
    VnControllable* findControllable (const juce::String& controllableId) const;

    /** The first control with the id among the controllers with that id (every controller when
        the controller id is 0), in list order; null when none. */
    VnControl* findControl (int controlId, int controllerId) const;

    /** The catalogue of assignable targets: "ControlParameterList" with "ProgramActionsTree" (the
        program commands) and "PluginTree" (the chains with their plug-ins, then the plug-ins
        outside chains), each with their parameter groups. Built anew on every call. */
    juce::ValueTree createControllableTree() const;

    //==============================================================================
    // Controllable life (from VnControllable)

    /** From a controllable's destructor: when another controllable still answers to the id, the
        maps' assignments of that id are bound to it; otherwise every map deletes them. */
    void controllableRemoved (const juce::String& controllableId);

    /** The active map resends the values of the controllable's assignments and every controller
        shows its control texts again. Nothing without an active map. */
    void controllableChanged (const juce::String& controllableId);

    //==============================================================================
    // Quick assign and Touch'n Turn

    bool isQuickAssignActive() const noexcept   { return quickAssignOn; }
    void toggleQuickAssign();

    /** Stores the state, forgets pending and last assigned controls and targets, starts or stops
        the timeout timer and broadcasts. */
    void setQuickAssign (bool shouldBeOn);

    /** A control received a value: while quick assign is on it becomes the pending control. */
    void controlMoved (VnControl* control);

    /** A controllable reported a parameter change while quick assign is on: it becomes the
        pending target. */
    void quickAssignParameterTouched (VnControllable* controllable, int parameterId);

    /** A controllable reported a parameter change (or a gesture start): it becomes the target of
        Touch'n Turn, and the control assigned to Touch'n Turn in the active map shows its value
        and name. */
    void parameterTouched (VnControllable* controllable, int parameterId, float value);

    /** One tick of quick assign's timeout: the manager's timer calls it every quickAssignTickMs
        while quick assign is on; on the quickAssignTimeoutTicks-th tick since quick assign was
        switched on or since its last assignment, quick assign switches itself off. */
    void quickAssignTick();

    /** The period of the timeout timer: quickAssignTickMs while quick assign is on, else 0. */
    int getQuickAssignTimerInterval() const noexcept   { return getTimerInterval(); }

    /** Touch'n Turn: the touched parameter's value and name (0 and empty when nothing was touched
        or it is gone), and setting it through a transform. */
    float getTouchedParameterValue() const;
    juce::String getTouchedParameterName() const;
    void setTouchedParameterValue (float value, ControllerTransformOptions* transform);

    /** The touched controllable while it exists, its id, parameter and the value reported. */
    VnControllable* getTouchedControllable() const;
    juce::String getTouchedControllableId() const;
    int getTouchedParameterId() const noexcept;
    float getTouchedValue() const noexcept;

    //==============================================================================
    // Project

    /** Fills the project's "HardwareControllers" block: "HardwareControllers" (one
        "HardwareController" per controller), "HardwareCtrlMaps" (one "HardwareCtrlMap" per map)
        and "ActiveMap" when a map is active. */
    void saveState (juce::ValueTree& block) const;

    /** Replaces controllers and maps with the block's and broadcasts; an invalid block leaves
        none. A stored active map id that matches no map leaves no map active.

        A block holds at most maxControllersPerProject controllers, maxControlsPerProject
        controls, maxMapsPerProject maps and maxAssignmentsPerProject assignments; the entries
        after those are left out and named in getLastLoadCuts. An assignment to a chain whose
        stored id was taken by another processor follows the chain to its new id; assignments
        whose control or target is not in the project are left out and counted there too. */
    void loadState (const juce::ValueTree& block);

    /** Limits of a stored block. A show uses a handful of controllers with at most a few
        hundred controls each, and maps of a few hundred assignments; these leave room for ten
        times that while keeping a damaged or hostile block from making hundreds of thousands
        of objects (each assignment looks up its control and target, so the load time grows with
        the square of the counts). */
    static constexpr int maxControllersPerProject = 256;
    static constexpr int maxControlsPerProject = 8192;
    static constexpr int maxMapsPerProject = 1024;
    static constexpr int maxAssignmentsPerProject = 8192;

    /** What the last loadState left out, one line per kind; empty when nothing was. */
    const juce::StringArray& getLastLoadCuts() const noexcept   { return lastLoadCuts; }

    /** The id an assignment entry of a project that is being loaded names its target by: the
        stored id, or, for a plug-in or chain whose stored id was taken on load, its new id
        (ProcessorManager::findRestoredProcessorId). */
    juce::String findLoadedControllableId (const juce::String& storedId) const;

private:
    void timerCallback() override;
    void tryToQuickAssign();
    void deleteAllMaps();
    void deleteAllControllers();

    int quickAssignTicks = 0;
    juce::OwnedArray<VnController> controllers;
    juce::OwnedArray<ControllerMap> maps;
    juce::WeakReference<ControllerMap> activeMap;
    DataModule* const dataModule;
    ControllerFactory factory;

    bool quickAssignOn = false;
    juce::WeakReference<VnControllable> pendingControllable;
    juce::WeakReference<VnControllable> lastAssignedControllable;
    juce::WeakReference<VnControllable> touchedControllable;
    int touchedParameterId = -1;
    int pendingParameterId = 0;
    int lastAssignedParameterId = 0;
    juce::WeakReference<VnControl> lastAssignedControl;
    juce::WeakReference<VnControl> pendingControl;

    juce::String touchedControllableId;
    float touchedValue = 0.0f;
    juce::StringArray lastLoadCuts;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ControllerManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerManager)
};

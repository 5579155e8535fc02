#pragma once

#include "model/DataModule.h"

class CueListListener;
class Project;

/** The narrow in-process interface over the model that the parts outside the model use
    (remote control, session sync, application bar and panels).

    It holds a counted reference to the model root for its whole life. Each operation is a thin
    forward to one manager of the model root; a target that does not exist (no such list, cue,
    chain or view set) makes an action do nothing and a query return its empty value.

    Message thread only.
*/
class ApiController
{
public:
    explicit ApiController (DataModule::Ptr dataModule);
    virtual ~ApiController();

    DataModule* getDataModule() const noexcept   { return dataModule.get(); }

    /** The open project. */
    Project& getCurrentProject() const;

    /** The project file's name without extension, or "No Project". */
    juce::String getProjectName() const;

    //==============================================================================
    // Cues

    /** In the list whose list number equals the list text, the cue whose number equals the cue
        text fires without advancing; when no cue has it the list performs GO. Nothing when no
        list has the number. */
    void recallCue (const juce::String& listNumber, const juce::String& cueNumber);

    /** On the selected list: an empty text performs GO, another fires the cue with that number
        without advancing; nothing when none has it. */
    void recallCue (const juce::String& cueNumber);

    /** The label (its number, or its name when the number is empty) of the selected list's next
        cue; empty when there is none. */
    juce::String getNextCueName() const;

    /** The label of the cue fired last; empty when there is none. */
    juce::String getActiveCueName() const;

    /** Null and a listener already present are ignored. */
    void addCueListListener (CueListListener* listener);
    void removeCueListListener (CueListListener* listener);

    //==============================================================================
    // View sets and chains

    /** The view set at that index (from 0, clamped to the list) becomes current. */
    void recallViewSet (int index);

    /** "ViewSetsStructure" with one "ViewSet" child ("name", "id", "index") per view set, in
        order; an empty "ViewSetsStructure" while there is no user interface. */
    juce::ValueTree getViewSetsStructure() const;

    /** Selects, in the user interface, the chain with that chain order; nothing when none. */
    void selectChain (int chainOrder);

    /** Selects the first chain with exactly that name; nothing when none. */
    void selectChainByName (const juce::String& name);

    //==============================================================================
    // Tempo, transport and load

    /** Values that are not finite and above 0 leave the tempo unchanged; the tempo-and-transport
        change is broadcast either way. */
    void setTempo (double bpm);
    double getTempo() const;

    /** The broadcaster that announces every tempo and transport change. */
    void addTransportListener (juce::ChangeListener* listener);
    void removeTransportListener (juce::ChangeListener* listener);

    /** The processing load of the audio callback, as a fraction (0 to 1). */
    virtual double getProcessingLoad() const;

private:
    DataModule::Ptr dataModule;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApiController)
};

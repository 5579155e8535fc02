#pragma once

#include <juce_events/juce_events.h>

#include "cues/GlobalSnapshotListener.h"
#include "model/ProcessorAddRemoveListener.h"
#include "project/Project.h"

class DataModule;

/** Owns the open project and follows the model's changes for it.

    This is its first form: it holds the project and is the listener that the model root
    registers with the audio core, the router, the processor and chain managers, the cue lists
    and the global snapshots. New, open, save and close arrive with the project work.

    Message thread only.
*/
class ProjectManager final : public juce::ChangeListener,
                             public ProcessorAddRemoveListener,
                             public GlobalSnapshotListener
{
public:
    explicit ProjectManager (DataModule* dataModule);
    ~ProjectManager() override;

    Project& getProject() noexcept   { return project; }

    //==============================================================================
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    void processorAdded (std::shared_ptr<VnProcessorBase>) override {}

    void snapshotRemoved (GlobalSnapshot*) override {}
    void snapshotChanged() override {}
    void snapshotsCleared() override {}
    void snapshotRecalled (GlobalSnapshot*, int) override {}

private:
    Project project;
    DataModule* dataModule = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectManager)
};

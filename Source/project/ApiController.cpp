#include "project/ApiController.h"

#include "cues/GlobalSnapshotList.h"
#include "project/Project.h"
#include "project/ProjectManager.h"

ApiController::ApiController (DataModule::Ptr root)
    : dataModule (std::move (root))
{
    jassert (dataModule != nullptr);
}

ApiController::~ApiController() = default;

Project& ApiController::getCurrentProject() const
{
    return dataModule->getProjectManager()->getProject();
}

juce::String ApiController::getProjectName() const
{
    return getCurrentProject().getName();
}

//==============================================================================
GlobalSnapshotList* ApiController::getGlobalSnapshotList() const noexcept
{
    return dataModule->getGlobalSnapshotList();
}

void ApiController::recallGlobalSnapshot (int index)
{
    if (auto* list = getGlobalSnapshotList())
        list->recallSnapshotAt (index);
}

void ApiController::recallGlobalSnapshotWithId (int snapshotId)
{
    if (auto* list = getGlobalSnapshotList())
        list->recallSnapshotById (snapshotId);
}

void ApiController::recallGlobalSnapshotByName (const juce::String& name)
{
    if (auto* list = getGlobalSnapshotList())
        list->recallSnapshotByName (name);
}

void ApiController::newGlobalSnapshot (const juce::String& name)
{
    if (auto* list = getGlobalSnapshotList())
        list->createSnapshot (name.isEmpty() ? "Snapshot " + juce::String (list->getNumSnapshots() + 1) : name);
}

void ApiController::updateGlobalSnapshot (const juce::String& name)
{
    if (auto* list = getGlobalSnapshotList())
        if (auto* snapshot = list->getSnapshotByName (name))
            list->updateSnapshot (snapshot);
}

void ApiController::updateActiveGlobalSnapshot()
{
    if (auto* list = getGlobalSnapshotList())
        list->updateActiveSnapshot();
}

int ApiController::getNumGlobalSnapshots() const
{
    auto* list = getGlobalSnapshotList();
    return list != nullptr ? list->getNumSnapshots() : 0;
}

GlobalSnapshot* ApiController::getSnapshot (int index) const
{
    auto* list = getGlobalSnapshotList();
    return list != nullptr ? list->getSnapshot (index) : nullptr;
}

void ApiController::addGlobalSnapshotListener (GlobalSnapshotListener* listener)
{
    if (auto* list = getGlobalSnapshotList())
        list->addListener (listener);
}

void ApiController::removeGlobalSnapshotListener (GlobalSnapshotListener* listener)
{
    if (auto* list = getGlobalSnapshotList())
        list->removeListener (listener);
}

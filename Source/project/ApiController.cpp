#include "project/ApiController.h"

#include "cues/Cue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/GraphProcessor.h"
#include "engine/ProcessingTimeTracker.h"
#include "engine/ProcessorChain.h"
#include "model/ProcessorManager.h"
#include "project/Project.h"
#include "project/ProjectManager.h"

namespace
{
    juce::String cueLabelOf (const Cue* cue)
    {
        if (cue == nullptr)
            return {};

        return cue->getCueNumber().isNotEmpty() ? cue->getCueNumber() : cue->getName();
    }
}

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
void ApiController::recallCue (const juce::String& listNumber, const juce::String& cueNumber)
{
    if (auto* cues = dataModule->getCueListManager())
        cues->fireCue (listNumber, cueNumber);
}

void ApiController::recallCue (const juce::String& cueNumber)
{
    if (auto* cues = dataModule->getCueListManager())
        cues->fireCueInSelectedList (cueNumber);
}

juce::String ApiController::getNextCueName() const
{
    if (auto* cues = dataModule->getCueListManager())
        if (auto* list = cues->getSelectedCueList())
            return cueLabelOf (list->getNextCue());

    return {};
}

juce::String ApiController::getActiveCueName() const
{
    if (auto* cues = dataModule->getCueListManager())
        return cueLabelOf (cues->getCurrentCue());

    return {};
}

void ApiController::addCueListListener (CueListListener* listener)
{
    if (auto* cues = dataModule->getCueListManager())
        cues->addListener (listener);
}

void ApiController::removeCueListListener (CueListListener* listener)
{
    if (auto* cues = dataModule->getCueListManager())
        cues->removeListener (listener);
}

//==============================================================================
void ApiController::recallViewSet (int index)
{
    dataModule->recallViewSet (index);
}

juce::ValueTree ApiController::getViewSetsStructure() const
{
    auto structure = dataModule->getViewSetsState();
    return structure.isValid() ? structure : juce::ValueTree ("ViewSetsStructure");
}

void ApiController::selectChain (int chainOrder)
{
    if (auto* processors = dataModule->getProcessorManager())
        if (auto chain = processors->getChainManager()->getChainAtOrder (chainOrder))
            dataModule->selectProcessor (chain.get());
}

void ApiController::selectChainByName (const juce::String& name)
{
    if (auto* processors = dataModule->getProcessorManager())
        if (auto chain = processors->getChainManager()->getChainByName (name))
            dataModule->selectProcessor (chain.get());
}

//==============================================================================
void ApiController::setTempo (double bpm)
{
    dataModule->getAudioCore()->getGraphProcessor().setTempo (bpm);
}

double ApiController::getTempo() const
{
    return dataModule->getAudioCore()->getGraphProcessor().getTempo();
}

void ApiController::addTransportListener (juce::ChangeListener* listener)
{
    if (listener != nullptr)
        dataModule->getAudioCore()->getGraphProcessor().addChangeListener (listener);
}

void ApiController::removeTransportListener (juce::ChangeListener* listener)
{
    dataModule->getAudioCore()->getGraphProcessor().removeChangeListener (listener);
}

double ApiController::getProcessingLoad() const
{
    if (auto* tracker = dataModule->getAudioCore()->getProcessingTimeTracker())
        return tracker->getCpuUsage();

    return 0.0;
}

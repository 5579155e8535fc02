#include "project/Project.h"

#include "app/ApplicationGlobals.h"
#include "app/SettingsKeys.h"
#include "app/UiComponent.h"
#include "control/MidiHandler.h"
#include "cues/CueListManager.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "ui/plugins/PluginWindowManager.h"

namespace
{

    void markProjectLoading (bool loading)
    {
        if (appProperties == nullptr)
            return;

        if (loading)
            appProperties->setValue (SettingsKeys::projectLoading.toString(), true);
        else
            clearSetting (*appProperties, SettingsKeys::projectLoading);

        appProperties->saveIfNeeded();
    }
}

Project::Project (DataModule* root)
    : dataModule (root)
{
}

Project::~Project() = default;

bool Project::initEmptyProject()
{
    loadState = emptying;
    auto* content = dataModule != nullptr ? dataModule->getUiComponent() : nullptr;

    if (content != nullptr)
        content->setEnabled (false);

    if (dataModule != nullptr)
    {
        if (auto* windows = dataModule->getPluginWindowManager())
            windows->selectProcessor (0);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        if (content != nullptr)
            content->clearForNewProject();

        dataModule->clearProject();
        dataModule->getAudioCore()->loadDefaultAudioLabels();

        if (auto* midi = dataModule->getMidiHandler())
            midi->initDefaultSetup();

        dataModule->getAudioCore()->resetTempoAndSync();

        if (auto* cues = dataModule->getCueListManager())
            cues->startTimer();
    }

    changed = false;

    if (content != nullptr)
        content->setEnabled (true);

    file = juce::File();
    fixGainBug = false;
    loadState = idle;
    return true;
}

void Project::loadProject (const juce::ValueTree& root, bool)
{
    loadState = loading;

    const auto path = root.getProperty (Project::filePathKey).toString();
    file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    markProjectLoading (true);

    description = root.getProperty ("description").toString();

    changed = false;

    if (dataModule != nullptr)
        dataModule->getAudioCore()->startAudio();

    loadState = idle;
    markProjectLoading (false);
}

juce::String Project::getName() const
{
    return file.existsAsFile() ? file.getFileNameWithoutExtension() : juce::String ("No Project");
}

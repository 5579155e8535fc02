#include "project/ProjectManager.h"

#include "app/ApplicationGlobals.h"
#include "app/ModalPrompts.h"
#include "app/SettingsKeys.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "storage/RegularFileReader.h"
#include "project/ProjectFileReader.h"
#include "storage/TreeDataReader.h"

bool isSilentProjectLoad()
{
    return appProperties != nullptr && appProperties->getBoolValue (SettingsKeys::silentProjectLoad, false);
}

ProjectManager::ProjectManager (DataModule* root)
    : project (root),
      dataModule (root)
{
}

ProjectManager::~ProjectManager() = default;

//==============================================================================
bool ProjectManager::closeProject (bool askToSave)
{
    const bool askFirst = askToSave && project.hasChanged()
                          && (appProperties == nullptr || appProperties->getBoolValue (SettingsKeys::showSaveDialogOnClose, true));

    if (askFirst)
    {
        const auto answer = ModalPrompts::showYesNoCancel ("Save Project?", "Do you want to save the changes to the current project?");

        if (answer == 0)
            return false;

        if (answer == 1 && ! saveProject())
            return false;
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    project.initEmptyProject();
    return true;
}

void ProjectManager::newProject()
{
    closeProject (true);

    if (dataModule != nullptr)
        dataModule->getAudioCore()->startAudio();

    sendChangeMessage();
}

void ProjectManager::openProjectFile (const juce::File& file, bool askToSave)
{
    const bool silent = isSilentProjectLoad();
    juce::MemoryBlock data;
    const auto read = RegularFileReader::read (file, TreeDataReader::Limits().maxBytes, data);

    if (! read.wasOk())
    {
        if (! silent)
            ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Can't load project",
                                            "The project " + file.getFileNameWithoutExtension()
                                                + " can not be loaded. The file could not be accessed (" + read.message + ")");
        return;
    }

    juce::String error;
    auto tree = ProjectFileReader::read (data.getData(), data.getSize(), error);

    if (! tree.isValid())
    {
        if (! silent)
            ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Can't load project",
                                            "The file " + file.getFileNameWithoutExtension()
                                                + " can not be loaded. Not a valid project file"
                                                + (error.isNotEmpty() ? " (" + error + ")" : juce::String()));
        return;
    }

    tree.setProperty (Project::filePathKey, file.getFullPathName(), nullptr);

    if (closeProject (askToSave))
    {
        project.setFile (file);
        project.loadProject (tree, silent);
        sendChangeMessage();
    }
}

bool ProjectManager::saveProject()
{
    // No project file is written here: report that nothing was saved, so that a close that
    // waits for the save keeps the project open.
    return false;
}

juce::File ProjectManager::getRecentProjectFile (int) const
{
    // No recent list is kept here.
    return {};
}

/*
 * Moves the open project between disk and model: opening, closing, saving, templates, backups and
 * the recent list are handled here, while Project writes and restores the model's content. Opening
 * reads and checks the file first, then closes the old project, then loads, so a refused file
 * leaves the old project open. Saves, templates and backups meet in saveProjectToFile, told apart
 * by three flags. Changes of processors, routing and snapshots arrive as listener calls and are
 * passed on to the data listeners; a routing change also sets the project's changed flag.
 */
#include "project/ProjectManager.h"

#include "services/AppDataFiles.h"
#include "services/MeterClock.h"
#include "services/ModalPrompts.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "control/MidiHandler.h"
#include "cues/GlobalSnapshot.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/MainContent.h"
#include "model/ProcessorManager.h"
#include "model/VnProcessorBase.h"
#include "project/ProjectFileReader.h"
#include "storage/RegularFileReader.h"
#include "storage/StoredFileReader.h"
#include "storage/StoredFileWriter.h"
#include "storage/TreeDataReader.h"

namespace RecentProjectsTree
{
    // These names are the format of the recent-projects file: loadRecentProjects looks for them
    // again, so a renamed one would make an existing list come up empty.
    const juce::Identifier type ("RecentProjectsTree");
    const juce::Identifier projectFile ("ProjectFile");
    const juce::Identifier file ("file");
    constexpr int maxEntries = 10;
}

namespace
{
    // Written into each root by saveProjectToFile and read by openFile, which keeps files that
    // carry it as true out of the recent list.
    const juce::Identifier isTemplateKey ("isTemplate");

    /** A name the user typed, as a file name of its own: no separators, no "." or "..". Empty
        when nothing usable is left. */
    juce::String toLegalName (const juce::String& typed)
    {
        // The second trim takes away spaces that the removal of illegal characters uncovers: "Show
        // /" becomes "Show " and then "Show".
        const auto legal = juce::File::createLegalFileName (typed.trim()).trim();

        if (legal.isEmpty() || legal.containsOnly ("."))
            return {};

        return legal;
    }

    /** Reads a project file into a project tree; an invalid tree and the reason otherwise. */
    juce::ValueTree readProjectFile (const juce::File& file, bool& couldNotAccess, juce::String& error)
    {
        juce::MemoryBlock data;
        // The same byte limit that the tree reader below uses by default, so both stages agree on
        // what is too large.
        const auto read = RegularFileReader::read (file, TreeDataReader::Limits().maxBytes, data);
        // Keeps a file that could not be read apart from one whose content was refused; openFile
        // words its message by this.
        couldNotAccess = ! read.wasOk();

        if (couldNotAccess)
        {
            error = read.message;
            return {};
        }

        return ProjectFileReader::read (data.getData(), data.getSize(), error);
    }
}

bool isSilentProjectLoad (const juce::PropertySet* settings)
{
    return settings != nullptr && settings->getBoolValue (SettingsKeys::silentProjectLoad, false);
}

juce::File getTemplatesFolder()
{
    return getAppDataFile ("Templates/");
}

bool loadProjectTree (const juce::File& file, juce::ValueTree& tree)
{
    juce::String error;
    const auto root = StoredFileReader::readTreeRoot (file, error);

    if (! ProjectFileReader::isProjectTree (root))
        return false;

    // Copies the root's properties and none of its children, so the result describes a project but
    // can not be loaded as one. Properties the caller's tree already has stay unless the file
    // holds the same key, and a file that is no project leaves the tree untouched.
    for (int i = 0; i < root.getNumProperties(); ++i)
    {
        const auto name = root.getPropertyName (i);

        // A stored path may name another place than the file just read, so it is not handed on.
        if (name != ProjectFileReader::filePathKey)
            tree.setProperty (name, root[name], nullptr);
    }

    return true;
}

//==============================================================================
ProjectManager::ProjectManager (DataModule* root)
    : project (root),
      recentProjects (RecentProjectsTree::type),
      dataModule (root)
{
    loadRecentProjects();
    // closeProject and the load-state callback use autoSave without a null check, so it has to
    // exist before the first project is closed or loaded.
    autoSave = std::make_unique<AutoSave> (*this);
    // Both callbacks capture this; they live in the project, which is a member of this manager.
    project.setStatusCallback ([this] (const juce::String& text) { showStatusMessage (text); });
    project.setLoadStateCallback ([this] (bool finished) { projectLoadStateChanged (finished); });

    if (dataModule != nullptr)
    {
        // Each registration here has its counterpart in the destructor; a new one needs both.
        if (auto* processors = dataModule->getProcessorManager())
        {
            processors->addProcessorListener (this);
            processors->getChainManager()->addListener (this);
        }

        if (auto* core = dataModule->getAudioCore())
            core->getRouter().addGraphStructureListener (this);
    }
}

ProjectManager::~ProjectManager()
{
    // The subsystems hold this object by raw pointer, so they must still exist when the manager
    // goes, and a registration left behind would be called on a dead object.
    if (dataModule != nullptr)
    {
        if (auto* processors = dataModule->getProcessorManager())
        {
            processors->removeProcessorListener (this);
            processors->getChainManager()->removeListener (this);
        }

        if (auto* core = dataModule->getAudioCore())
            core->getRouter().removeGraphStructureListener (this);
    }
}

//==============================================================================
bool ProjectManager::closeProject (bool askToSave)
{
    // Auto-save stays paused when the close succeeds: newProject or the load-state callback
    // resumes it. The early return below is the one exit that resumes it here.
    autoSave->setPaused (true);

    // hasChanged writes the whole state into memory, so askToSave is tested before it. Without a
    // settings store the question is asked, as it is when the setting has no value.
    const bool askFirst = askToSave && project.hasChanged()
                          && (getSettings() == nullptr || getSettings()->getBoolValue (SettingsKeys::showSaveDialogOnClose, true));

    if (askFirst)
    {
        const auto answer = ModalPrompts::showYesNoCancel ({}, "Save Project?", "Do you want to save the changes to the current project?");

        // Cancel, or a Yes whose save wrote nothing: the project stays open as it was.
        if (answer == 0 || (answer == 1 && ! saveProject()))
        {
            autoSave->setPaused (false);
            return false;
        }

        // Answer 2 is No. The edits are given up, so the newer backups go with them; otherwise
        // openFile would offer one the next time this file is opened.
        if (answer == 2)
            AutoSave::discardNewerBackups (project.getFile());
    }

    showStatusMessage ("Loading project");
    // Runs the message loop for about 100 ms so that the status text can be painted before the
    // emptying occupies the message thread. Other waiting messages are handled in that time too.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    project.initEmptyProject();
    // Has to come after the emptying, which changes the routing, and before the listeners hear of
    // the new project.
    settleRoutingOfNewProject();
    callFileListeners ([] (ProjectFileListener& l) { l.projectClosed(); });
    return true;
}

void ProjectManager::startEmptyProject()
{
    // Unlike closeProject this asks nothing, tells no file listener and leaves auto-save as it is.
    project.initEmptyProject();
    settleRoutingOfNewProject();
}

void ProjectManager::newProject()
{
    closeProject (true);

    if (dataModule != nullptr)
        dataModule->getAudioCore()->startAudio();

    sendChangeMessage();
    // No load follows a new project, so nothing else would end the pause that closeProject began.
    autoSave->setPaused (false);

    if (dataModule != nullptr)
        if (auto* midi = dataModule->getMidiHandler())
            midi->sendSynchronousChangeMessage();
}

void ProjectManager::newProjectFromTemplate (const juce::File& templateFile)
{
    if (templateFile.existsAsFile())
    {
        // The last argument makes the result untitled: the template's file is neither adopted nor
        // added to the recent list, so a later save asks for a place instead of writing over the
        // template.
        openFile (templateFile, true, true);
        return;
    }

    // A template that has disappeared still gives the user a new, empty project.
    newProject();
}

bool ProjectManager::openProjectFile (const juce::File& file, bool askToSave)
{
    return openFile (file, askToSave, false);
}

bool ProjectManager::openFile (const juce::File& file, bool askToSave, bool asUntitledProject)
{
    const bool silent = isSilentProjectLoad (getSettings());

    // The silent test comes first, so a silent load never waits for an answer. A template is
    // opened without looking for backups.
    if (! silent && ! asUntitledProject && AutoSave::hasNewerBackup (file)
        && ModalPrompts::showOkCancel ({}, "Load From Backup?",
                                       "A more recent backup project exists then the file you are loading.\nDo you want to load the backup?",
                                       "Yes", "No"))
    {
        // The backup is opened from a copy beside the project file: the backup folder's files
        // stay backups, and the project goes on living where its file is.
        const auto backup = AutoSave::getNewestBackup (file);
        const auto copy = file.getSiblingFile (backup.getFileName());

        if (copy.exists() && ! ModalPrompts::showOkCancel ({}, "Replace File?",
                                                           "A file named " + copy.getFileName() + " exists beside the project.\n"
                                                               "Do you want to replace it with the backup?",
                                                           "Replace", "Cancel"))
            return false;

        juce::MemoryBlock data;
        const auto read = RegularFileReader::read (backup, TreeDataReader::Limits().maxBytes, data);
        // One result carries either failure: when the backup can not be read, nothing is written
        // and the read's message becomes the reason shown below.
        const auto written = read.wasOk() ? StoredFileWriter::write (copy, [&data] (juce::OutputStream& out) { return out.write (data.getData(), data.getSize()); })
                                          : juce::Result::fail (read.message);

        // The copy starts again from the top, so once loaded it is the copy, and not the file
        // first chosen, that the project has as its own file.
        if (written.wasOk())
            return openProjectFile (copy, askToSave);

        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Can't load backup",
                                        "The backup " + backup.getFileName().quoted() + " could not be copied beside the project ("
                                            + written.getErrorMessage() + "). The project file is loaded instead.");
    }

    bool couldNotAccess = false;
    juce::String error;
    // Read before closeProject, so that a file that can not be used leaves the open project alone.
    auto tree = readProjectFile (file, couldNotAccess, error);

    if (! tree.isValid())
    {
        // In a silent load the returned false is the one sign of the failure.
        if (! silent)
            ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Can't load project",
                                            couldNotAccess ? "The project " + file.getFileName().quoted()
                                                                 + " can not be loaded. The file could not be accessed (" + error + ")"
                                                           : "The file " + file.getFileName().quoted()
                                                                 + " can not be loaded. Not a valid project file"
                                                                 + (error.isNotEmpty() ? " (" + error + ")" : juce::String()));
        return false;
    }

    // A missing flag counts as an ordinary project. The pointer tells missing from false, although
    // both lead to the same choice here.
    const auto* isTemplate = tree.getPropertyPointer (isTemplateKey);

    if (! asUntitledProject && (isTemplate == nullptr || ! (bool) *isTemplate))
        addToRecentProjects (file);

    // A project made from a template has no file of its own from the start, so nobody sees the
    // template's name as the project's.
    const auto projectFile = asUntitledProject ? juce::File() : file;

    // The reader removed any stored path, so an untitled project's tree reaches the load without
    // this key.
    if (projectFile != juce::File())
        tree.setProperty (Project::filePathKey, projectFile.getFullPathName(), nullptr);

    // Asked this late because a Cancel must keep the old project, and loadProject expects the
    // previous one to be closed.
    if (! closeProject (askToSave))
        return false;

    // Closing leaves an untitled project, so the file is set after it; set earlier, it would be
    // lost, and the save inside closeProject would write the old project into the new file.
    project.setFile (projectFile);
    project.loadProject (tree, silent);
    return true;
}

juce::File ProjectManager::getChooserStartFolder() const
{
    // The folder is enough: the newest recent project may itself be gone as long as its folder
    // still exists. With an empty list the documents folder is used.
    const auto folder = getRecentProjectFile (0).getParentDirectory();
    return getRecentProjectFile (0) != juce::File() && folder.isDirectory()
               ? folder
               : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void ProjectManager::showOpenProjectDialog()
{
    const auto chosen = ModalPrompts::chooseFileToOpen ({}, "Open project", getChooserStartFolder(), projectFilePatterns);

    if (chosen != juce::File())
        openProjectFile (chosen, true);
}

void ProjectManager::openRecentProject (int index)
{
    // The index counts the entries as they are now. getRecentProjects removes entries and
    // addToRecentProjects reorders them, so an index taken before either may point to another
    // project. An index past the end gives an empty file and ends at the message.
    const auto file = getRecentProjectFile (index);

    if (file.existsAsFile())
    {
        openProjectFile (file, true);
        return;
    }

    ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Project not found",
                                    "The project " + file.getFileName().quoted()
                                        + " could not be located. Has it been renamed or moved?");
}

//==============================================================================
bool ProjectManager::saveProject()
{
    // While a load or an emptying runs, the model is partly built, and a save would put that state
    // over a whole project.
    if (project.getLoadState() != Project::idle)
        return false;

    // A file that was deleted or moved since it was opened fails this test too, and the user is
    // then asked for a place as with an untitled project.
    if (project.getFile().existsAsFile())
        return saveProjectToFile (project.getFile(), true, false, true);

    const auto chosen = chooseFileToSave ("Save project", getChooserStartFolder());
    // An empty file means the user cancelled, here or at the question about replacing a file.
    return chosen != juce::File() && saveProjectToFile (chosen, true, false, true);
}

bool ProjectManager::saveProjectAs()
{
    if (project.getLoadState() != Project::idle)
        return false;

    const auto folder = project.getFile().getParentDirectory();
    const auto start = project.getFile() != juce::File() && folder.isDirectory() ? folder : juce::File ("~");
    const auto chosen = chooseFileToSave ("Save project as", start);
    return chosen != juce::File() && saveProjectToFile (chosen, true, false, true);
}

juce::File ProjectManager::withProjectExtension (const juce::File& chosen)
{
    // The extension is compared without regard to case, so "Show.RACK2" stays as it is. It is
    // appended and not exchanged: "Show.v2" becomes "Show.v2.rack2", which keeps the part after
    // the dot.
    if (chosen == juce::File() || chosen.hasFileExtension ("rack2"))
        return chosen;

    return chosen.getSiblingFile (chosen.getFileName() + ".rack2");
}

juce::File ProjectManager::chooseFileToSave (const juce::String& title, const juce::File& startFolder)
{
    // The chooser proposes the project's own name in the start folder.
    const auto name = project.getFile() != juce::File() ? project.getFile().getFileNameWithoutExtension()
                                                        : juce::String ("Untitled");
    const auto chosen = ModalPrompts::chooseFileToSave ({}, title, startFolder.getChildFile (name + ".rack2"), projectFilePatterns);
    const auto file = withProjectExtension (chosen);

    // The chooser asked before replacing the name as typed; a file that only the extension
    // names is asked about here.
    if (file != chosen && file.exists()
        && ! ModalPrompts::showOkCancel ({}, "Replace File?",
                                         "A file named " + file.getFileName() + " exists already.\nDo you want to replace it?",
                                         "Replace", "Cancel"))
        return {};

    return file;
}

bool ProjectManager::saveAsTemplate (const juce::String& name, const juce::String& description)
{
    if (project.getLoadState() != Project::idle)
        return false;

    auto legalName = toLegalName (name);

    // A typed name such as ".." has nothing usable left and gets this name; if a template of that
    // name exists, the question below still guards it.
    if (legalName.isEmpty())
        legalName = "New Template";

    const auto folder = getTemplatesFolder();

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
    {
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Can't save template",
                                        "The templates folder " + folder.getFullPathName() + " could not be created.");
        return false;
    }

    const auto file = folder.getChildFile (legalName + ".RACK2");

    if (file.exists() && ! ModalPrompts::showOkCancel ({}, "Replace Template?",
                                                       "A template named " + legalName + " exists already.\nDo you want to replace it?",
                                                       "Replace", "Cancel"))
        return false;

    const auto ownDescription = project.getDescription();
    // writeState takes the description from the project, so the template's text stands in for the
    // length of the write. The project's own goes back whatever the save returned; an early return
    // between the two calls would leave the wrong text in the open project.
    project.setDescription (description);
    // With adoptFile false the open project keeps its file, its changed flag and its remembered
    // content.
    const auto saved = saveProjectToFile (file, false, true, false);
    project.setDescription (ownDescription);
    return saved;
}

bool ProjectManager::renameProject()
{
    const auto oldFile = project.getFile();

    if (! oldFile.existsAsFile())
        return false;

    // Serves as the proposal in the prompt and receives what the user typed.
    auto typed = project.getName();

    if (! ModalPrompts::askForName ({}, "Rename Project", "New Name", typed))
        return false;

    const auto name = toLegalName (typed);
    const auto target = oldFile.getSiblingFile (name + ".rack2");

    // The empty name is tested first, since the target would then be a bare ".rack2". The
    // project's own name passes and renameFile accepts it without a move.
    if (name.isEmpty() || (target.exists() && target != oldFile))
    {
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Can't rename project",
                                        name.isEmpty() ? "\"" + typed + "\" can not be the name of a project file."
                                                       : "A file named " + target.getFileName() + " exists already.");
        return false;
    }

    if (! project.renameFile (name))
    {
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Can't rename project",
                                        "The project file could not be renamed to " + target.getFileName() + ".");
        return false;
    }

    // The entry with the old path is not removed here; getRecentProjects drops it because its file
    // no longer exists.
    addToRecentProjects (project.getFile());
    callFileListeners ([] (ProjectFileListener& l) { l.projectSaved(); });
    return true;
}

bool ProjectManager::saveProjectToFile (const juce::File& file, bool addToRecent, bool asTemplate, bool adoptFile)
{
    // The flags come in three sets: a save passes true, false, true, a template false, true,
    // false, and a backup false three times. addToRecent has an effect only together with
    // adoptFile.
    juce::ValueTree root (Project::projectFileType);
    root.setProperty (isTemplateKey, asTemplate, nullptr);
    project.writeState (root);

    const auto written = StoredFileWriter::writeTree (file, root);

    if (! written.wasOk())
    {
        // A backup is known by all three flags being false. It runs without the user having asked
        // for it, so its failure shows no message and is told by the return value alone.
        const bool isBackup = ! addToRecent && ! asTemplate && ! adoptFile;

        if (! isBackup)
            ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon,
                                            asTemplate ? "Can't save template" : "Can't save project",
                                            written.getErrorMessage() + "\nThe file on disk is unchanged.");
        return false;
    }

    if (adoptFile)
    {
        // The file is set before the listeners are called, so that they find the project under its
        // new name.
        project.setFile (file);
        // Uses the tree that was just written, which spares a second pass over the model and
        // remembers exactly what is in the file.
        project.markAsSaved (root);

        if (addToRecent)
        {
            addToRecentProjects (file);
            sendChangeMessage();
        }

        callFileListeners ([] (ProjectFileListener& l) { l.projectSaved(); });
    }

    return true;
}

bool ProjectManager::saveBackupToFile (const juce::File& file)
{
    // Nothing is adopted, so after a backup the project still counts as changed and closing still
    // asks to save.
    return saveProjectToFile (file, false, false, false);
}

juce::PropertiesFile* ProjectManager::getSettings() const noexcept
{
    return dataModule != nullptr ? dataModule->getSettings() : nullptr;
}

//==============================================================================
juce::File ProjectManager::getRecentProjectsFile()
{
    return getAppDataFile ("RecentProjects.xml");
}

juce::StringArray ProjectManager::getRecentProjects()
{
    // Counts down because a removal moves the later entries forward. The removal happens in
    // memory; the file on disk follows when addToRecentProjects next writes it.
    for (int i = recentProjects.getNumChildren(); --i >= 0;)
        if (! getRecentProjectFile (i).existsAsFile())
            recentProjects.removeChild (i, nullptr);

    juce::StringArray names;

    // Names keep the order of the entries, so name i belongs to getRecentProjectFile (i), which
    // openRecentProject relies on.
    for (int i = 0; i < recentProjects.getNumChildren(); ++i)
        names.add (getRecentProjectFile (i).getFileNameWithoutExtension());

    return names;
}

juce::StringArray ProjectManager::getRecentProjectMenuTexts()
{
    auto texts = getRecentProjects();
    // The comparison needs the plain names; in texts, an entry that already got its folder would
    // no longer match its twin.
    const auto names = texts;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // A name that two entries share gets its folder beside it, the home folder written as "~".
    for (int i = 0; i < texts.size(); ++i)
    {
        // True for a name whose first place is i and that does not occur after i. With "Show",
        // "Demo", "Show", entry 0 fails because a second one follows at 2, entry 2 fails because
        // the first place is 0, and "Demo" is left as it is.
        if (names.indexOf (names[i]) == i && names.indexOf (names[i], false, i + 1) < 0)
            continue;

        const auto folder = getRecentProjectFile (i).getParentDirectory();
        auto shown = folder.getFullPathName();

        // With the home folder "/home/user" (10 characters), "/home/user/Shows" loses its first 10
        // characters and is shown as "~/Shows"; the home folder itself becomes "~".
        if (folder == home || folder.isAChildOf (home))
            shown = "~" + shown.substring (home.getFullPathName().length());

        texts.set (i, names[i] + "  (" + shown + ")");
    }

    return texts;
}

juce::File ProjectManager::getRecentProjectFile (int index) const
{
    // An index outside the list gives an invalid child and so an empty path. juce::File expects an
    // absolute path, so an empty or relative one from a damaged list becomes the empty file, which
    // getRecentProjects then removes.
    const auto path = recentProjects.getChild (index)[RecentProjectsTree::file].toString();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void ProjectManager::addToRecentProjects (const juce::File& file)
{
    const auto path = file.getFullPathName();

    // One entry per file, at the front.
    for (int i = recentProjects.getNumChildren(); --i >= 0;)
        if (recentProjects.getChild (i)[RecentProjectsTree::file].toString() == path)
            recentProjects.removeChild (i, nullptr);

    juce::ValueTree entry (RecentProjectsTree::projectFile);
    entry.setProperty (RecentProjectsTree::file, path, nullptr);
    // Position 0 is the newest; getChooserStartFolder reads it from there.
    recentProjects.addChild (entry, 0, nullptr);

    // A new path added to a full list makes 11 entries, and the last, which is the oldest, goes.
    while (recentProjects.getNumChildren() > RecentProjectsTree::maxEntries)
        recentProjects.removeChild (recentProjects.getNumChildren() - 1, nullptr);

    if (auto xml = recentProjects.createXml())
    {
        const auto written = StoredFileWriter::writeXml (getRecentProjectsFile(), *xml);

        // Failing to write the list must not disturb an open or a save, so it is logged and the
        // list in memory stays valid for this run.
        if (! written.wasOk())
            juce::Logger::writeToLog ("ProjectManager: " + written.getErrorMessage());
    }
}

void ProjectManager::loadRecentProjects()
{
    recentProjects = juce::ValueTree (RecentProjectsTree::type);

    if (auto xml = AppDataFiles::readXml (getRecentProjectsFile(), RecentProjectsTree::type.toString()))
    {
        const auto tree = juce::ValueTree::fromXml (*xml);

        // Children of another type are left out. The entry is copied because a tree node has one
        // parent: adding the original would take it out of the tree this loop walks through. The
        // number is not limited here; the next addToRecentProjects trims it.
        for (const auto& entry : tree)
            if (entry.hasType (RecentProjectsTree::projectFile))
                recentProjects.appendChild (entry.createCopy(), nullptr);
    }
}

//==============================================================================
void ProjectManager::addProjectFileListener (ProjectFileListener* listener)
{
    if (listener != nullptr)
        fileListeners.add (listener);
}

void ProjectManager::removeProjectFileListener (ProjectFileListener* listener)
{
    if (listener != nullptr)
        fileListeners.remove (listener);
}

void ProjectManager::addProjectDataListener (ProjectDataListener* listener)
{
    if (listener != nullptr)
        dataListeners.add (listener);
}

void ProjectManager::removeProjectDataListener (ProjectDataListener* listener)
{
    if (listener != nullptr)
        dataListeners.remove (listener);
}

void ProjectManager::callFileListeners (const std::function<void (ProjectFileListener&)>& call)
{
    fileListeners.call (call);
}

void ProjectManager::callDataListeners (const std::function<void (ProjectDataListener&)>& call)
{
    dataListeners.call (call);
}

void ProjectManager::showStatusMessage (const juce::String& text)
{
    if (statusMessageCallback)
        statusMessageCallback (text);
}

//==============================================================================
void ProjectManager::projectLoadStateChanged (bool finished)
{
    auto* content = dataModule != nullptr ? dataModule->getMainContent() : nullptr;

    // A load has begun: the interface is disabled and audio and meters are stopped before the
    // model is rebuilt. The branch for the end enables the interface again, while the audio is
    // brought back by the project.
    if (! finished)
    {
        autoSave->setPaused (false);

        if (content != nullptr)
            content->setContentEnabled (false);

        if (dataModule != nullptr)
            dataModule->getAudioCore()->muteAndStopAudio();

        if (auto* meters = dataModule != nullptr ? dataModule->getContext().meterUpdater : nullptr)
            meters->setActive (false);

        return;
    }

    autoSave->setPaused (false);
    // Settled before the listeners are told, so that they see the final routing and a project
    // whose flag the load's own routing did not set.
    settleRoutingOfNewProject();

    if (content != nullptr)
        content->setContentEnabled (true);

    callFileListeners ([this] (ProjectFileListener& l) { l.projectLoaded (project); });
    sendChangeMessage();
}

void ProjectManager::settleRoutingOfNewProject()
{
    // The routing a load or an empty project builds is not a change the user made: the
    // router's pending graph update is handled now, while the project is still unchanged.
    if (dataModule == nullptr)
        return;

    // Handling the update calls graphStructureChanged, which sets the flag, so its earlier value
    // is put back: false, then true, then false again after a load. Left pending, the update would
    // arrive later and closing an untouched project would ask to save. A flag that was already
    // true stays true.
    const bool wasChanged = project.isChangedFlagSet();
    dataModule->getAudioCore()->getRouter().handleUpdateNowIfNeeded();
    project.setChanged (wasChanged);
}

void ProjectManager::processorAdded (std::shared_ptr<VnProcessorBase> processor)
{
    if (processor != nullptr)
    {
        // Listeners get the id and not the object, so none of them holds on to the processor.
        const auto id = (juce::uint32) processor->getProcessorId();
        callDataListeners ([id] (ProjectDataListener& l) { l.processorAdded (id); });
    }
}

void ProjectManager::processorRemoved (VnProcessorBase* processor)
{
    if (processor != nullptr)
    {
        // The id is read while the processor still exists, as the call comes during its removal.
        const auto id = (juce::uint32) processor->getProcessorId();
        callDataListeners ([id] (ProjectDataListener& l) { l.processorRemoved (id); });
    }
}

void ProjectManager::snapshotChanged()
{
    callDataListeners ([] (ProjectDataListener& l) { l.globalSnapshotsChanged(); });
}

void ProjectManager::snapshotUpdated (int)
{
    // An updated snapshot and a changed one are the same notice to the data listeners; the index
    // is dropped.
    callDataListeners ([] (ProjectDataListener& l) { l.globalSnapshotsChanged(); });
}

void ProjectManager::snapshotRecalled (GlobalSnapshot* snapshot, int)
{
    if (snapshot != nullptr)
    {
        const auto id = snapshot->getId();
        callDataListeners ([id] (ProjectDataListener& l) { l.globalSnapshotRecalled (id); });
    }
}

void ProjectManager::graphStructureChanged()
{
    callDataListeners ([] (ProjectDataListener& l) { l.routingChanged(); });
    // Set for each routing change, whoever caused it. Changes that a load or an empty project
    // makes are taken back by settleRoutingOfNewProject.
    project.setChanged (true);
}

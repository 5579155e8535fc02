// The project manager: the recent list and its file, saves that fail without losing anything,
// the close question in all its answers, refused files at Open, the newer-backup offer,
// renaming and saving as a template with legal names, and the listeners.
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "services/SettingsKeys.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/AutoSave.h"
#include "project/ProjectManager.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "storage/StoredFileReader.h"
#include "storage/StoredFileWriter.h"

using namespace velunor::test;
using PmKind = ModalPrompts::Kind;

namespace
{
    // Gives the tests direct references to the manager and its project. Both accessors dereference
    // what the fixture's model returns, so the model must be built before they are called.
    struct PmRig : ManagerFixture
    {
        ProjectManager& projects() const   { return *model->getProjectManager(); }
        Project& project() const           { return projects().getProject(); }
    };

    // Creating a folder that exists already succeeds and leaves its contents alone, so each test
    // passes a name of its own to keep its files apart from the others'.
    juce::File pmFolder (const juce::String& name)
    {
        auto folder = TestEnvironment::getScratchFolder().getChildFile (name);
        folder.createDirectory();
        return folder;
    }

    /** A small project file: the root and its properties, no model. */
    juce::File pmProjectFile (const juce::File& file, bool isTemplate = false, const juce::String& description = {})
    {
        juce::ValueTree root (Project::projectFileType);
        root.setProperty ("isTemplate", isTemplate, nullptr);
        root.setProperty ("description", description, nullptr);
        // EXPECT and not ASSERT: gtest's fatal macros return without a value and don't compile in
        // a function that returns one. A failed write is reported and the file still handed back.
        EXPECT_TRUE (StoredFileWriter::writeTree (file, root).wasOk());
        return file;
    }

    // Negative seconds lie in the past: -60 dates the file one minute ago. Files written within
    // one test have almost the same time, so tests that depend on newer and older set the times by
    // hand.
    void pmSetAge (const juce::File& file, int secondsFromNow)
    {
        EXPECT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (secondsFromNow)));
    }

    // Looks at the last request of whatever kind, so it also serves for questions such as "Replace
    // File?". With no request yet it gives an empty title, which makes the comparison fail where
    // back() on an empty list would be undefined.
    juce::String pmLastMessageTitle()
    {
        const auto& requests = ScriptedPrompts::current().getRequests();
        return requests.empty() ? juce::String() : requests.back().title;
    }

    // Writes the callbacks into one list in the order they arrive, so a test can compare a whole
    // sequence. The tests register its address and take it out again before it goes out of scope.
    struct PmFileListener final : ProjectFileListener
    {
        void projectLoaded (Project&) override  { heard.add ("loaded"); }
        void projectClosed() override           { heard.add ("closed"); }
        void projectSaved() override            { heard.add ("saved"); }
        juce::StringArray heard;
    };
}

//==============================================================================
TEST (ProjectManager, RecentListKeepsTenNewestFirstWithoutTemplatesAndPrunesVanishedFiles)
{
    PmRig rig;
    auto& projects = rig.projects();
    const auto folder = pmFolder ("recent");
    juce::Array<juce::File> files;

    // Eleven files, one more than the list holds, so that the first one opened has to drop out.
    for (int i = 0; i < 11; ++i)
        files.add (pmProjectFile (folder.getChildFile ("Gig" + juce::String (i) + ".rack2")));

    const auto templateFile = pmProjectFile (folder.getChildFile ("Festival.RACK2"), true, "a template");

    // An empty open file means the step opens nothing and checks the list as it stands.
    struct Step { const char* what; juce::File open; juce::StringArray expected; };
    const Step steps[] = {
        { "eleven opens keep the ten newest", {},
          { "Gig10", "Gig9", "Gig8", "Gig7", "Gig6", "Gig5", "Gig4", "Gig3", "Gig2", "Gig1" } },
        { "a re-open moves to the front without a second entry", files[5],
          { "Gig5", "Gig10", "Gig9", "Gig8", "Gig7", "Gig6", "Gig4", "Gig3", "Gig2", "Gig1" } },
        { "a template stays out", templateFile,
          { "Gig5", "Gig10", "Gig9", "Gig8", "Gig7", "Gig6", "Gig4", "Gig3", "Gig2", "Gig1" } },
    };

    // Opened in the order Gig0 to Gig10, so the newest, Gig10, ends up in front and Gig0 is the
    // one pushed out.
    for (const auto& file : files)
        ASSERT_TRUE (projects.openProjectFile (file, true));

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);

        if (step.open != juce::File())
        {
            ASSERT_TRUE (projects.openProjectFile (step.open, true));
        }

        EXPECT_EQ (projects.getRecentProjects(), step.expected);
    }

    // Opening a template directly puts the project on the template's own file;
    // newProjectFromTemplate, tested further down, leaves it untitled instead.
    EXPECT_EQ (rig.project().getFile(), templateFile) << "the template itself was loaded";

    // The file holds the same list, and reads back into it.
    juce::String error;
    const auto xml = StoredFileReader::readXml (ProjectManager::getRecentProjectsFile(), error);
    ASSERT_NE (xml, nullptr) << error;
    EXPECT_EQ (ProjectManager::getRecentProjectsFile().getFileName(), "RecentProjects.xml");
    EXPECT_EQ (xml->getTagName(), "RecentProjectsTree");
    EXPECT_EQ (xml->getNumChildElements(), 10);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "ProjectFile");
    // Child 0 is the newest entry, so the file keeps the order of the list. It stores full paths,
    // while getRecentProjects gives bare names.
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("file"), files[5].getFullPathName());

    projects.loadRecentProjects();
    EXPECT_EQ (projects.getRecentProjectFile (0), files[5]);
    // Ten entries have the indices 0 to 9, so 10 is the first one outside and gives an empty file.
    EXPECT_EQ (projects.getRecentProjectFile (10), juce::File()) << "out of range";

    // A vanished file: reported, not opened, and pruned the next time the list is read.
    ASSERT_TRUE (files[9].deleteFile());
    // The list begins Gig5, Gig10, Gig9, so Gig9 has index 2. Asking for one file by index does
    // not prune: the deleted file is still returned, which lets openRecentProject report it by
    // name.
    ASSERT_EQ (projects.getRecentProjectFile (2), files[9]);
    projects.openRecentProject (2);
    EXPECT_EQ (pmLastMessageTitle(), "Project not found");
    EXPECT_TRUE (ScriptedPrompts::current().getRequests().back().message.contains ("Gig9"));
    EXPECT_EQ (rig.project().getFile(), templateFile);

    // Reading the names drops the entry whose file is gone: 10 - 1 = 9.
    const auto names = projects.getRecentProjects();
    EXPECT_EQ (names.size(), 9);
    EXPECT_FALSE (names.contains ("Gig9"));

    // A damaged list file reads as an empty list.
    ASSERT_TRUE (ProjectManager::getRecentProjectsFile().replaceWithText ("<RecentProjectsTree><Proj"));
    // The nine entries in memory must go as well: a list file that can't be parsed replaces them
    // with nothing and does not leave the old list standing.
    projects.loadRecentProjects();
    EXPECT_TRUE (projects.getRecentProjects().isEmpty());
}

//==============================================================================
TEST (ProjectManager, ASaveThatCannotWriteKeepsTheOldFileTheChangedFlagAndTheRecentList)
{
    PmRig rig;
    auto& projects = rig.projects();
    PmFileListener listener;
    projects.addProjectFileListener (&listener);

    // Each case starts from a good save, and breakIt then spoils the place on disk. The file it
    // returns decides whether a chooser is expected: an empty one means that Save has to fail on
    // the project's own file without asking.
    struct Case
    {
        const char* what;
        std::function<juce::File (const juce::File& folder)> breakIt;   // gives the file Save As picks, or none
    };

    const Case cases[] = {
        { "the project's folder was removed", [] (const juce::File& folder)
          {
              // Save finds no file and asks for one, in a folder that is gone as well.
              const auto target = folder.getChildFile ("gone/Gig.rack2");
              EXPECT_TRUE (folder.deleteRecursively());
              return target;
          } },
        { "Save As picks a path where a folder stands", [] (const juce::File& folder)
          {
              const auto file = folder.getChildFile ("Gig.rack2");
              // The folder takes the exact path of the project file. Save no longer finds a file
              // there and asks, and the chooser answers with the same path, which can't be written
              // as a file.
              EXPECT_TRUE (file.deleteFile());
              EXPECT_TRUE (file.createDirectory().wasOk());
              return file;
          } },
        { "the folder is read-only", [] (const juce::File& folder)
          {
              // The flag is set on the folder and not on the files in it, so Gig.rack2 itself
              // stays writable. On POSIX systems a plain overwrite would therefore succeed; the
              // expected failure relies on the save having to create a new file in the folder.
              EXPECT_TRUE (folder.setReadOnly (true));
              return juce::File();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The distance from the start of the array is the index, giving save-0, save-1 and save-2.
        // This needs c to be a reference to the array element; with a copy the subtraction would
        // be meaningless. Separate folders keep one case's damage out of the next.
        const auto folder = pmFolder (juce::String ("save-") + juce::String (&c - cases));
        const auto file = folder.getChildFile ("Gig.rack2");
        // The baseline: the project stands on this file and the file is in the recent list. What
        // the listener heard of this save is cleared below, so that later entries can come from
        // the failing save alone.
        ASSERT_TRUE (projects.saveProjectToFile (file, true, false, true));
        const auto savedBytes = file.loadFileAsString();
        const auto recent = projects.getRecentProjects();
        listener.heard.clear();
        // Set after the good save, so that the flag still being up at the end shows the failed
        // save did not clear it.
        rig.project().setChanged (true);

        const auto saveAsTarget = c.breakIt (folder);

        // Creating a file tells whether the read-only flag has any effect for the current user. If
        // it has none the save would succeed, and the case is skipped.
        if (juce::String (c.what).contains ("read-only") && folder.getChildFile ("probe").create().wasOk())
        {
            // Root writes into read-only folders: this case can't be shown here.
            folder.getChildFile ("probe").deleteFile();
            folder.setReadOnly (false);
            continue;
        }

        // Scripted for the first two cases, where Save has to ask. The read-only case still has
        // its file, so no chooser is due.
        if (saveAsTarget != juce::File())
            ScriptedPrompts::current().expectFile (PmKind::saveFile, saveAsTarget);

        EXPECT_FALSE (projects.saveProject());

        EXPECT_TRUE (pmLastMessageTitle() == "Can't save project");
        EXPECT_TRUE (rig.project().hasChanged());
        EXPECT_TRUE (listener.heard.isEmpty()) << "nobody hears saved";
        EXPECT_EQ (rig.project().getFile(), file);
        // In the first two cases the project's file is gone, and reading the list prunes it: n
        // entries become n - 1. The second case has a folder at that path, so an entry needs a
        // real file to stay. The read-only case keeps all n.
        EXPECT_EQ (projects.getRecentProjects().size(), juce::jmax (0, recent.size() - (saveAsTarget != juce::File() ? 1 : 0)));

        // True in the read-only case, the one where the old file is still there to compare.
        if (file.existsAsFile())
        {
            EXPECT_EQ (file.loadFileAsString(), savedBytes) << "the old file is intact";
        }

        // Lifts the lock again so that the scratch folder can be cleaned up. In the first two
        // cases there is no lock to lift.
        folder.setReadOnly (false);
    }

    projects.removeProjectFileListener (&listener);
}

//==============================================================================
TEST (ProjectManager, ClosingAsksBySettingAndAnswerAndNeverClosesWhatItCouldNotSave)
{
    PmRig rig;
    auto& projects = rig.projects();
    const auto folder = pmFolder ("close");
    const auto file = folder.getChildFile ("Gig.rack2");

    // The numbers are the results handed to the scripted question: 0 cancel, 1 yes, 2 no. The -1
    // is no result; it marks rows where no question may appear.
    enum Answer { none = -1, cancel = 0, yes = 1, no = 2 };

    // The first fields up to chooserCancelled set the scene, the last three are the outcome.
    // chooserCancelled matters just for an untitled project answered with Yes, since that is when
    // the save has to ask for a file.
    struct Case
    {
        const char* what;
        bool changed, askSetting, untitled;
        Answer answer;
        bool chooserCancelled;
        bool closes, written, backupsDeleted;
    };

    const Case cases[] = {
        { "unchanged: no question",                         false, true,  false, none,   false, true,  false, false },
        { "changed, setting off: closes unsaved",           true,  false, false, none,   false, true,  false, false },
        { "Yes saves and closes",                           true,  true,  false, yes,    false, true,  true,  false },
        { "No closes unsaved and drops newer backups",      true,  true,  false, no,     false, true,  false, true  },
        { "Cancel keeps the project",                       true,  true,  false, cancel, false, false, false, false },
        { "untitled, Yes, chooser cancelled: stays open",   true,  true,  true,  yes,    true,  false, false, false },
        { "untitled, Yes, a file chosen: saved and closed", true,  true,  true,  yes,    false, true,  true,  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Deleted for each row, so that finding it afterwards proves this row wrote it.
        const auto chosen = folder.getChildFile ("Chosen.rack2");
        chosen.deleteFile();
        ASSERT_TRUE (projects.saveProjectToFile (file, true, false, true));
        // One minute back, for two reasons: the backup written next counts as newer than the
        // project, and a save during the close shows up as a clearly different modification time.
        pmSetAge (file, -60);

        // Times relative to now: older at -120 s, the project at -60 s, newer just written.
        // Answering No may delete newer and has to leave older alone.
        const auto newer = AutoSave::getBackupFile (file, 5), older = AutoSave::getBackupFile (file, 4);
        newer.getParentDirectory().createDirectory();
        pmProjectFile (newer);
        pmProjectFile (older);
        pmSetAge (older, -120);

        // Done after the save, so the project loses its file while Gig.rack2 and its backups stay
        // on disk.
        if (c.untitled)
            rig.project().setFile ({});

        rig.project().setChanged (c.changed);
        TestAppContext::settings().setValue (SettingsKeys::showSaveDialogOnClose.toString(), c.askSetting);
        const auto timeBefore = file.getLastModificationTime();
        // The request log runs on through all rows, so the number of questions in one row is the
        // difference from this count.
        const auto questions = ScriptedPrompts::current().countOf (PmKind::yesNoCancel);

        if (c.answer != none)
            ScriptedPrompts::current().expectYesNoCancel (c.answer);

        // Yes on an untitled project leads to a second prompt, the file chooser. Result 0 with an
        // empty file is a cancelled chooser, 1 with a file is a choice.
        if (c.untitled && c.answer == yes)
            ScriptedPrompts::current().expect (PmKind::saveFile, { c.chooserCancelled ? 0 : 1, {}, c.chooserCancelled ? juce::File() : chosen });

        EXPECT_EQ (projects.closeProject (true), c.closes);

        EXPECT_EQ (ScriptedPrompts::current().countOf (PmKind::yesNoCancel) - questions, c.answer != none ? 1 : 0);
        // No scripted answer may be left over; otherwise an expected prompt, such as the chooser
        // after Yes, did not appear.
        EXPECT_EQ (ScriptedPrompts::current().numUnanswered(), 0);
        // A close leaves the project without a file. Untitled rows have none either way, so they
        // expect an empty file even when the project stays open.
        EXPECT_EQ (rig.project().getFile() == juce::File(), c.closes || c.untitled);
        // Closing clears the flag whether or not the changes were saved. A project that stays open
        // keeps it, as after Cancel or a cancelled chooser.
        EXPECT_EQ (rig.project().hasChanged(), ! c.closes && c.changed);
        EXPECT_EQ (projects.getAutoSave().isPaused(), c.closes) << "a close that stayed open resumes the auto-save";
        // An untitled project proves its save by the chosen file existing, the others by the new
        // time on Gig.rack2.
        EXPECT_EQ (c.untitled ? chosen.existsAsFile() : file.getLastModificationTime() != timeBefore, c.written);
        EXPECT_EQ (newer.existsAsFile(), ! c.backupsDeleted);
        EXPECT_TRUE (older.existsAsFile());

        // The next row begins with a plain save and not with a load, so without this the pause
        // would carry over into it.
        if (c.closes)
            projects.getAutoSave().setPaused (false);   // what new project or a load does next
    }

    // After a save, closing asks nothing until the routing changes.
    ASSERT_TRUE (AutoSave::getBackupFolder (file).deleteRecursively());
    TestAppContext::settings().setValue (SettingsKeys::showSaveDialogOnClose.toString(), true);
    ASSERT_TRUE (projects.openProjectFile (file, false));
    // Routing messages from the load arrive through the message queue. They have to be delivered
    // before the check, or a flag they raise would show up after it.
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_FALSE (rig.project().hasChanged()) << "the load's own routing is no change";

    // Stands in for a routing change. The router reports it asynchronously, so the flag comes up
    // some time later and pumpUntil has to wait for it.
    rig.router().triggerAsyncUpdate();
    ASSERT_TRUE (pumpUntil ([&] { return rig.project().hasChanged(); }));
    ASSERT_TRUE (projects.saveProject());
    // Delivers what the save may have posted before the close looks at the flag. No answer is
    // scripted, so a question here would be unexpected.
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_TRUE (projects.closeProject (true)) << "no question";

    ASSERT_TRUE (projects.openProjectFile (file, false));
    rig.router().triggerAsyncUpdate();
    ASSERT_TRUE (pumpUntil ([&] { return rig.project().hasChanged(); }));
    // The same routing change without a save in between: now the question comes, and 0 (Cancel)
    // keeps the project open.
    ScriptedPrompts::current().expectYesNoCancel (0);
    EXPECT_FALSE (projects.closeProject (true));
    EXPECT_EQ (ScriptedPrompts::current().getRequests().back().title, "Save Project?");
}

//==============================================================================
TEST (ProjectManager, ACorruptOrForeignFileAtOpenIsRefusedAndTheOpenProjectStays)
{
    PmRig rig;
    auto& projects = rig.projects();
    const auto folder = pmFolder ("refused");
    const auto good = pmProjectFile (folder.getChildFile ("Good.rack2"), false, "the open one");
    ASSERT_TRUE (projects.openProjectFile (good, true));
    // Makes the order visible: a manager that closed the open project before checking the new file
    // would ask about these changes. The flag has to survive each refusal.
    rig.project().setChanged (true);

    struct Case { const char* what; std::function<juce::File()> make; };
    const Case cases[] = {
        { "random bytes",     [&] { auto f = folder.getChildFile ("Noise.rack2"); f.replaceWithText ("\x01\x02 not a tree"); return f; } },
        { "an empty file",    [&] { auto f = folder.getChildFile ("Empty.rack2"); f.create(); return f; } },
        { "cut short",        [&] { auto f = folder.getChildFile ("Cut.rack2");
                                    // The first half of a real project file. Its beginning is
                                    // genuine, so the file has to be refused for what is cut off
                                    // and not for how it starts.
                                    juce::MemoryBlock bytes; good.loadFileAsData (bytes);
                                    f.replaceWithData (bytes.getData(), bytes.getSize() / 2); return f; } },
        { "another tree",     [&] { auto f = folder.getChildFile ("Chain.rack2");
                                    // Correctly stored and readable; just the type of the root
                                    // tells that it isn't a project.
                                    StoredFileWriter::writeTree (f, juce::ValueTree ("VelunorChain")); return f; } },
        { "an XML file",      [&] { auto f = folder.getChildFile ("Xml.rack2"); f.replaceWithText ("<VelunorProjectFile/>"); return f; } },
        { "missing",          [&] { return folder.getChildFile ("Missing.rack2"); } },
        { "a folder",         [&] { auto f = folder.getChildFile ("Folder.rack2"); f.createDirectory(); return f; } },
    };

    TestAppContext::settings().setValue (SettingsKeys::silentProjectLoad.toString(), false);
    const auto recent = projects.getRecentProjects();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Counted before each open, because the difference has to be exactly one: a refusal is
        // reported, and reported once.
        const auto messages = ScriptedPrompts::current().countOf (PmKind::message);

        EXPECT_FALSE (projects.openProjectFile (c.make(), true));

        EXPECT_EQ (ScriptedPrompts::current().countOf (PmKind::message) - messages, 1);
        EXPECT_EQ (pmLastMessageTitle(), "Can't load project");
        EXPECT_EQ (rig.project().getFile(), good);
        EXPECT_EQ (rig.project().getDescription(), "the open one");
        EXPECT_TRUE (rig.project().hasChanged()) << "no close question, nothing closed";
        EXPECT_EQ (projects.getRecentProjects(), recent);
    }

    // Silent: refused without a word.
    TestAppContext::settings().setValue (SettingsKeys::silentProjectLoad.toString(), true);
    const auto messages = ScriptedPrompts::current().countOf (PmKind::message);
    // Noise.rack2 was made by the first case of the loop and is still on disk. It is refused as
    // before, but the number of messages stays the same.
    EXPECT_FALSE (projects.openProjectFile (folder.getChildFile ("Noise.rack2"), true));
    EXPECT_EQ (ScriptedPrompts::current().countOf (PmKind::message), messages);
}

//==============================================================================
TEST (ProjectManager, ANewerBackupIsOfferedAndOpenedFromACopyBesideTheProject)
{
    PmRig rig;
    auto& projects = rig.projects();
    const auto folder = pmFolder ("offer");
    const auto file = pmProjectFile (folder.getChildFile ("Gig.rack2"), false, "saved");
    // Ten minutes back. With backup 7 at two minutes and backup 8 at one, both are newer than the
    // project and 8 is the newest.
    pmSetAge (file, -600);

    // Counter well past twice the count: backups 7 and 8 of three kept, 8 the newest.
    const auto b7 = AutoSave::getBackupFile (file, 7), b8 = AutoSave::getBackupFile (file, 8);
    b7.getParentDirectory().createDirectory();
    pmProjectFile (b7, false, "backup 7");
    pmProjectFile (b8, false, "backup 8");
    pmSetAge (b7, -120);
    pmSetAge (b8, -60);

    ScriptedPrompts::current().expect (PmKind::okCancel, { 0, {}, {} });
    // Declining the offer is not a refusal to open: the call still succeeds, with the project file
    // itself.
    ASSERT_TRUE (projects.openProjectFile (file, true));
    EXPECT_EQ (ScriptedPrompts::current().getRequests().back().title, "Load From Backup?");
    EXPECT_EQ (rig.project().getFile(), file) << "No: the file itself";
    EXPECT_EQ (rig.project().getDescription(), "saved");

    ScriptedPrompts::current().expectOk();
    ASSERT_TRUE (projects.openProjectFile (file, true));
    // The copy's name is the project's name, "_Backup_" and the backup's number: Gig and 8 give
    // Gig_Backup_8.rack2. The project now stands on this copy, so Gig.rack2 keeps its saved state.
    const auto copy = folder.getChildFile ("Gig_Backup_8.rack2");
    EXPECT_EQ (rig.project().getFile(), copy) << "Yes: the copy beside the project file";
    EXPECT_EQ (rig.project().getDescription(), "backup 8");
    EXPECT_TRUE (b8.existsAsFile()) << "the backup stays a backup";
    EXPECT_EQ (projects.getRecentProjectFile (0), copy);

    // A file of the copy's name beside the project is replaced only when the user says so.
    ASSERT_TRUE (copy.replaceWithText ("my own work"));
    // Two questions in this order: OK takes the backup, Cancel then refuses to replace the copy.
    // That gives up the whole open; it does not fall back to Gig.rack2, and the project stays
    // where it was.
    ScriptedPrompts::current().expectOk();
    ScriptedPrompts::current().expectCancel();
    EXPECT_FALSE (projects.openProjectFile (file, true));
    EXPECT_EQ (ScriptedPrompts::current().getRequests().back().title, "Replace File?");
    EXPECT_EQ (copy.loadFileAsString(), "my own work");
    EXPECT_EQ (rig.project().getFile(), copy);

    // Silent loads are never asked.
    TestAppContext::settings().setValue (SettingsKeys::silentProjectLoad.toString(), true);
    // Backup 8 is still newer, so the offer would be due. With the silent setting the project file
    // itself is loaded, not the backup.
    ASSERT_TRUE (projects.openProjectFile (file, true));
    EXPECT_EQ (rig.project().getFile(), file);
}

//==============================================================================
TEST (ProjectManager, RenameAndTemplateNamesAreLegalFileNamesInTheirFolder)
{
    PmRig rig;
    auto& projects = rig.projects();
    const auto folder = pmFolder ("names");
    const auto other = pmProjectFile (folder.getChildFile ("Other.rack2"));
    auto file = folder.getChildFile ("Gig.rack2");
    ASSERT_TRUE (projects.saveProjectToFile (file, true, false, true));

    struct RenameCase { const char* typed; const char* expectedName; bool renamed; };
    // The first row loses the colon and the slash and keeps the space: "Gig: Final/2" becomes "Gig
    // Final2". Of "///" nothing is left, and ".." has no separator to lose but would name the
    // parent folder, so both are refused.
    const RenameCase renames[] = {
        { "Gig: Final/2",   "Gig Final2",  true  },
        { "../../Evil",     "....Evil",    true  },   // separators go: it stays in the folder
        { "..",             nullptr,       false },
        { "///",            nullptr,       false },
        { "Other",          nullptr,       false },   // another project's file is never replaced
    };

    for (const auto& c : renames)
    {
        SCOPED_TRACE (c.typed);
        // The rows build on each other: the project is Gig, then Gig Final2, then ....Evil, and
        // the three refused rows have to leave it on the last of these.
        const auto before = rig.project().getFile();
        ScriptedPrompts::current().expectName (c.typed);

        EXPECT_EQ (projects.renameProject(), c.renamed);

        if (c.renamed)
        {
            // The extension is appended as text because withFileExtension cuts at the last dot and
            // would lose "Evil" from "....Evil".
            EXPECT_EQ (rig.project().getFile(), folder.getChildFile (juce::String (c.expectedName) + ".rack2"));
            EXPECT_EQ (rig.project().getFile().getParentDirectory(), folder);
            // The file is moved, not copied: nothing may stay behind under the old name.
            EXPECT_FALSE (before.exists());
            EXPECT_EQ (projects.getRecentProjectFile (0), rig.project().getFile());
        }
        else
        {
            EXPECT_EQ (pmLastMessageTitle(), "Can't rename project");
            EXPECT_EQ (rig.project().getFile(), before);
            EXPECT_TRUE (before.existsAsFile());
        }
    }

    EXPECT_TRUE (other.existsAsFile());

    // Templates: legal names in the templates folder, and a replacement asks first.
    rig.project().setDescription ("my show");
    // Sets a description and the changed flag on the project, so the checks further down can show
    // that saving templates touches neither.
    rig.project().setChanged (true);
    const auto ownFile = rig.project().getFile();
    const auto templates = getTemplatesFolder();

    ASSERT_TRUE (projects.saveAsTemplate ("../Rig: A", "first"));
    // The slash and the colon go, the dots stay: "../Rig: A" becomes "..Rig A". That is an
    // ordinary name inside the templates folder and no longer a step up to its parent.
    const auto templateFile = templates.getChildFile ("..Rig A.RACK2");
    ASSERT_TRUE (templateFile.existsAsFile());

    ScriptedPrompts::current().expectCancel();
    EXPECT_FALSE (projects.saveAsTemplate ("../Rig: A", "second"));
    EXPECT_EQ (pmLastMessageTitle(), "Replace Template?");

    juce::ValueTree properties ("props");
    // Read back from disk, since the file has to keep its first description and not merely the
    // call return false.
    ASSERT_TRUE (loadProjectTree (templateFile, properties));
    EXPECT_EQ (properties["description"].toString(), "first") << "Cancel keeps the old template";

    ScriptedPrompts::current().expectOk();
    EXPECT_TRUE (projects.saveAsTemplate ("../Rig: A", "second"));
    ASSERT_TRUE (loadProjectTree (templateFile, properties));
    EXPECT_EQ (properties["description"].toString(), "second");
    // The saved tree is marked as a template although the open project stays an ordinary one.
    EXPECT_TRUE ((bool) properties["isTemplate"]);

    // An empty name is not refused; it falls back to "New Template".
    EXPECT_TRUE (projects.saveAsTemplate ("", "unnamed"));
    EXPECT_TRUE (templates.getChildFile ("New Template.RACK2").existsAsFile());

    EXPECT_EQ (rig.project().getFile(), ownFile) << "the project stays on its own file";
    EXPECT_EQ (rig.project().getDescription(), "my show");
    EXPECT_TRUE (rig.project().hasChanged());
    EXPECT_EQ (projects.getRecentProjectFile (0), ownFile) << "templates stay out of the recent list";

    // A ".RACK2" template starts an untitled project with its description.
    ScriptedPrompts::current().expectYesNoCancel (2);
    projects.newProjectFromTemplate (templateFile.withFileExtension ("RACK2"));
    EXPECT_EQ (rig.project().getFile(), juce::File());
    EXPECT_EQ (rig.project().getName(), "No Project");
    EXPECT_EQ (rig.project().getDescription(), "second");
}

//==============================================================================
TEST (ProjectManager, TheSaveChooserProposesTheProjectsNameAndAChosenNameEndsInRack2)
{
    PmRig rig;
    auto& projects = rig.projects();
    auto& prompts = ScriptedPrompts::current();
    const auto folder = pmFolder ("named");
    // The description marks the old content, so that a replaced file can be told from a kept one.
    const auto existing = pmProjectFile (folder.getChildFile ("Taken.rack2"), false, "keep me");

    enum Via { save, saveAs };
    // The rows follow on from each other: the file one row saves under gives the name the next one
    // proposes. Their order can't be changed without changing the proposals.
    struct Case
    {
        const char* what;
        Via via;
        juce::String typed;          // the chooser's answer, in the folder
        int replaceAnswer;           // -1: no "Replace File?" expected
        const char* proposed;        // the file name the chooser proposes
        const char* savedAs;         // the project's file afterwards (nullptr: unsaved, untitled)
    };

    // An extension in other capitals is kept, yet the next proposal is "encore.rack2": it is built
    // from the project's name and not from its file name. ".v2" is not the project extension, so
    // .rack2 is added after it. "Taken" becomes Taken.rack2, which exists. After Cancel the
    // project is still on gig.v2.rack2, so the last two rows propose the same name.
    const Case cases[] = {
        { "an untitled project proposes Untitled; show gets .rack2", save,   "show",          -1, "Untitled.rack2", "show.rack2" },
        { "Save As proposes the project's name",                    saveAs, "encore.RACK2",  -1, "show.rack2",     "encore.RACK2" },
        { "another dot is no extension",                             saveAs, "gig.v2",        -1, "encore.rack2",   "gig.v2.rack2" },
        { "a file only the extension names: Cancel writes nothing",  saveAs, "Taken",          0, "gig.v2.rack2",   "gig.v2.rack2" },
        { "... and Replace replaces it",                             saveAs, "Taken",          1, "gig.v2.rack2",   "Taken.rack2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        prompts.expectFile (PmKind::saveFile, folder.getChildFile (c.typed));

        // Comes after the chooser, since the clash appears once the extension has been added to
        // the chosen name.
        if (c.replaceAnswer >= 0)
            prompts.expect (PmKind::okCancel, { c.replaceAnswer, {}, {} });

        const auto saved = c.via == save ? projects.saveProject() : projects.saveProjectAs();

        const auto& requests = prompts.getRequests();
        // Searched from the end, because in the last two rows the newest request is the "Replace
        // File?" question and not the chooser.
        const auto chooser = std::find_if (requests.rbegin(), requests.rend(), [] (const auto& r) { return r.kind == PmKind::saveFile; });
        ASSERT_NE (chooser, requests.rend());
        EXPECT_EQ (chooser->initialFile.getFileName(), c.proposed);
        EXPECT_EQ (chooser->filePatterns, projectFilePatterns);
        // A save fails just for answer 0; with -1 (no question) and 1 (replace) it goes through.
        EXPECT_EQ (saved, c.replaceAnswer != 0);
        EXPECT_EQ (rig.project().getFile(), folder.getChildFile (c.savedAs));
        EXPECT_TRUE (rig.project().getFile().existsAsFile());

        if (c.replaceAnswer >= 0)
        {
            EXPECT_EQ (pmLastMessageTitle(), "Replace File?");
            juce::ValueTree properties ("props");
            ASSERT_TRUE (loadProjectTree (existing, properties));
            // The project itself does not carry this description, so finding it means the old file
            // is still there, which has to hold after Cancel and not after Replace.
            EXPECT_EQ (properties["description"].toString() == "keep me", c.replaceAnswer == 0);
        }
    }

    // The open chooser lists the saved file: its name matches the chooser's patterns.
    const juce::WildcardFileFilter openFilter (projectFilePatterns, {}, {});
    EXPECT_TRUE (openFilter.isFileSuitable (folder.getChildFile ("show.rack2")));
    prompts.expectFile (PmKind::openFile, folder.getChildFile ("show.rack2"));
    projects.showOpenProjectDialog();
    EXPECT_EQ (rig.project().getFile(), folder.getChildFile ("show.rack2"));
    EXPECT_EQ (prompts.getRequests().back().filePatterns, projectFilePatterns);
}

TEST (ProjectManager, ANewProjectFromATemplateIsUntitledFromItsFirstMoment)
{
    PmRig rig;
    auto& projects = rig.projects();
    ASSERT_TRUE (getTemplatesFolder().createDirectory());
    const auto templateFile = pmProjectFile (getTemplatesFolder().getChildFile ("Festival.RACK2"), true, "two stages");
    // Not marked as a template and with a lower-case extension: the project has to come out
    // untitled because of how it is started, not because of what the file says.
    const auto notMarked = pmProjectFile (getTemplatesFolder().getChildFile ("Club.rack2"), false, "one stage");

    // Takes down name and path during the callback itself. Checks made afterwards would miss a
    // project that carries the template's file for a moment and loses it later.
    struct NameListener final : ProjectFileListener
    {
        void projectLoaded (Project& loaded) override   { names.add (loaded.getName() + "|" + loaded.getFile().getFullPathName()); }
        juce::StringArray names;
    };

    NameListener listener;
    projects.addProjectFileListener (&listener);
    const auto recent = projects.getRecentProjects();

    for (const auto& file : { templateFile, notMarked })
    {
        SCOPED_TRACE (file.getFileName());
        listener.names.clear();
        projects.newProjectFromTemplate (file);

        // Nothing follows the bar because the path is empty. Comparing the whole list also
        // requires that the load is announced exactly once.
        EXPECT_EQ (listener.names, juce::StringArray ("No Project|")) << "what the bar shows while it is told";
        EXPECT_EQ (rig.project().getFile(), juce::File());
        EXPECT_EQ (projects.getRecentProjects(), recent) << "a template never enters the recent list";
        EXPECT_FALSE (rig.project().hasChanged());
    }

    // The second template was loaded last. Its description is taken over although the project has
    // no file.
    EXPECT_EQ (rig.project().getDescription(), "one stage");
    projects.removeProjectFileListener (&listener);
}

//==============================================================================
TEST (ProjectManager, ListenersAreCalledLastRegisteredFirstWithoutDuplicates)
{
    PmRig rig;
    auto& projects = rig.projects();
    juce::StringArray heard;

    // Both listeners write into the same list through a reference; with separate lists the order
    // between them would be lost. The list is declared first and so outlives them.
    struct Data final : ProjectDataListener
    {
        Data (juce::StringArray& h, juce::String n) : heard (h), name (std::move (n)) {}
        void processorAdded (juce::uint32 id) override            { heard.add (name + " added " + juce::String (id)); }
        void processorRemoved (juce::uint32 id) override          { heard.add (name + " removed " + juce::String (id)); }
        void routingChanged() override                            { heard.add (name + " routing"); }
        juce::StringArray& heard;
        juce::String name;
    };

    // Scanned first: the scan runs the message loop while it waits for the scanner.
    auto type = rig.scan (TestPlugins::testGain());

    Data first (heard, "first"), second (heard, "second");
    projects.addProjectDataListener (&first);
    projects.addProjectDataListener (&second);
    // A second registration changes nothing: "first" is neither called twice nor moved to the end,
    // which would put it ahead of "second". The null pointer after it is ignored.
    projects.addProjectDataListener (&first);
    projects.addProjectDataListener (nullptr);

    auto plugin = rig.create (type);
    ASSERT_NE (plugin, nullptr);
    const auto id = juce::String (plugin->getProcessorId());

    // The list is walked backwards: registered as first, second, called as second, first.
    // Comparing it whole also rules out duplicates.
    EXPECT_EQ (heard, juce::StringArray (juce::String ("second added ") + id, juce::String ("first added ") + id));
    heard.clear();
    rig.manager().removePlugin (plugin);
    EXPECT_TRUE (heard.contains ("second removed " + id));
    // Checks that the two removals stand next to each other in the right order and leaves room for
    // other calls, such as routing, around them.
    EXPECT_EQ (heard.indexOf ("second removed " + id) + 1, heard.indexOf ("first removed " + id));

    projects.removeProjectDataListener (&second);
    // One removal is enough, as the repeated registration added no second entry.
    projects.removeProjectDataListener (&first);

    // The file listeners over one load, save and close.
    PmFileListener files;
    projects.addProjectFileListener (&files);
    const auto file = pmProjectFile (pmFolder ("listeners").getChildFile ("Gig.rack2"));
    ASSERT_TRUE (projects.openProjectFile (file, false)) << "(a plug-in added and removed is a change: not asked here)";
    ASSERT_TRUE (projects.saveProject());
    ASSERT_TRUE (projects.closeProject (true));
    // The first "closed" belongs to the open: the project at hand is closed before the new one is
    // loaded, even though it had no file.
    EXPECT_EQ (files.heard, juce::StringArray ({ "closed", "loaded", "saved", "closed" }));
    projects.removeProjectFileListener (&files);
}

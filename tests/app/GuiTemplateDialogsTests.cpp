// The project template dialogs on the virtual display, used through their components: the
// browser over the templates folder and the "New Template" dialog, each saved as a picture
// (test-shots/GuiTemplateDialogs-*.png); a template saved from the one starts an untitled
// project from the other.
#include <gtest/gtest.h>

#include "app/NewTemplateComponent.h"
#include "app/ProjectTemplateDialogs.h"
#include "app/TemplateBrowser.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/ProjectManager.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/VirtualDisplay.h"
#include "storage/StoredFileWriter.h"

#include <sys/stat.h>

#include <condition_variable>
#include <map>
#include <mutex>

using namespace velunor::test;

namespace
{
    // Gives null both for a missing dialog and for content of another type, so callers assert the
    // result before using it.
    template <typename Content>
    Content* templateDialogContent (juce::DialogWindow* dialog)
    {
        return dialog != nullptr ? dynamic_cast<Content*> (dialog->getContentComponent()) : nullptr;
    }

    // The SafePointer turns null once the dialog is deleted, which is also how the tests recognise
    // that a dialog has closed.
    bool templateDialogIsOpen (juce::Component::SafePointer<juce::DialogWindow>& dialog)
    {
        return dialog != nullptr && dialog->isShowing();
    }

    // Names come in row order, so an index into this list serves as a row number for selectRow()
    // and getChild().
    juce::StringArray templateRowNames (const TemplateBrowser& browser)
    {
        juce::StringArray names;
        for (const auto& row : browser.getTemplates())
            names.add (row["Name"].toString());
        return names;
    }

    // Writes the smallest tree these tests use as a template. An empty description leaves the
    // property out altogether, so the browser also meets a file without one.
    juce::File templateFileWith (const juce::File& file, const juce::String& description)
    {
        juce::ValueTree root ("VelunorProjectFile");
        root.setProperty ("isTemplate", true, nullptr);
        if (description.isNotEmpty())
            root.setProperty ("description", description, nullptr);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which GoogleTest
        // allows only in void functions.
        EXPECT_TRUE (StoredFileWriter::writeTree (file, root).wasOk());
        return file;
    }

    /** A template reader for the browser that counts each file's reads and the threads they
        ran on, and reads only as many files as it is allowed to: the search thread waits in it
        (and leaves when asked to stop). */
    struct TemplateReadGate
    {
        // Runs on the thread that does the browser's reading. It waits for a permit, uses it up
        // and records the read under the lock, then loads the file with the lock released.
        bool read (const juce::File& file, juce::ValueTree& row)
        {
            {
                std::unique_lock<std::mutex> hold (lock);

                // Waits in slices of 10 ms, because a request to stop the thread does not signal
                // the condition variable. Without the timeout, a dialog closed while its reader
                // waits could hang on that thread.
                while (allowed == 0)
                {
                    // Above zero only while a reader is inside wait_for(), which releases the
                    // lock, so isWaiting() can get in and see it.
                    ++waiting;
                    changed.wait_for (hold, std::chrono::milliseconds (10));
                    --waiting;

                    // Leaves without using a permit or counting a read.
                    if (juce::Thread::currentThreadShouldExit())
                        return false;
                }

                // The permit and the count change under the same lock, so the number of counted
                // reads cannot exceed the permits given. The count comes before the load, so a
                // file that fails to load counts too.
                --allowed;
                ++reads[file.getFileName()];

                // A read on the message thread leaves an extra name in the list, which makes the
                // later comparison with the single expected thread name fail.
                if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                    threadNames.add ("message thread");
                else if (auto* thread = juce::Thread::getCurrentThread())
                    threadNames.addIfNotAlreadyThere (thread->getThreadName());
            }

            // Outside the lock, so that loading several megabytes does not hold up allow() and
            // isWaiting() on the test's thread.
            return loadProjectTree (file, row);
        }

        // The returned function holds a pointer to this gate, so the gate has to outlive the
        // browser that uses it.
        TemplateBrowser::TemplateReader reader()
        {
            return [this] (const juce::File& file, juce::ValueTree& row) { return read (file, row); };
        }

        // Permits add up: a new call tops up what is left instead of replacing it.
        void allow (int numFiles)
        {
            const std::lock_guard<std::mutex> hold (lock);
            allowed += numFiles;
            changed.notify_all();
        }

        bool isWaiting()
        {
            const std::lock_guard<std::mutex> hold (lock);
            return waiting > 0;
        }

        // Hands over the counts and empties them in one locked step, so the next call reports only
        // reads made since.
        std::map<juce::String, int> takeReads()
        {
            const std::lock_guard<std::mutex> hold (lock);
            auto taken = reads;
            reads.clear();
            return taken;
        }

        // Guards all the fields below. The test looks at threadNames directly, but only after
        // loading has finished.
        std::mutex lock;
        std::condition_variable changed;
        int allowed = 0;
        int waiting = 0;
        std::map<juce::String, int> reads;
        juce::StringArray threadNames;
    };

    /** The "New Project" dialog as the program shows it, with the browser reading through the
        given reader. */
    juce::DialogWindow* templateDialogWith (TemplateBrowser::TemplateReader reader)
    {
        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = "New Project";
        // The dialog takes ownership of the browser and deletes it with itself. The callback for a
        // chosen file does nothing, as these dialogs are used only to watch the loading.
        options.content.setOwned (new TemplateBrowser ([] (juce::File) {}, std::move (reader)));
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = true;
        // Returns at once with the dialog open. The window deletes itself when dismissed, so
        // callers keep it in a SafePointer.
        return options.launchAsync();
    }

    /** A template of a few megabytes: its root properties, then a plug-in state of that size. */
    void templateWriteLarge (const juce::File& file, const juce::String& description, const juce::MemoryBlock& state)
    {
        juce::ValueTree root ("VelunorProjectFile");
        root.setProperty ("isTemplate", true, nullptr);
        root.setProperty ("ProjectFileVersion", 1, nullptr);
        root.setProperty ("appVersion", "2026.3.0", nullptr);
        root.setProperty ("description", description, nullptr);
        juce::ValueTree plugins ("Plugins");
        juce::ValueTree plugin ("Plugin");
        plugin.setProperty ("state", state, nullptr);
        plugins.appendChild (plugin, nullptr);
        root.appendChild (plugins, nullptr);
        EXPECT_TRUE (StoredFileWriter::writeTree (file, root).wasOk());
    }

    /** Selects the browser's row of that name and clicks "New Project". */
    void templateChooseRow (TemplateBrowser& browser, const juce::String& name)
    {
        // indexOf() gives -1 for a name that is not listed, and the assertion then leaves this
        // helper before anything is selected or clicked.
        const auto row = templateRowNames (browser).indexOf (name);
        ASSERT_GE (row, 0) << name;
        browser.templateList->selectRow (row);
        // triggerClick() posts the click instead of running it here, so callers have to pump
        // messages before they look for its effect.
        browser.newButton.triggerClick();
    }
}

TEST (GuiTemplateDialogs, TheBrowserListsEmptyProjectAndOneRowPerFileAndStartsAnUntitledProject)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ManagerFixture f;
    auto& projects = *f.model->getProjectManager();

    // Without a templates folder there is nothing to choose: an empty project at once.
    ASSERT_FALSE (getTemplatesFolder().exists());
    // Has to run before the folder is created below, as its absence is what makes the call return
    // no dialog.
    EXPECT_EQ (showNewProjectDialog (projects), nullptr);

    const auto folder = getTemplatesFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // The upper-case extension is deliberate: the row must read "Festival", without the extension
    // in either case.
    templateFileWith (folder.getChildFile ("Festival.RACK2"), "Two stages, eight chains");
    templateFileWith (folder.getChildFile ("Bare.rack2"), {});
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("not a project"));
    const auto locked = templateFileWith (folder.getChildFile ("Locked.rack2"), "locked away");
    ASSERT_TRUE (locked.setReadOnly (true));
    // Mode 0 takes away all access. A process running as root can still read the file, so the test
    // checks this row only by its name and not by its description.
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    juce::Component::SafePointer<juce::DialogWindow> dialog (showNewProjectDialog (projects));
    ASSERT_TRUE (pumpUntil ([&] { return templateDialogIsOpen (dialog); }));
    EXPECT_EQ (dialog->getName(), "New Project");
    auto* browser = templateDialogContent<TemplateBrowser> (dialog);
    ASSERT_NE (browser, nullptr);

    // Five rows: "Empty Project" and the four files. Waiting for the count as well as the end of
    // loading ensures the rows have arrived.
    ASSERT_TRUE (pumpUntil ([&] { return ! browser->isStillLoading() && browser->getNumRows() == 5; }));
    auto names = templateRowNames (*browser);
    EXPECT_EQ (names[0], "Empty Project");
    // Sorted ignoring case, so the comparison does not depend on the order in which files were
    // listed. The first row is checked before this, since sorting moves it.
    names.sort (true);
    EXPECT_EQ (names, juce::StringArray ({ "Bare", "Empty Project", "Festival", "Locked", "notes" }))
        << "one row per file of any extension; an unreadable file keeps its row";

    // Looks the row up by name on each call, as the file rows may stand in any order. A missing
    // name would give index -1, an invalid child and an empty text, which is why the names are
    // compared first.
    const auto descriptionOf = [&] (const juce::String& name)
    {
        return browser->getTemplates().getChild (templateRowNames (*browser).indexOf (name))["description"].toString();
    };

    EXPECT_EQ (descriptionOf ("Festival"), "Two stages, eight chains");
    EXPECT_EQ (descriptionOf ("Bare"), "");
    EXPECT_EQ (descriptionOf ("notes"), "");

    browser->templateList->selectRow (templateRowNames (*browser).indexOf ("Festival"));
    pumpFor (100);
    VirtualDisplay::saveSnapshot (*dialog, "GuiTemplateDialogs-browser");

    templateChooseRow (*browser, "Festival");
    // The dialog's closing and the project's loading both follow from the posted click, so the
    // wait covers both.
    ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr && projects.getProject().getDescription() == "Two stages, eight chains"; }));
    EXPECT_EQ (projects.getProject().getFile(), juce::File()) << "a project from a template is untitled";
    // The template itself must not appear among the recent projects either.
    EXPECT_TRUE (projects.getRecentProjects().isEmpty());

    // No row selected: the same as "Empty Project". Cancel: nothing.
    dialog = showNewProjectDialog (projects);
    browser = templateDialogContent<TemplateBrowser> (dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getSelectedTemplate(), juce::File());
    browser->cancelButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
    // The description from the earlier template shows that Cancel left the open project in place.
    EXPECT_EQ (projects.getProject().getDescription(), "Two stages, eight chains");

    // Restores normal access after the chmod to 0 above: the owner reads and writes, others read.
    chmod (locked.getFullPathName().toRawUTF8(), 0644);
}

TEST (GuiTemplateDialogs, SaveAsTemplateWithAnEmptyNameThenNewProjectFromIt)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ManagerFixture f;
    auto& projects = *f.model->getProjectManager();
    ASSERT_TRUE (projects.closeProject (false));   // the empty start-up project, unchanged
    // Differs from the text typed into the form, so a template description that leaked into the
    // open project would show.
    projects.getProject().setDescription ("tonight");

    juce::Component::SafePointer<juce::DialogWindow> dialog (showNewTemplateDialog (projects));
    ASSERT_TRUE (pumpUntil ([&] { return templateDialogIsOpen (dialog); }));
    EXPECT_EQ (dialog->getName(), "New Template");
    auto* form = templateDialogContent<NewTemplateComponent> (dialog);
    ASSERT_NE (form, nullptr);

    // Typed through the editors: no name, a two-line description.
    form->descEditor.grabKeyboardFocus();
    // The line break is part of the test: the same two lines must come back after the template is
    // saved and loaded again.
    form->descEditor.insertTextAtCaret ("Festival rig\nwith spare chains");
    pumpFor (100);
    VirtualDisplay::saveSnapshot (*dialog, "GuiTemplateDialogs-new-template");

    form->saveButton.triggerClick();
    // The name field stays empty, so the file is expected under the fallback name "New Template".
    const auto saved = getTemplatesFolder().getChildFile ("New Template.RACK2");
    ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr && saved.existsAsFile(); }));
    EXPECT_EQ (projects.getProject().getDescription(), "tonight") << "the project keeps its own description";

    // Cancel saves nothing.
    dialog = showNewTemplateDialog (projects);
    form = templateDialogContent<NewTemplateComponent> (dialog);
    ASSERT_NE (form, nullptr);
    form->nameEditor.insertTextAtCaret ("Unused");
    form->cancelButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
    // Lets messages still in the queue run first; otherwise a save posted by the dialog could come
    // after the check for the file.
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_FALSE (getTemplatesFolder().getChildFile ("Unused.RACK2").exists());

    // New Project from it: untitled, with the template's description.
    dialog = showNewProjectDialog (projects);
    auto* browser = templateDialogContent<TemplateBrowser> (dialog);
    ASSERT_NE (browser, nullptr);
    // Two rows: "Empty Project" and the template saved above.
    ASSERT_TRUE (pumpUntil ([&] { return ! browser->isStillLoading() && browser->getNumRows() == 2; }));
    // The description typed above is an edit of the open project: leaving it asks first.
    ScriptedPrompts::current().expectYesNoCancel (2);
    templateChooseRow (*browser, "New Template");
    ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr && projects.getProject().getDescription() == "Festival rig\nwith spare chains"; }));
    EXPECT_EQ (ScriptedPrompts::current().getRequests().back().title, "Save Project?");
    EXPECT_EQ (projects.getProject().getFile(), juce::File());
    EXPECT_EQ (projects.getProject().getName(), "No Project");
}

TEST (GuiTemplateDialogs, FiftyLargeTemplatesFillTheOpenDialogAsTheSearchThreadReadsEachOnce)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ManagerFixture f;

    constexpr int numTemplates = 50;
    const auto folder = getTemplatesFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // The cast applies before the shift: 4 << 20 is 4,194,304 bytes, or 4 MiB.
    juce::MemoryBlock state ((size_t) 4 << 20);
    // The fixed seed gives the same bytes on every run, and random bits hardly compress, so the
    // files stay large on disk.
    juce::Random (7).fillBitsRandomly (state.getData(), state.getSize());
    juce::StringArray expectedNames { "Empty Project" };

    for (int i = 1; i <= numTemplates; ++i)
    {
        // Padding to two digits makes alphabetical order match numerical order: "Show 07" comes
        // before "Show 10". Row n is therefore template n, which later checks rely on.
        const auto name = "Show " + juce::String (i).paddedLeft ('0', 2);
        templateWriteLarge (folder.getChildFile (name + ".rack2"), "Rig number " + juce::String (i), state);
        expectedNames.add (name);
    }

    ASSERT_GT (folder.getChildFile ("Show 01.rack2").getSize(), (juce::int64) 4 << 20);

    // The dialog is up and painting before a single file is read.
    TemplateReadGate gate;
    // The gate starts with no permits, so the first read blocks until allow() is called.
    juce::Component::SafePointer<juce::DialogWindow> dialog (templateDialogWith (gate.reader()));
    auto* browser = templateDialogContent<TemplateBrowser> (dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getNumRows(), 1) << "only \"Empty Project\" when the call returns";
    // A waiting reader proves that the search has reached its first file, so the single row is not
    // just a sign that it has yet to start.
    ASSERT_TRUE (pumpUntil ([&] { return templateDialogIsOpen (dialog) && gate.isWaiting(); }));
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (browser->getNumRows(), 1);
    EXPECT_TRUE (browser->isStillLoading());
    VirtualDisplay::saveSnapshot (*dialog, "GuiTemplateDialogs-fifty-opened");

    // Twenty files read: twenty rows more, and the dialog still loading.
    gate.allow (20);
    // 21 rows are "Empty Project" and the 20 files let through. The next read blocks at the gate,
    // so the loading state checked below cannot change in the meantime.
    ASSERT_TRUE (pumpUntil ([&] { return browser->getNumRows() == 21; }));
    EXPECT_TRUE (browser->isStillLoading());
    VirtualDisplay::saveSnapshot (*dialog, "GuiTemplateDialogs-fifty-partial");

    // Far more than the 30 files left, so a repeated read would go through and show up in the
    // counts instead of waiting at the gate.
    gate.allow (1000);
    ASSERT_TRUE (pumpUntil ([&] { return ! browser->isStillLoading() && browser->getNumRows() == numTemplates + 1; }));
    pumpFor (200);   // further listing changes read nothing again

    const auto reads = gate.takeReads();
    // The map is keyed by file name, so its size is the number of different files read; the loop
    // then checks that none was read twice.
    EXPECT_EQ ((int) reads.size(), numTemplates);
    for (const auto& [file, count] : reads)
        EXPECT_EQ (count, 1) << file;
    // One name means that every recorded read ran on the search thread and none on the message
    // thread.
    EXPECT_EQ (gate.threadNames, juce::StringArray ({ "TemplateSearchThread" }));

    auto names = templateRowNames (*browser);
    EXPECT_EQ (names, expectedNames);
    // Row 0 is "Empty Project", so row n must carry the description written for template n.
    for (int row = 1; row <= numTemplates; ++row)
        EXPECT_EQ (browser->getTemplates().getChild (row)["description"].toString(), "Rig number " + juce::String (row));

    browser->templateList->selectRow (3);
    pumpFor (100);
    VirtualDisplay::saveSnapshot (*dialog, "GuiTemplateDialogs-fifty-filled");
    browser->cancelButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));

    // A file that changed is read again in the next dialog, the unchanged ones are not; a new
    // one is read once.
    templateWriteLarge (folder.getChildFile ("Show 07.rack2"), "Rig number 7, revised", state);
    templateFileWith (folder.getChildFile ("Show 51.rack2"), "Newcomer");

    TemplateReadGate again;
    // Permits are given before the dialog exists, so this time nothing holds the reads back.
    again.allow (1000);
    dialog = templateDialogWith (again.reader());
    browser = templateDialogContent<TemplateBrowser> (dialog);
    ASSERT_NE (browser, nullptr);
    // 52 rows: "Empty Project", the 50 earlier templates and the new one.
    ASSERT_TRUE (pumpUntil ([&] { return ! browser->isStillLoading() && browser->getNumRows() == numTemplates + 2; }));
    pumpFor (200);

    // Compares the whole map, so a read of any of the 49 unchanged files would fail here. Their
    // rows must come from results that outlived the first dialog.
    EXPECT_EQ (again.takeReads(), (std::map<juce::String, int> { { "Show 07.rack2", 1 }, { "Show 51.rack2", 1 } }));
    EXPECT_EQ (browser->getTemplates().getChild (7)["description"].toString(), "Rig number 7, revised");
    EXPECT_EQ (browser->getTemplates().getChild (51)["description"].toString(), "Newcomer");

    // Closed before the test ends, because the browser's reader points at the local gate.
    browser->cancelButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
}

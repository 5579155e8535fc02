/*
 * Lists the templates folder and hands the chosen file to a callback. The directory scan reports
 * to changeListenerCallback, which queues new or changed files in FileReadQueue; the search thread
 * that scans also reads them, and handleAsyncUpdate stores the results and rebuilds the rows. Rows
 * are derived from the listing and the stored records, with "Empty Project" in front. The records
 * outlive a browser, so the next one reads just the files whose stamp has changed.
 */
#include "app/TemplateBrowser.h"

#include "project/ProjectManager.h"

#include <deque>
#include <map>

/** A file as the listing saw it: a file whose size or modification time differ has changed. */
struct TemplateFileStamp
{
    juce::int64 size = 0;
    juce::Time modified;

    bool operator== (const TemplateFileStamp& other) const noexcept
    {
        return size == other.size && modified == other.modified;
    }
};

namespace
{
    const juce::Identifier templateRowType ("template");
    const juce::Identifier templateNameKey ("Name");
    const juce::Identifier templatePathKey ("Path");
    const juce::Identifier templateDescriptionKey ("description");

    void setUpBrowserLabel (juce::Label& label, float fontHeight, juce::Rectangle<int> bounds)
    {
        label.setFont (juce::Font (fontHeight, juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        label.setBounds (bounds);
    }

    /** What a template file held when it was last read: its root properties, none for a file
        that is not a readable project. */
    struct TemplateFileRecord
    {
        TemplateFileStamp stamp;
        juce::NamedValueSet properties;
    };

    /** The records of every template file read so far, by full path, for all browsers of the
        program. Message thread only. */
    std::map<juce::String, TemplateFileRecord>& templateFileRecords()
    {
        static std::map<juce::String, TemplateFileRecord> records;
        return records;
    }
}

//==============================================================================
/** The files waiting to be read and the results waiting for the message thread. The search
    thread reads one file per time slice, outside the lock; each result wakes the browser's
    async update. */
class TemplateBrowser::FileReadQueue final : public juce::TimeSliceClient
{
public:
    struct Job
    {
        juce::File file;
        // The stamp from the listing, not from the time of reading: if the file changes while it
        // waits, the next listing's stamp differs from the recorded one and the file is read
        // again.
        TemplateFileStamp stamp;
    };

    struct Result
    {
        Job job;
        juce::NamedValueSet properties;
    };

    FileReadQueue (TemplateReader readerToUse, juce::AsyncUpdater& resultsReady)
        : reader (std::move (readerToUse)), onResult (resultsReady) {}

    /** Message thread. */
    void add (Job job)
    {
        const juce::ScopedLock sl (lock);
        pending.push_back (std::move (job));
    }

    /** The files queued and not yet taken back as results, with the stamp they were queued
        with. Message thread only. */
    std::map<juce::String, TemplateFileStamp> queuedStamps;

    /** Message thread. */
    std::vector<Result> takeResults()
    {
        const juce::ScopedLock sl (lock);
        std::vector<Result> taken;
        // Takes all results at once, because several triggers of the async update can merge into
        // one call.
        taken.swap (results);
        return taken;
    }

    /** The "TemplateSearchThread". */
    int useTimeSlice() override
    {
        Job job;

        {
            const juce::ScopedLock sl (lock);

            // The return value is the wait in milliseconds before the thread calls again.
            if (pending.empty())
                return idleWaitMs;

            // Taken out under the lock so that the read below runs without it; otherwise a slow
            // file would block add and takeResults on the message thread.
            job = pending.front();
            pending.pop_front();
        }

        // Starts without properties, so a failed read still yields a result. It is recorded as an
        // empty entry, which keeps the file from being read again until its stamp changes.
        Result result { job, {} };
        juce::ValueTree row (templateRowType);

        // Copies the root's properties alone; any children the reader put into row are dropped
        // with it.
        if (reader (job.file, row))
            for (int i = 0; i < row.getNumProperties(); ++i)
                result.properties.set (row.getPropertyName (i), row.getProperty (row.getPropertyName (i)));

        bool morePending = false;

        {
            const juce::ScopedLock sl (lock);
            results.push_back (std::move (result));
            morePending = ! pending.empty();
        }

        // Triggered after the result is stored, so the update that follows finds it.
        onResult.triggerAsyncUpdate();
        // Zero asks for the next slice at once, which still lets the directory scan take its turn
        // between files.
        return morePending ? 0 : idleWaitMs;
    }

private:
    // New work moves the client to the front of the thread's queue; this only bounds the wait.
    static constexpr int idleWaitMs = 500;

    const TemplateReader reader;
    // Held by reference: the updater must outlive the search thread's use of this queue.
    juce::AsyncUpdater& onResult;
    juce::CriticalSection lock;
    std::deque<Job> pending;
    std::vector<Result> results;
};

//==============================================================================
TemplateBrowser::TemplateBrowser (std::function<void (juce::File)> callback, TemplateReader reader)
    : searchThread (std::make_unique<juce::TimeSliceThread> ("TemplateSearchThread")),
      directoryList (std::make_unique<juce::DirectoryContentsList> (nullptr, *searchThread)),
      readQueue (std::make_unique<FileReadQueue> (reader != nullptr ? std::move (reader) : TemplateReader (loadProjectTree),
                                                     static_cast<juce::AsyncUpdater&> (*this))),
      newButton ("newButton"),
      cancelButton ("cancelButton"),
      templateList (std::make_unique<juce::ListBox> ("templateList", this)),
      projectLabel ("projectLabel", "New Project"),
      templatesLabel ("tempLabel", "Templates:"),
      onChosen (std::move (callback))
{
    newButton.setButtonText ("New Project");
    cancelButton.setButtonText ("Cancel");
    templateList->setRowHeight (48);
    setUpBrowserLabel (projectLabel, 24.0f, { 4, 2, 164, 24 });
    setUpBrowserLabel (templatesLabel, 15.0f, { 4, 32, 150, 24 });

    for (auto* child : std::initializer_list<juce::Component*> { &newButton, &cancelButton, templateList.get(),
                                                                 &projectLabel, &templatesLabel })
        addAndMakeVisible (child);

    newButton.addListener (this);
    cancelButton.addListener (this);
    setSize (400, 400);

    rebuildRows();   // "Empty Project" before the first listing reports
    // Registered before the directory is set, so that the first report is not missed.
    directoryList->addChangeListener (this);
    directoryList->setDirectory (getTemplatesFolder(), false, true);
    searchThread->addTimeSliceClient (readQueue.get());
    // Started once the listener and the queue are in place, as both the scan and the reads run on
    // this thread.
    searchThread->startThread();
    templateList->setModel (this);
}

TemplateBrowser::~TemplateBrowser()
{
    // A file being read is finished first (a read stops at the limit of the root's
    // properties): a thread stopped by force could end the process.
    searchThread->stopThread (4000);
    searchThread->removeTimeSliceClient (readQueue.get());
    // Comes after the thread has stopped: a read finishing later could trigger another update for
    // a browser being destroyed.
    cancelPendingUpdate();
    directoryList->removeChangeListener (this);
    // Keeps the list from calling back into this object while the members are destroyed.
    templateList->setModel (nullptr);
    newButton.removeListener (this);
    cancelButton.removeListener (this);
}

bool TemplateBrowser::isStillLoading() const
{
    // Covers three stages: the scan is running, its latest count has not reached
    // changeListenerCallback, or queued files have not come back through handleAsyncUpdate.
    return directoryList->isStillLoading() || numFilesListed != directoryList->getNumFiles()
            || numReadsOutstanding > 0;
}

juce::File TemplateBrowser::getSelectedTemplate() const
{
    const auto row = templateList->getSelectedRow();

    // No selection gives an empty file, the same answer as "Empty Project", so a caller cannot
    // tell the two apart.
    if (row < 0 || row >= templates.getNumChildren())
        return {};

    const auto path = templates.getChild (row)[templatePathKey].toString();
    // juce::File expects an absolute path, so the empty path of "Empty Project" is turned into an
    // empty file here.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

int TemplateBrowser::getNumRows()
{
    return templates.getNumChildren();
}

void TemplateBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A row number past the end gives an invalid tree, whose properties read as empty text.
    const auto item = templates.getChild (row);

    g.fillAll (juce::Colour (60, 60, 60));
    g.setColour (juce::Colours::black);
    g.drawRect (0, 0, width, height, 1);

    // Half transparent and drawn over the grey fill and the outline, so both still show through.
    if (selected)
        g.fillAll (juce::Colour (0xffa9b3c2).withAlpha (0.5f));

    g.setFont (20.0f);
    g.setColour (selected ? juce::Colours::black : juce::Colours::white);
    // In a row 48 high the name takes y 4 to 28 and the description the lower half from 24.
    g.drawFittedText (item[templateNameKey].toString(), 8, 4, width - 3, height / 2, juce::Justification::centredLeft, 1, 0.8f);

    g.setFont (13.0f);
    g.setColour (selected ? juce::Colour (15, 15, 15) : juce::Colour (150, 150, 150));
    g.drawFittedText (item[templateDescriptionKey].toString(), 8, height / 2, width - 3, height / 2,
                      juce::Justification::centredLeft, 1, 0.8f);
}

void TemplateBrowser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The listing grows while the folder is scanned: only files not read yet, or changed since,
    // are queued, each once.
    const auto& records = templateFileRecords();
    // Kept for rebuildRows and for isStillLoading, which compares it with the live count.
    numFilesListed = directoryList->getNumFiles();
    bool queued = false;

    for (int i = 0; i < numFilesListed; ++i)
    {
        juce::DirectoryContentsList::FileInfo info;

        if (! directoryList->getFileInfo (i, info))
            continue;

        const auto file = directoryList->getFile (i);
        const auto path = file.getFullPathName();
        const TemplateFileStamp stamp { info.fileSize, info.modificationTime };

        // Already read with this stamp, by this browser or an earlier one.
        if (const auto known = records.find (path); known != records.end() && known->second.stamp == stamp)
            continue;

        auto& queuedStamps = readQueue->queuedStamps;

        // Waiting with this same stamp; a file queued under an older stamp passes and is queued
        // again.
        if (const auto waiting = queuedStamps.find (path); waiting != queuedStamps.end() && waiting->second == stamp)
            continue;

        // The stamp, the job and the count belong together, and handleAsyncUpdate settles them.
        // The count is of jobs, not files: one file queued under two stamps counts as two.
        queuedStamps[path] = stamp;
        readQueue->add ({ file, stamp });
        ++numReadsOutstanding;
        queued = true;
    }

    if (queued)
        searchThread->moveToFrontOfQueue (readQueue.get());

    // Needed even when nothing was queued: files recorded by an earlier browser get their rows
    // here without a read.
    rebuildRows();
}

void TemplateBrowser::handleAsyncUpdate()
{
    auto& records = templateFileRecords();

    for (auto& result : readQueue->takeResults())
    {
        const auto path = result.job.file.getFullPathName();
        records[path] = { result.job.stamp, std::move (result.properties) };

        auto& queuedStamps = readQueue->queuedStamps;

        // Erased when the stamps match. If the file was queued again with a newer stamp, the entry
        // belongs to that later job and has to stay, or the file could be queued twice.
        if (const auto waiting = queuedStamps.find (path); waiting != queuedStamps.end() && waiting->second == result.job.stamp)
            queuedStamps.erase (waiting);

        --numReadsOutstanding;
    }

    rebuildRows();
}

void TemplateBrowser::rebuildRows()
{
    // Rows come and go while the folder is read: the selection follows its file.
    const auto selectedRow = templateList->getSelectedRow();
    // Read before templates is replaced, as selectedRow refers to the old rows.
    const auto selectedPath = selectedRow >= 0 ? templates.getChild (selectedRow)[templatePathKey].toString() : juce::String();

    templates = juce::ValueTree ("templateList");

    juce::ValueTree empty (templateRowType);
    empty.setProperty (templateNameKey, "Empty Project", nullptr);
    empty.setProperty (templatePathKey, juce::String(), nullptr);
    templates.appendChild (empty, nullptr);

    const auto& records = templateFileRecords();
    // "Empty Project" is row 0 in each rebuild and has no path, so it is matched by number; other
    // rows are found again by path below.
    int rowToSelect = selectedRow == 0 ? 0 : -1;

    for (int i = 0; i < numFilesListed; ++i)
    {
        const auto file = directoryList->getFile (i);
        const auto record = records.find (file.getFullPathName());

        // Listed but not read yet: its row appears once handleAsyncUpdate has stored the record.
        if (record == records.end())
            continue;

        juce::ValueTree row (templateRowType);

        for (const auto& property : record->second.properties)
            row.setProperty (property.name, property.value, nullptr);

        // Set after the file's own properties, so that a "Name" or "Path" stored in the file
        // cannot replace the real ones.
        row.setProperty (templateNameKey, file.getFileNameWithoutExtension(), nullptr);
        row.setProperty (templatePathKey, file.getFullPathName(), nullptr);

        // The count before appending is the new row's number: with "Empty Project" and two
        // templates in place it is 3.
        if (selectedPath.isNotEmpty() && file.getFullPathName() == selectedPath)
            rowToSelect = templates.getNumChildren();

        templates.appendChild (row, nullptr);
    }

    // Must precede selectRow, because the list has to know the new row count before it can select
    // a row beyond the old end.
    templateList->updateContent();

    // If the selected file was row 2 and a file listed before it has now been read, it is row 3
    // and the selection moves along. A file that has gone gives -1 and clears the selection.
    if (rowToSelect != selectedRow)
    {
        if (rowToSelect >= 0)
            templateList->selectRow (rowToSelect);
        else
            templateList->deselectAllRows();
    }

    // The text of a row can change while the row count stays the same.
    templateList->repaint();
}

void TemplateBrowser::buttonClicked (juce::Button* button)
{
    if (button == &newButton)
    {
        // Runs before closeDialog, while the selection can still be read.
        if (onChosen)
            onChosen (getSelectedTemplate());

        closeDialog (1);
    }
    else if (button == &cancelButton)
    {
        closeDialog (0);
    }
}

void TemplateBrowser::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff313131));
}

void TemplateBrowser::resized()
{
    newButton.setBounds (getWidth() - 245, getHeight() - 55, 164, 48);
    cancelButton.setBounds (getWidth() - 81, getHeight() - 55, 78, 48);
    // At 400 by 400 the list spans y 56 to 336, and the buttons start at 345.
    templateList->setBounds (2, 56, getWidth() - 4, getHeight() - 120);
}

void TemplateBrowser::closeDialog (int result)
{
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (result);
}

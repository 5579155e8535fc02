#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the "New Project" dialog: "Empty Project" and every file of the templates
    folder, each row with its name and the template's description, and the chosen template.

    The folder is listed on the "TemplateSearchThread", and the same thread reads each listed
    file's root properties (only the start of the file that holds them), one file at a time;
    each result reaches the rows on the message thread, so the dialog opens at once and fills
    as the files are read, and a file that is not yet read has no row. What was read is kept
    for the whole program by path, size and modification time: a file is read again only when
    it has changed, also in a later dialog. A file that is not a readable project keeps its
    row, with its name and no description. "New Project" hands the selected template's file to
    the callback (an empty file for "Empty Project" or no selection) and closes the dialog with
    result 1; "Cancel" closes it with result 0.
*/
class TemplateBrowser final : public juce::Component,
                              public juce::ListBoxModel,
                              public juce::ChangeListener,
                              public juce::Button::Listener,
                              private juce::AsyncUpdater
{
public:
    /** Copies a template file's root properties into the row; false for a file that is not a
        readable project. Called on the "TemplateSearchThread". */
    using TemplateReader = std::function<bool (const juce::File&, juce::ValueTree& row)>;

    /** Without a reader, files are read with loadProjectTree. */
    explicit TemplateBrowser (std::function<void (juce::File)> onChosen, TemplateReader reader = {});
    ~TemplateBrowser() override;

    /** The selected row's template file; empty for "Empty Project" or no selection. */
    juce::File getSelectedTemplate() const;

    /** The rows: children "template" with "Name", "Path" and the template's root properties. */
    const juce::ValueTree& getTemplates() const noexcept   { return templates; }

    /** True while the folder is still being listed or a listed file is still being read. */
    bool isStillLoading() const;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    class FileReadQueue;

    void closeDialog (int result);
    void handleAsyncUpdate() override;
    void rebuildRows();

    juce::ValueTree templates { "templateList" };
    std::unique_ptr<juce::TimeSliceThread> searchThread;
    std::unique_ptr<juce::DirectoryContentsList> directoryList;
    std::unique_ptr<FileReadQueue> readQueue;
    int numFilesListed = 0;
    int numReadsOutstanding = 0;

public:
    juce::TextButton newButton;
    juce::TextButton cancelButton;
    std::unique_ptr<juce::ListBox> templateList;
    juce::Label projectLabel;
    juce::Label templatesLabel;

private:
    std::function<void (juce::File)> onChosen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemplateBrowser)
};

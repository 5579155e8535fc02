#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the "New Project" dialog: "Empty Project" and every file of the templates
    folder, each row with its name and the template's description, and the chosen template.

    The folder is scanned on the "TemplateSearchThread"; every change of the listing rebuilds
    the rows on the message thread. A file that is not a readable project keeps its row, with
    its name and no description. "New Project" hands the selected template's file to the
    callback (an empty file for "Empty Project" or no selection) and closes the dialog with
    result 1; "Cancel" closes it with result 0.
*/
class TemplateBrowser final : public juce::Component,
                              public juce::ListBoxModel,
                              public juce::ChangeListener,
                              public juce::Button::Listener
{
public:
    explicit TemplateBrowser (std::function<void (juce::File)> onChosen);
    ~TemplateBrowser() override;

    /** The selected row's template file; empty for "Empty Project" or no selection. */
    juce::File getSelectedTemplate() const;

    /** The rows: children "template" with "Name", "Path" and the template's root properties. */
    const juce::ValueTree& getTemplates() const noexcept   { return templates; }

    /** True while the folder is still being scanned. */
    bool isStillLoading() const                          { return directoryList->isStillLoading(); }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void closeDialog (int result);

    juce::ValueTree templates { "templateList" };
    std::unique_ptr<juce::TimeSliceThread> searchThread;
    std::unique_ptr<juce::DirectoryContentsList> directoryList;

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

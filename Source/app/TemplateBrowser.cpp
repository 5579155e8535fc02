#include "app/TemplateBrowser.h"

#include "project/ProjectManager.h"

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
}

TemplateBrowser::TemplateBrowser (std::function<void (juce::File)> callback)
    : searchThread (std::make_unique<juce::TimeSliceThread> ("TemplateSearchThread")),
      directoryList (std::make_unique<juce::DirectoryContentsList> (nullptr, *searchThread)),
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

    changeListenerCallback (nullptr);   // "Empty Project" before the first scan reports
    directoryList->addChangeListener (this);
    directoryList->setDirectory (getTemplatesFolder(), false, true);
    searchThread->startThread();
    templateList->setModel (this);
}

TemplateBrowser::~TemplateBrowser()
{
    searchThread->stopThread (100);
    directoryList->removeChangeListener (this);
    templateList->setModel (nullptr);
    newButton.removeListener (this);
    cancelButton.removeListener (this);
}

juce::File TemplateBrowser::getSelectedTemplate() const
{
    const auto row = templateList->getSelectedRow();

    if (row < 0 || row >= templates.getNumChildren())
        return {};

    const auto path = templates.getChild (row)[templatePathKey].toString();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

int TemplateBrowser::getNumRows()
{
    return templates.getNumChildren();
}

void TemplateBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto item = templates.getChild (row);

    g.fillAll (juce::Colour (60, 60, 60));
    g.setColour (juce::Colours::black);
    g.drawRect (0, 0, width, height, 1);

    if (selected)
        g.fillAll (juce::Colour (0xffa9b3c2).withAlpha (0.5f));

    g.setFont (20.0f);
    g.setColour (selected ? juce::Colours::black : juce::Colours::white);
    g.drawFittedText (item[templateNameKey].toString(), 8, 4, width - 3, height / 2, juce::Justification::centredLeft, 1, 0.8f);

    g.setFont (13.0f);
    g.setColour (selected ? juce::Colour (15, 15, 15) : juce::Colour (150, 150, 150));
    g.drawFittedText (item[templateDescriptionKey].toString(), 8, height / 2, width - 3, height / 2,
                      juce::Justification::centredLeft, 1, 0.8f);
}

void TemplateBrowser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    templates = juce::ValueTree ("templateList");

    juce::ValueTree empty (templateRowType);
    empty.setProperty (templateNameKey, "Empty Project", nullptr);
    empty.setProperty (templatePathKey, juce::String(), nullptr);
    templates.appendChild (empty, nullptr);

    for (int i = 0; i < directoryList->getNumFiles(); ++i)
    {
        const auto file = directoryList->getFile (i);
        juce::ValueTree row (templateRowType);
        loadProjectTree (file, row);
        row.setProperty (templateNameKey, file.getFileNameWithoutExtension(), nullptr);
        row.setProperty (templatePathKey, file.getFullPathName(), nullptr);
        templates.appendChild (row, nullptr);
    }

    templateList->updateContent();
    templateList->repaint();
}

void TemplateBrowser::buttonClicked (juce::Button* button)
{
    if (button == &newButton)
    {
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
    templateList->setBounds (2, 56, getWidth() - 4, getHeight() - 120);
}

void TemplateBrowser::closeDialog (int result)
{
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (result);
}

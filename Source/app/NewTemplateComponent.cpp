/*
 * Builds a small form and turns its two buttons into a callback and a modal result. The
 * constructor prepares the fields and registers for clicks; its final setSize triggers resized,
 * which places the editors and buttons. buttonClicked then decides the outcome, and closeDialog
 * passes it to the enclosing dialog.
 */
#include "app/NewTemplateComponent.h"

namespace
{
    // The bounds given here are final: resized does not move the labels.
    void setUpTemplateLabel (juce::Label& label, float fontHeight, juce::Rectangle<int> bounds)
    {
        label.setFont (juce::Font (fontHeight, juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        label.setBounds (bounds);
    }

    void setUpTemplateEditor (juce::TextEditor& editor, bool multiLine, const juce::String& tooltip)
    {
        // The second argument switches word wrap, so the description wraps and the name stays on
        // one line.
        editor.setMultiLine (multiLine, multiLine);
        editor.setReturnKeyStartsNewLine (multiLine);
        editor.setReadOnly (false);
        editor.setScrollbarsShown (true);
        editor.setCaretVisible (true);
        editor.setPopupMenuEnabled (true);
        editor.setText ({});
        editor.setTooltip (tooltip);
    }
}

NewTemplateComponent::NewTemplateComponent (std::function<void (juce::String, juce::String)> callback)
    : nameEditor ("nameEditor"),
      nameLabel ("nameLabel", "Template Name:"),
      descEditor ("descEditor"),
      descLabel ("descLabel", "Description:"),
      titleLabel ("new label", "New Template"),
      saveButton ("btnSave"),
      cancelButton ("btnCancel"),
      onDone (std::move (callback))
{
    // Checks in debug builds; buttonClicked tests again, so an empty callback is skipped in
    // release builds.
    jassert (onDone != nullptr);

    setUpTemplateEditor (nameEditor, false, "Name of the new template");
    setUpTemplateEditor (descEditor, true, "Describe the template");
    setUpTemplateLabel (nameLabel, 15.0f, { 6, 23, 150, 24 });
    setUpTemplateLabel (descLabel, 15.0f, { 7, 76, 150, 24 });
    setUpTemplateLabel (titleLabel, 20.0f, { 2, 0, 150, 24 });
    saveButton.setButtonText ("Save");
    cancelButton.setButtonText ("Cancel");

    for (auto* child : std::initializer_list<juce::Component*> { &nameEditor, &nameLabel, &descEditor, &descLabel,
                                                                 &titleLabel, &saveButton, &cancelButton })
        addAndMakeVisible (child);

    saveButton.addListener (this);
    cancelButton.addListener (this);
    setSize (400, 200);
}

NewTemplateComponent::~NewTemplateComponent()
{
    saveButton.removeListener (this);
    cancelButton.removeListener (this);
}

void NewTemplateComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff313131));
}

void NewTemplateComponent::resized()
{
    nameEditor.setBounds (10, 47, getWidth() - 20, 24);
    descEditor.setBounds (11, 100, getWidth() - 20, 63);
    // At 400 by 200, Save spans x 50 to 200 and Cancel 200 to 350, both at y 170, 7 pixels below
    // the description.
    saveButton.setBounds (50, getHeight() - 30, 150, 24);
    cancelButton.setBounds (getWidth() - 200, getHeight() - 30, 150, 24);
}

void NewTemplateComponent::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
    {
        auto name = nameEditor.getText();

        // Applies to a field without characters; a name made of spaces is kept.
        if (name.isEmpty())
            name = "New Template";

        // Called before closeDialog, since ending the modal state can lead to the deletion of this
        // component.
        if (onDone)
            onDone (name, descEditor.getText());

        closeDialog (1);
    }
    else if (button == &cancelButton)
    {
        closeDialog (0);
    }
}

void NewTemplateComponent::closeDialog (int result)
{
    // Without an enclosing DialogWindow nothing is closed.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (result);
}

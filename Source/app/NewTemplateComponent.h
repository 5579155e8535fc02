#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the "New Template" dialog: asks for a template name and a description.

    "Save" hands the name ("New Template" when the name field is empty) and the description to
    the callback and closes the dialog with result 1; "Cancel" closes it with result 0 and calls
    nothing. Message thread.
*/
class NewTemplateComponent final : public juce::Component,
                                   public juce::Button::Listener
{
public:
    explicit NewTemplateComponent (std::function<void (juce::String name, juce::String description)> onDone);
    ~NewTemplateComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::TextEditor nameEditor;
    juce::Label nameLabel;
    juce::TextEditor descEditor;
    juce::Label descLabel;
    juce::Label titleLabel;
    juce::TextButton saveButton;
    juce::TextButton cancelButton;

private:
    void closeDialog (int result);

    std::function<void (juce::String, juce::String)> onDone;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewTemplateComponent)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Cue;
class OSCCueSender;
struct OscDestination;

/** The list of OSC destinations of the cue lists, opened from an OSC send cue's page in a
    call-out box: every destination as "name - address:port", "Add New Destination" with the
    three fields' values, "Remove Destination" of the selected row, and the selected destination
    edited in place as its fields are typed.

    It reaches the destinations through the cue it was opened for (its list's manager) and does
    nothing once the cue is gone. Typing changes the selected destination only, never one while
    none is selected. A port is taken only as a whole number from 1 to 65535; other text leaves
    the port as it was and the field shows it again on Return or when it loses focus. A selected
    destination that left the list (removed elsewhere) is no longer edited. Message thread only.
*/
class OscDestinationEditor final : public juce::Component,
                                   public juce::ListBoxModel,
                                   private juce::Button::Listener,
                                   private juce::TextEditor::Listener
{
public:
    /** The editor of the destinations that the cue's list reaches (the cue may be null). */
    explicit OscDestinationEditor (Cue* cueOpenedFor);
    ~OscDestinationEditor() override;

    /** The port text as a port: a whole number from 1 to 65535, else -1. */
    static int parsePort (const juce::String& text);

    /** The destination edited by typing; null when none is selected. */
    OscDestination* getSelectedDestination() const;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    OSCCueSender* getSender() const;
    void showSelectedInFields();
    void addDestination();
    void removeSelectedDestination();

    juce::WeakReference<Cue> cue;
    OscDestination* selected = nullptr;   // an entry of the sender's list, checked before each use

    juce::ListBox list;
    juce::TextEditor ipField;
    juce::Label ipCaption;
    juce::TextEditor portField;
    juce::Label portCaption;
    juce::TextButton addButton;
    juce::TextButton removeButton;
    juce::TextEditor nameField;
    juce::Label nameCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscDestinationEditor)
};

#pragma once

#include "ui/plugins/MidiSettingsTab.h"

/** The compact editor of a MIDI settings block's message filter: its power switch, the number of
    entries ("Filter is empty", "Filter has 3 Items") and "Edit", which opens the entries in a
    modal MidiFilterEditor window. Message thread only.
*/
class MidiFilterTab final : public MidiSettingsTab
{
public:
    MidiFilterTab();
    ~MidiFilterTab() override;

    void refresh() override;

    /** Opens the "Midi Filter Editor" window on the shown block (as "Edit" does); null without
        a block. The window deletes itself when dismissed. */
    juce::DialogWindow* openEditor();

    /** The editor window while it is open, else null. */
    juce::DialogWindow* getEditorWindow() const noexcept   { return editorWindow.getComponent(); }

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    juce::Label contentLabel;
    juce::TextButton editButton;
    juce::Component::SafePointer<juce::DialogWindow> editorWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiFilterTab)
};

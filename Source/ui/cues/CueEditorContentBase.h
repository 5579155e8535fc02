#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "services/ScopedListener.h"

class Cue;
class DataModule;

/** One page of a cue's editor. It holds its cue weakly and re-reads it (refresh) on every change
    message of the cue, so an edit made on one page, by a cue tick or by a sync shows on all of
    them. A page shows nothing and writes nothing once its cue is gone.

    What a page does: build its children in its constructor and call refresh() once at its end;
    set every control from the cue without notification in refresh(), so that a refresh never
    writes back; write to the cue through its setters, which broadcast and thereby refresh every
    page. Leaving a text field commits it as Return does. Message thread only. */
class CueEditorContentBase : public juce::Component,
                             public juce::ChangeListener,
                             public juce::TextEditor::Listener
{
public:
    /** The page of cueToEdit (null: an empty page) on the model root. */
    CueEditorContentBase (Cue* cueToEdit, DataModule& dataModule);
    ~CueEditorContentBase() override;

    /** Reads the cue into the page's controls, without notification; nothing once the cue is
        gone. */
    virtual void refresh() = 0;

    /** The edited cue while it exists, else null. */
    Cue* getCue() const noexcept                  { return cue.get(); }
    DataModule& getDataModule() const noexcept    { return dataModule; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    void paint (juce::Graphics&) override;

protected:
    /** Sets up a chooser of the page and shows it: not editable, its text centred-left, empty
        while nothing is chosen, "(no choices)" without items, at the bounds, telling the listener.
        Its name stays as declared. */
    juce::ComboBox& addChooser (juce::ComboBox& chooser, juce::Rectangle<int> bounds, juce::ComboBox::Listener& listener);

    /** Sets up a caption of the page and shows it: the text in the plain 15-point font,
        centred-left, not editable, at the bounds. Its name stays as declared. */
    juce::Label& addCaption (juce::Label& caption, const juce::String& text, juce::Rectangle<int> bounds);

    juce::WeakReference<Cue> cue;
    DataModule& dataModule;

private:
    std::optional<ScopedListener<Cue, juce::ChangeListener, juce::WeakReference<Cue>>> cueChanges;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueEditorContentBase)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Cue;
class CueBasicsEditor;
class DataModule;

/** The tabbed editor of one cue, in the lower part of a cue-list component: the pages of the
    cue's kind, then "Cue" (its number, name and times), then "Triggers" for a group. All pages
    are made at once and live as long as the editor; a cue's kind never changes, so the host
    makes a new editor when the selection changes instead of rebuilding this one.

    The tabbed component owns every page but "Cue", which the editor owns itself. The editor
    holds its cue weakly, as its pages do: once the cue is deleted they show what they showed
    and write nothing. Message thread only. */
class CueEditorBase final : public juce::TabbedComponent
{
public:
    /** The tab colour of every page. */
    static constexpr juce::uint32 tabColour = 0xff3b3b3b;

    CueEditorBase (Cue* cueToEdit, DataModule& dataModule);

    /** Removes the tabs, then deletes the "Cue" page. */
    ~CueEditorBase() override;

    /** The edited cue while it exists, else null. */
    Cue* getCue() const noexcept;

    CueBasicsEditor& getBasicsEditor() const noexcept   { return *basicsEditor; }

    /** The page of the named tab, or null. */
    juce::Component* getPage (const juce::String& tabName) const;

private:
    juce::WeakReference<Cue> cue;
    std::unique_ptr<CueBasicsEditor> basicsEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueEditorBase)
};

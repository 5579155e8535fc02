#pragma once

#include "ui/options/OptionsDialog.h"

class DataModule;
class GlobalOscControlOptions;
class ProjectManager;

/** The content of the "Project Options" dialog: what belongs to the open project and is saved
    with it, on three tabs: "General" (GenericProjectOptions: the name and the solo mode),
    "Midi" (ProjectMidiOptions: the MIDI beat clock) and "Osc Control" (the remote control's
    settings, without an OK of their own; left out for a model without a remote control). The
    pages change the model at once; OK only closes the dialog. The pages read the project when
    the window is built: a project loaded while it is open shows after it is reopened.
    Message thread only. */
class ProjectOptionsWindow final : public OptionsDialog
{
public:
    enum TabIndex
    {
        generalTab = 0,
        midiTab,
        oscControlTab
    };

    ProjectOptionsWindow (ProjectManager& projectManager, DataModule& dataModule, juce::LookAndFeel& look);
    ~ProjectOptionsWindow() override;

    /** The page of a tab; null when the window has no such page. */
    template <typename Page>
    Page* getPage (int tabIndex) const   { return dynamic_cast<Page*> (tabs.getTabContentComponent (tabIndex)); }

    /** The "Osc Control" page; null for a model without a remote control. */
    GlobalOscControlOptions* getOscControlOptions() const noexcept   { return oscControlOptions; }

private:
    ProjectManager& projectManager;
    GlobalOscControlOptions* oscControlOptions = nullptr;    // owned by the tabs

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectOptionsWindow)
};

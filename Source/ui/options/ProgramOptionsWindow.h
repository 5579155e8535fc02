#pragma once

#include "ui/options/OptionsDialog.h"

#include <functional>

class DataModule;

/** The content of the "Program Options" dialog: the program's own settings on four tabs,
    "General" (GenericProgramOptions), "Messages" (MessagesOptions), "Global Snapshots"
    (GlobalSnapshotsOptions) and "Auto Save" (AutoSaveOptions). Every control writes its setting
    as it changes; there is nothing to apply or cancel.

    OK calls the callback (the shell's re-reads "EnableToolTips") and closes the dialog; the
    dialog's close button and Escape only close it. A model without a settings store shows no
    pages. Message thread only.
*/
class ProgramOptionsWindow final : public OptionsDialog
{
public:
    enum TabIndex
    {
        generalTab = 0,
        messagesTab,
        globalSnapshotsTab,
        autoSaveTab
    };

    ProgramOptionsWindow (std::function<void()> onOk, DataModule& dataModule, juce::LookAndFeel& look);
    ~ProgramOptionsWindow() override;

    void okButtonPressed() override;

    /** The page of a tab; null when the window has no such page. */
    template <typename Page>
    Page* getPage (int tabIndex) const   { return dynamic_cast<Page*> (tabs.getTabContentComponent (tabIndex)); }

private:
    std::function<void()> onOk;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramOptionsWindow)
};

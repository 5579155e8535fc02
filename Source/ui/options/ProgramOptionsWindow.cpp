/*
 * Builds the pages of the program's settings from the model and passes a click on OK to the
 * callback it was given.
 */
#include "ui/options/ProgramOptionsWindow.h"

#include "model/DataModule.h"
#include "ui/options/AutoSaveOptions.h"
#include "ui/options/GenericProgramOptions.h"
#include "ui/options/GlobalSnapshotsOptions.h"
#include "ui/options/MessagesOptions.h"

ProgramOptionsWindow::ProgramOptionsWindow (std::function<void()> onOkToUse, DataModule& dataModule, juce::LookAndFeel& look)
    : OptionsDialog (look),
      onOk (std::move (onOkToUse))
{
    const juce::Colour tabColour (0xff3b3b3b);
    tabs.setTabBarDepth (180);

    if (auto* settings = dataModule.getSettings())
    {
        // The calls must keep the order of TabIndex, because getPage() and setCurrentTabIndex()
        // find pages by position. The final true makes the tabs own and delete the page.
        tabs.addTab (TRANS ("General"), tabColour, new GenericProgramOptions (*settings), true);
        tabs.addTab (TRANS ("Messages"), tabColour, new MessagesOptions (*settings), true);
        tabs.addTab (TRANS ("Global Snapshots"), tabColour, new GlobalSnapshotsOptions (*settings), true);
        tabs.addTab (TRANS ("Auto Save"), tabColour, new AutoSaveOptions (dataModule), true);
        tabs.setCurrentTabIndex (generalTab, true);
    }

    setSize (600, 500);
}

ProgramOptionsWindow::~ProgramOptionsWindow() = default;

void ProgramOptionsWindow::okButtonPressed()
{
    // Calling an empty std::function throws, so a window built without a callback skips it.
    if (onOk != nullptr)
        onOk();
}

/*
 * Shows a snapshot of the project's missing plug-ins in a table and lets the user replace them.
 * readEntries copies the list into entries, and the table's model callbacks read only that copy. A
 * Replace button opens the chooser, whose later answer changes the project and then goes through
 * changeListenerCallback to read the list again. Row numbers are indices into the snapshot, so
 * they hold only until the next read.
 */
#include "ui/plugins/MissingPluginsView.h"

#include "services/ListRowPainting.h"
#include "model/DataModule.h"
#include "project/Project.h"
#include "project/ProjectManager.h"
#include "ui/plugins/PluginMenuComponent.h"

MissingPluginsView::MissingPluginsView (DataModule& root, juce::PropertiesFile& settingsStore)
    : dataModule (root),
      settings (settingsStore)
{
    setComponentID ("missing-plugins-view");
    // Filled before the table gets its model, so the first row count it asks for is already right.
    readEntries();

    addAndMakeVisible (table);
    addAndMakeVisible (explanation);
    addAndMakeVisible (closeButton);

    explanation.setText ("The project contains plugins that failed to load on this system.\n"
                         "To resolve the issue and load the plugins, please install and activate the listed plugins on this system or replace them with similar ones.",
                         juce::dontSendNotification);

    closeButton.setButtonText ("Close");
    closeButton.setComponentID ("close-button");
    closeButton.onClick = [this]
    {
        // Closes only when the view sits in a DialogWindow; in another top-level component the
        // click does nothing.
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (getTopLevelComponent()))
            dialog->exitModalState (0);
    };

    table.setModel (this);
    auto& header = table.getHeader();
    // The ids tell cells apart, while the order of these calls sets the order on screen: the
    // format column has id 5 but stands second.
    header.addColumn ("Plugin", pluginColumn, 200, 100);
    header.addColumn ("Fromat", formatColumn, 50, 30);
    header.addColumn ("Chain", chainColumn, 100, 100);
    header.addColumn ("Error", errorColumn, 90, 90);
    header.addColumn ({}, replaceColumn, 96, 60, 96);

    setSize (600, 400);
}

MissingPluginsView::~MissingPluginsView()
{
    // The members are destroyed after this body, so the table lets go of its model before the view
    // it points to is gone.
    table.setModel (nullptr);
}

void MissingPluginsView::readEntries()
{
    // Without a project manager the list becomes empty rather than keeping old rows.
    if (auto* projects = dataModule.getProjectManager())
        entries = projects->getProject().getMissingPlugins();
    else
        entries.clear();
}

juce::String MissingPluginsView::getCellText (int row, int columnId) const
{
    // A row outside the snapshot gives empty text: with three entries, rows 0 to 2 are valid and
    // row 3 is not.
    if (! juce::isPositiveAndBelow (row, (int) entries.size()))
        return {};

    const auto& entry = entries[(size_t) row];

    switch (columnId)
    {
        case pluginColumn:  return entry.description.descriptiveName;
        case formatColumn:  return entry.description.pluginFormatName;
        case chainColumn:   return entry.chainName;
        case errorColumn:   return entry.typeFound != 0 ? "Failed to load" : "Not found";
        default:            return {};
    }
}

void MissingPluginsView::showReplaceMenu (int row, juce::Component* button)
{
    if (button == nullptr || ! juce::isPositiveAndBelow (row, (int) entries.size()))
        return;

    // Copied by value, because the choice comes after this method has returned and readEntries may
    // have replaced the vector by then.
    const auto entry = entries[(size_t) row];
    // Becomes null if the view is deleted while the menu is open, and the callback then does
    // nothing.
    juce::Component::SafePointer<MissingPluginsView> self (this);

    PluginMenuComponent::getInstance (dataModule.getPluginTypeManager(), settings)
        .showMenu (button->getScreenBounds(), [self, entry] (juce::PluginDescription chosen)
                   {
                       if (self == nullptr)
                           return;

                       if (auto* projects = self->dataModule.getProjectManager())
                           projects->getProject().replaceMissingPlugin (entry, chosen);

                       // The argument is ignored there, so null serves to read the list again and
                       // update the table.
                       self->changeListenerCallback (nullptr);
                   });
}

int MissingPluginsView::getNumRows()
{
    return (int) entries.size();
}

void MissingPluginsView::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    paintListRowBackground (g, row, width, height, selected);
}

void MissingPluginsView::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    g.drawText (getCellText (row, columnId), 4, 0, width, height, juce::Justification::centredLeft, true);
}

juce::Component* MissingPluginsView::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    if (columnId != replaceColumn)
    {
        // The table hands over ownership of the existing component, so one that is not returned
        // must be deleted here.
        delete existing;
        return nullptr;
    }

    auto* button = dynamic_cast<juce::TextButton*> (existing);

    if (button == nullptr)
    {
        delete existing;
        button = new juce::TextButton();
    }

    button->setButtonText ("Replace");
    // The table reuses buttons for other rows, so the id and the handler are set on every call; a
    // stale handler would open the menu for the wrong row.
    button->setComponentID ("replace-button-" + juce::String (row));
    button->onClick = [this, row, button] { showReplaceMenu (row, button); };
    return button;
}

void MissingPluginsView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    readEntries();
    table.updateContent();
    // updateContent deals with the row count; the repaint is for rows whose text changed while the
    // count stayed the same.
    table.repaint();
}

void MissingPluginsView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void MissingPluginsView::resized()
{
    explanation.setBounds (8, 8, getWidth() - 16, 64);
    // At 600 x 400 the table spans y 72 to 344, and the button below it starts at y 352 and x 496,
    // which leaves 8 pixels at the right.
    table.setBounds (8, 72, getWidth() - 16, getHeight() - 128);
    closeButton.setBounds (getWidth() - 104, table.getBottom() + 8, 96, 36);
}

/*
 * Shows one kind of plug-in (active, disabled or failed) as a sortable table and carries out its
 * right-click menu. The list rebuild copies the catalogue's known types, or the stored failures
 * and the blacklist, into a value tree whose property names the column table, the sorting, the
 * painting and the menu actions all look up. Actions start from the selected or clicked rows, read
 * their status and identifiers back from that tree, and change the catalogue, the list file or the
 * picture store. The tree is a snapshot: such changes show up in it only when a row is taken out
 * or the list is rebuilt.
 */
#include "ui/plugins/PluginManagerTable.h"

#include "services/AppDataFiles.h"
#include "services/BackgroundProcesses.h"
#include "services/ModalPrompts.h"
#include "services/ListRowPainting.h"
#include "model/PluginDatabaseController.h"
#include "model/PluginPictureStore.h"
#include "model/PluginTypeManager.h"

namespace PluginManagerTableColumns
{
    // One table column; property names the row property that paintCell prints, so it must match a
    // name set in refreshList or loadFailedList.
    struct Column
    {
        int id;
        const char* header;
        int width, maximum;
        bool sortable;
        const char* property;
    };

    // The ids are repeated as plain numbers in sortProperty, sortOrderChanged, the constructor and
    // paintCell, so renumbering a column means changing those too. JUCE does not allow 0 as a
    // column id.
    static constexpr Column columns[] = {
        { 1, "Name",     250, 400, true,  "descriptiveName" },
        { 2, "Status",    75, 400, false, "status" },
        { 3, "Category", 100, 400, true,  "category" },
        { 4, "Vendor",   170, 400, true,  "manufacturerName" },
        { 5, "Format",    60, 400, true,  "pluginFormatName" },
        { 6, "Version",  100, 400, false, "version" },
        { 7, "Path",     400, 900, true,  "fileOrIdentifier" },
    };

    // Ids without a case of their own sort by descriptiveName.
    static const char* sortProperty (int columnId)
    {
        switch (columnId)
        {
            case 3:  return "category";
            case 4:  return "manufacturerName";
            case 5:  return "pluginFormatName";
            default: return "descriptiveName";
        }
    }
}

PluginManagerTable::PluginManagerTable (PluginTypeManager& typeManager, int tableKind)
    : kind (tableKind), catalogue (typeManager)
{
    using namespace PluginManagerTableColumns;

    for (const auto& column : columns)
    {
        // The failed table has just Name and Path, since its rows carry little else; the other two
        // show ids 1 to 6 and leave the path out.
        const bool wanted = kind == failed ? (column.id == 1 || column.id == 7) : column.id <= 6;

        if (! wanted)
            continue;

        int columnFlags = juce::TableHeaderComponent::defaultFlags;

        if (! column.sortable)
            columnFlags &= ~juce::TableHeaderComponent::sortable;

        listBox.getHeader().addColumn (column.header, column.id, column.width, 50, column.maximum, columnFlags);
    }

    listBox.setModel (this);
    listBox.setMultipleSelectionEnabled (true);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff212125));
    addAndMakeVisible (listBox);
    // Needs kind and catalogue set and the model attached, because it ends by telling the list box
    // to ask for its rows again.
    refreshList();
}

PluginManagerTable::~PluginManagerTable()
{
    // The list box is a member and outlives this body, so it is detached first and cannot call
    // back into a half-destroyed model.
    listBox.setModel (nullptr);
}

void PluginManagerTable::refreshList()
{
    // Starts a new tree instead of emptying the old one, so a row still held elsewhere keeps its
    // properties.
    rows = juce::ValueTree ("plugins");

    if (kind == failed)
    {
        loadFailedList();

        for (const auto& file : catalogue.getKnownPluginList().getBlacklistedFiles())
        {
            juce::ValueTree row ("plugin");
            // A blacklist entry is only a string, so it serves as name, path and identifier alike;
            // removeSelectedPlugins hands the same string back to removeFromBlacklist.
            row.setProperty ("descriptiveName", file, nullptr);
            row.setProperty ("name", file, nullptr);
            row.setProperty ("pluginFormatName", juce::String(), nullptr);
            row.setProperty ("manufacturerName", juce::String(), nullptr);
            row.setProperty ("status", "Crashed", nullptr);
            row.setProperty ("fileOrIdentifier", file, nullptr);
            row.setProperty ("idString", file, nullptr);
            rows.appendChild (row, nullptr);
        }
    }
    else
    {
        for (const auto& type : catalogue.getKnownPluginList().getTypes())
        {
            const bool hidden = catalogue.isHidden (type);

            // Keeps hidden types for the disabled table and the rest for the active one: with kind
            // == active, a hidden type gives true != false and is skipped.
            if (hidden != (kind == disabled))
                continue;

            juce::ValueTree row ("plugin");
            row.setProperty ("descriptiveName", type.descriptiveName, nullptr);
            row.setProperty ("name", type.name, nullptr);
            row.setProperty ("pluginFormatName", type.pluginFormatName, nullptr);
            row.setProperty ("manufacturerName", type.manufacturerName, nullptr);
            // Stays "OK" for a disabled plug-in too, because removal, re-scan and the folder check
            // test for it; paintCell swaps in the word "Disabled" for display only.
            row.setProperty ("status", "OK", nullptr);
            row.setProperty ("version", type.version, nullptr);
            row.setProperty ("numOutputChannels", type.numOutputChannels, nullptr);
            row.setProperty ("numInputChannels", type.numInputChannels, nullptr);
            row.setProperty ("category", type.category, nullptr);
            row.setProperty ("fileOrIdentifier", type.fileOrIdentifier, nullptr);
            row.setProperty ("idString", type.createIdentifierString(), nullptr);
            row.setProperty ("Disabled", hidden, nullptr);
            rows.appendChild (row, nullptr);
        }
    }

    sortRows();
}

// Adds a row for each child of the stored "FailedPluginList"; without a list file or that setting
// it adds none.
void PluginManagerTable::loadFailedList()
{
    auto file = PluginTypeManager::createKnownPluginsFile();

    if (file == nullptr)
        return;

    if (auto xml = AppDataFiles::readXmlSetting (*file, "FailedPluginList"))
    {
        int index = 0;

        for (auto* entry : xml->getChildIterator())
        {
            juce::ValueTree row ("plugin");
            row.setProperty ("descriptiveName", entry->getStringAttribute ("name"), nullptr);
            row.setProperty ("name", entry->getStringAttribute ("name"), nullptr);
            row.setProperty ("status", "Failed", nullptr);
            // Keeps the entry's position in the stored XML, which sorting would otherwise lose. It
            // counts every child, as getChildElement does, and holds only while the stored list is
            // unchanged since this load.
            row.setProperty ("listIndex", index++, nullptr);
            row.setProperty ("fileOrIdentifier", entry->getStringAttribute ("file"), nullptr);
            rows.appendChild (row, nullptr);
        }
    }
}

// Comparator that ValueTree::sort calls from sortRows. The text comparison is case-sensitive, so
// "Zeta" comes before "alpha", and a sortDirection of -1 reverses the result.
int PluginManagerTable::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    const juce::Identifier property (PluginManagerTableColumns::sortProperty (sortColumn));
    return first[property].toString().compare (second[property].toString()) * sortDirection;
}

void PluginManagerTable::sortRows()
{
    // The last argument, false, lets rows with equal keys change places among themselves.
    rows.sort (*this, nullptr, false);
    listBox.updateContent();
    // updateContent may leave the visible rows undrawn when their number is unchanged, so a new
    // order needs the explicit repaint.
    listBox.repaint();
}

void PluginManagerTable::sortOrderChanged (int columnId, bool forwards)
{
    if (columnId == 1 || columnId == 3 || columnId == 4 || columnId == 5)
        sortColumn = columnId;

    sortDirection = forwards ? 1 : -1;
    sortRows();
}

void PluginManagerTable::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    paintListRowBackground (g, row, width, height, selected);
}

void PluginManagerTable::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    const auto rowTree = rows.getChild (row);

    // The list box may ask for a row beyond the current content; getChild then returns an invalid
    // tree and nothing is drawn.
    if (! rowTree.isValid())
        return;

    juce::String text;

    for (const auto& column : PluginManagerTableColumns::columns)
        if (column.id == columnId)
            text = rowTree[column.property].toString();

    // Failed and crashed rows have no "Disabled" property, which reads as false, so their status
    // text stays.
    if (columnId == 2 && (bool) rowTree["Disabled"])
        text = "Disabled";

    const auto status = rowTree["status"].toString();
    g.setFont (juce::Font ((float) height * 0.7f, selected ? juce::Font::bold : juce::Font::plain));
    // Selection wins over status: a selected failed row is drawn in black, not in its status
    // colour.
    g.setColour (selected                 ? juce::Colour (0xff000000)
                 : status == "Failed"     ? juce::Colour (0xffff097a)
                 : status == "Crashed"    ? juce::Colour (0xfff300ff)
                                          : juce::Colour (0xffffffff));
    g.drawText (text, 8, 0, width - 8, height, juce::Justification::centredLeft, true);
}

//==============================================================================
void PluginManagerTable::cellClicked (int row, int, const juce::MouseEvent& event)
{
    // The failed table gets no item 10. Items 10, 1, 2 and 4 work on the selection, whereas
    // re-scan takes only the clicked row.
    if (! event.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;

    if (kind == active)
        menu.addItem (10, "Disable Selected Plugins");
    else if (kind == disabled)
        menu.addItem (10, "Enabled Selected Plugins");

    menu.addItem (1, "Remove Selected Plugins");
    menu.addItem (2, "Open Plugin Folder", canOpenPluginFolder());
    menu.addItem (3, "Re-Scan Plugin");
    menu.addItem (4, "Remove plugin-image");

    switch (ModalPrompts::showPopupMenu ({ this }, menu))
    {
        case 10: hideSelectedPlugins (kind == active); break;
        case 1:  removeSelectedPlugins(); break;
        case 2:  openPluginFolder(); break;
        case 3:  rescanPlugin (row); break;
        case 4:  removePluginImages(); break;
        default: break;
    }
}

void PluginManagerTable::hideSelectedPlugins (bool hide)
{
    const auto selected = listBox.getSelectedRows();

    for (int i = selected.size(); --i >= 0;)
        if (const auto id = rows.getChild (selected[i])["idString"].toString(); id.isNotEmpty())
            catalogue.setHidden (id, hide);

    // The selection is held as row numbers, which would point at other plug-ins once the rows are
    // rebuilt.
    listBox.deselectAllRows();
}

// Each status has its own store: "OK" rows leave the known list at once, "Crashed" rows the
// blacklist, and "Failed" rows are collected for a single edit of the list file.
void PluginManagerTable::removeSelectedPlugins()
{
    const auto selected = listBox.getSelectedRows();
    auto& known = catalogue.getKnownPluginList();
    juce::Array<int> failedIndices;

    for (int i = selected.size(); --i >= 0;)
    {
        const auto row = rows.getChild (selected[i]);
        const auto status = row["status"].toString();

        if (status == "OK")
        {
            if (auto type = known.getTypeForIdentifierString (row["idString"].toString()))
                known.removeType (*type);
        }
        else if (status == "Crashed")
        {
            known.removeFromBlacklist (row["fileOrIdentifier"].toString());
        }
        else if (status == "Failed")
        {
            // Selected rows come in display order, so the stored positions are sorted here; the
            // removal below relies on ascending order.
            failedIndices.addUsingDefaultSort ((int) row["listIndex"]);
        }
    }

    // Highest index first, so that each removal leaves the indices still to come in place.
    if (! failedIndices.isEmpty())
    {
        // The lambda holds failedIndices by reference, so it has to run before this method
        // returns; refreshList below also reads the file again.
        catalogue.editListFile ([&failedIndices] (juce::PropertiesFile& file)
                                {
                                    if (auto failedList = AppDataFiles::readXmlSetting (file, "FailedPluginList"))
                                    {
                                        for (int i = failedIndices.size(); --i >= 0;)
                                            if (auto* entry = failedList->getChildElement (failedIndices[i]))
                                                failedList->removeChildElement (entry, true);

                                        file.setValue ("FailedPluginList", failedList.get());
                                    }
                                });
    }

    listBox.deselectAllRows();
    refreshList();
}

// Returns an empty File when the row does not exist, its identifier is not an absolute path, or
// nothing exists there. The absolute test comes first because juce::File expects a full path, and
// some formats identify plug-ins by other strings, such as LV2 by URI.
juce::File PluginManagerTable::getPluginFolder (int row) const
{
    const auto path = rows.getChild (row)["fileOrIdentifier"].toString();

    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
        return {};

    return juce::File (path).getParentDirectory();
}

bool PluginManagerTable::canOpenPluginFolder() const
{
    const auto selected = listBox.getSelectedRows();

    for (int i = selected.size(); --i >= 0;)
    {
        const auto row = rows.getChild (selected[i]);
        const auto status = row["status"].toString();

        // Enabled without looking at the disk; openPluginFolder reports a missing path when the
        // item is chosen.
        if (status == "Failed" || status == "Crashed")
            return true;

        if (status == "OK")
            if (auto type = catalogue.getKnownPluginList().getTypeForIdentifierString (row["idString"].toString()))
                return juce::File::isAbsolutePath (type->fileOrIdentifier) && juce::File (type->fileOrIdentifier).exists();
    }

    return false;
}

void PluginManagerTable::openPluginFolder()
{
    const auto selected = listBox.getSelectedRows();

    if (selected.isEmpty())
        return;

    const auto folder = getPluginFolder (selected[0]);

    if (folder == juce::File())
    {
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Path not found", "Path to plugin does not exist");
        return;
    }

    // An argument list, no shell: the folder's name is never read as a command. The opener is
    // waited for in the background when it ends.
    if (! BackgroundProcesses::start (juce::StringArray { "xdg-open", folder.getFullPathName() }))
        juce::Logger::writeToLog ("PluginManagerTable: could not start xdg-open");
}

void PluginManagerTable::removePluginImages()
{
    const auto selected = listBox.getSelectedRows();

    for (int i = selected.size(); --i >= 0;)
    {
        const auto row = rows.getChild (selected[i]);
        // Only these three fields are filled in for the picture store. Failed rows have no
        // manufacturerName, so theirs is empty.
        juce::PluginDescription type;
        type.manufacturerName = row["manufacturerName"].toString();
        type.descriptiveName = row["descriptiveName"].toString();
        type.name = row["name"].toString();

        if (! PluginPictureStore::remove (type))
            juce::Logger::writeToLog ("PluginManagerTable: could not delete the picture of " + type.manufacturerName + " " + type.name);
    }
}

// Takes the clicked row out of the table and hands its path or identifier to the catalogue for
// examination. A known type is removed first; for failed and crashed rows this method leaves the
// stored entry as it is.
void PluginManagerTable::rescanPlugin (int row)
{
    const auto rowTree = rows.getChild (row);

    if (! rowTree.isValid())
        return;

    auto& known = catalogue.getKnownPluginList();

    if (rowTree["status"].toString() == "OK")
    {
        if (auto type = known.getTypeForIdentifierString (rowTree["idString"].toString()))
            known.removeType (*type);
    }

    // rowTree shares ownership of the row's data, so its properties can still be read below after
    // the removal.
    rows.removeChild (rowTree, nullptr);
    listBox.updateContent();
    catalogue.addTypes ({ rowTree["fileOrIdentifier"].toString() });
}

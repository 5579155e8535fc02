/*
 * Holds the texts and default keys of the program's commands and moves the user's key mappings
 * between the command manager and an XML file. A command id is looked up in one constant table to
 * describe the command to JUCE, which takes the default key from there. On loading, the file's
 * entries first pass through a filter that drops repeats and caps their number, and only the
 * filtered copy reaches the mapping set. Saving writes only what differs from the defaults, so the
 * table and a stored file together make up the user's keys.
 */
#include "app/CommandTable.h"

#include "services/AppDataFiles.h"
#include "services/ModalPrompts.h"
#include "storage/StoredFileWriter.h"

#include <map>
#include <set>

namespace
{
    // One row of the command table. The texts are plain pointers to string literals, which live as
    // long as the program; an invalid defaultKey means the command starts without a key.
    struct CommandEntry
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        const char* category;
        juce::KeyPress defaultKey;
    };

    // JUCE's commandModifier is the Ctrl key on Windows and Linux and the Cmd key on macOS, so the
    // shortcuts built with it follow the platform.
    constexpr auto ctrl  = juce::ModifierKeys::commandModifier;
    constexpr auto shift = juce::ModifierKeys::shiftModifier;
    constexpr auto alt   = juce::ModifierKeys::altModifier;

    // The text character stays 0, which JUCE treats as matching any character, so only key code
    // and modifiers decide whether a pressed key fits.
    juce::KeyPress key (int code, int modifiers = 0)    { return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0); }

    // The table is built on the first call and then shared. The lookup takes the first row with a
    // matching id, so an id should appear once; the order of the rows has no other effect. Escape
    // appears twice, for midiPanic alone and for stopAllCues with Shift, and the modifier keeps
    // the two apart.
    const std::vector<CommandEntry>& getCommandTable()
    {
        using namespace CommandIDs;
        static const std::vector<CommandEntry> table
        {
            { newProject,              "New Project",        "Close current project and create a new empty project", "Project", key ('N', ctrl) },
            { openProject,             "Open Project",       "Close current project and open a saved project",       "Project", key ('O', ctrl) },
            { saveProject,             "Save Project",       "Save the current project to file",                     "Project", key ('S', ctrl) },
            { saveProjectAs,           "Save As",            "Save the current project to a new file",               "Project", key ('S', ctrl | shift) },
            { closeProject,            "Close Project",      "Close current project and create a new empty project", "Project", {} },
            { exitApplication,         "Exit",               "Exit the application",                                 "General", {} },
            { renameProject,           "Rename Project",     "Rename the project (And the project file)",            "Project", {} },
            { saveAsTemplate,          "Save As Template",   "Save the current project as a new template",           "Project", {} },
            { midiPanic,               "MIDI Panic",         "Send note-off message to all midi inputs on all midi channels", "General", key (juce::KeyPress::escapeKey) },
            { fullScreen,              "Full Screen",        "Make the application full screen",                     "View", key ('F', ctrl | alt) },
            { pluginManager,           "Plugin Manager",     "Manage the list of installed plugins",                 "Options", {} },
            { controllersSetup,        "Hardware Controllers Setup", "Create and edit hardware controllers",         "Controllers", {} },
            { mapControllers,          "Map Controllers",    "Map Controls to parameters",                           "Controllers", {} },
            { oscControlOptions,       "OSC Control Options", "Control the application using OSC-Protocol",          "Controllers", {} },
            { audioMidiOptions,        "Audio & Midi Options", "Change the audio or MIDI settings",                  "Options", key ('M', ctrl) },
            { programOptions,          "Program Options",    "Change the global program settings",                   "Options", {} },
            { projectOptions,          "Project Options",    "Change settings related to this project",              "Options", {} },
            { redundancyOptions,       "Redundancy Options", "Keep another computer synced for live backup",         "Options", {} },
            { keyboardShortcuts,       "Keyboard Shortcuts", "Keyboard Shortcuts",                                   "Options", {} },
            { performanceMonitor,      "Performance Monitor", "Performance Monitor",                                 "Options", key ('P', ctrl) },
            { pluginAudioRoutingPanel, "Plugin Audio Routing", "Plugin Audio Routing Panel",                         "View", {} },
            { pluginMidiPanel,         "Plugin Midi Panel",  "Plugin's Midi Routing and Options Panel",              "View", {} },
            { pluginSnapshotPanel,     "Plugin Snapshot Panel", "Plugin Snapshot Panel",                             "View", {} },
            { pluginPresetPanel,       "Plugin Preset List", "Plugin's List Of Presets",                             "View", {} },
            { navigatorPanel,          "Navigator",          "Navigator Panel",                                      "View", {} },
            { cueListPanel,            "Cue List Panel",     "Overview Of All Cue Lists",                            "View", {} },
            { globalSnapshotsPanel,    "Global Snapshots Panel", "List Of All Global Snapshots",                     "View", {} },
            { transportPanel,          "Transport Panel",    "Playback & Tempo Controls",                            "View", {} },
            { workspacePanel,          "Workspace Panel",    "List Of Workspaces",                                   "View", {} },
            { audioPerformancePanel,   "Audio Performance Panel", "Monitor audio performance",                       "View", {} },
            { duplicatePlugin,         "Duplicate selected plugin", "Adds a new plugin, copying all settings from the selected plugin", "Selected Plugin", {} },
            { removePlugin,            "Remove selected plugin", "Remove the selected plugin from the project",      "Selected Plugin", {} },
            { missingPlugins,          "Missing Plugins",    "View list of plugins used in the project that could not be loaded", "Project", {} },
            { startStopTransport,      "Start / Stop Transport", "Starts / Stops the host tempo sync. Only affects to sequencer-plugins and other tempo/sync based plugins", "Transport & Tempo", {} },
            { returnToZero,            "Return To Zero",     "Resets the current time Position to zero, affecting all tempo synced effects", "Transport & Tempo", {} },
            { tempoTap,                "Tempo Tap",          "Tap along the beat to set the project tempo",          "Transport & Tempo", {} },
            { midiClockSync,           "Midi Clock Sync On/Off", "Turns MIDI Clock sync on or off. When Clock Sync is active the project tempo will mach that of the incoming clock signal", "Transport & Tempo", {} },
            { viewChains,              "Chains",             "Chain View",                                           "View Modes", key (juce::KeyPress::F5Key) },
            { viewLiveCueList,         "Live Cue List",      "Live Cue List View",                                   "View Modes", key (juce::KeyPress::F6Key) },
            { viewPatchGrid,           "Patch View",         "Patch Grid View",                                      "View Modes", key (juce::KeyPress::F7Key) },
            { viewWires,               "Wire View",          "Wire View",                                            "View Modes", key (juce::KeyPress::F8Key) },
            { addNewChain,             "Add New Chain",      "Add a new chain to the project",                       "Chains", key ('C', ctrl) },
            { addGlobalSnapshot,       "Add New Global Snapshot", "Add a new Global Snapshot to the project",        "Global Snapshots", key ('G', ctrl) },
            { updateGlobalSnapshot,    "Update Active Global Snapshot", "Updates the global snapshot that was last loaded", "Global Snapshots", key ('U', ctrl) },
            { recallNextSnapshot,      "Recall Next Global Snapshot", "Recall Next Global Snapshot",                 "Global Snapshots", {} },
            { recallPreviousSnapshot,  "Recall Previous Global Snapshot", "Recall Previous Global Snapshot",         "Global Snapshots", {} },
            { fireNextCue,             "Fire Next Cue",      "Run the next cue in the armed list",                   "Cue Lists", {} },
            { stopAllCues,             "Stop All Cues",      "Stop all running Cues (Panic)",                        "Cue Lists", key (juce::KeyPress::escapeKey, shift) },
            { stepUp,                  "Step Up",            "Step Up",                                              "Cue Lists", key (juce::KeyPress::upKey, alt) },
            { stepDown,                "Step Down",          "Step Down",                                            "Cue Lists", key (juce::KeyPress::downKey, alt) },
            { firePreviousCue,         "Fire Previous Cue",  "Fire the cue above the current",                       "Cue Lists", {} },
            { goToTop,                 "Go to top",          "Set the first cue in list as 'Next'",                  "Cue Lists", {} },
            { quickAssign,             "Quick Assign",       "Enter Quick-Assign-mode to map hardware controllers",  "Controllers", key ('A', ctrl) },
            { zoomInWireView,          "Zoom In Wire View",  "Zoom In Wire View",                                    "View Modes", {} },
            { zoomOutWireView,         "Zoom Out Wire View", "Zoom Out Wire View",                                   "View Modes", {} },
            { resetLevelMeters,        "Reset all level meters", "Reset the peak-hold off all level meters",         "General", {} }
        };
        return table;
    }
}

// Searches the table from the top, which is cheap enough for a few dozen rows. For an id without a
// row, info is left exactly as the caller passed it, with no error.
void fillCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info)
{
    for (auto& entry : getCommandTable())
    {
        if (entry.id != commandId)
            continue;

        info.setInfo (entry.name, entry.description, entry.category, 0);

        // Rows with {} as their key hold an invalid KeyPress and are skipped here, so the command
        // still gets its name and category but no shortcut.
        if (entry.defaultKey.isValid())
            info.addDefaultKeypress (entry.defaultKey.getKeyCode(), entry.defaultKey.getModifiers());

        return;
    }
}

// Names the same commands as the table above, in an order of its own. The two lists are kept by
// hand: a command added only here would get no name or default key, and one added only to the
// table would not be returned to callers.
juce::Array<juce::CommandID> getMainCommandIds()
{
    using namespace CommandIDs;
    return { exitApplication, newProject, openProject, saveProject, saveProjectAs, saveAsTemplate, closeProject,
             renameProject, pluginManager, audioMidiOptions, programOptions, projectOptions, redundancyOptions,
             keyboardShortcuts, performanceMonitor, pluginAudioRoutingPanel, pluginMidiPanel, pluginSnapshotPanel,
             pluginPresetPanel, navigatorPanel, cueListPanel, globalSnapshotsPanel, transportPanel, workspacePanel,
             audioPerformancePanel, duplicatePlugin, removePlugin, missingPlugins, tempoTap, midiClockSync,
             returnToZero, startStopTransport, viewChains, viewLiveCueList, viewPatchGrid, viewWires,
             zoomInWireView, zoomOutWireView, addNewChain, addGlobalSnapshot, updateGlobalSnapshot,
             recallNextSnapshot, recallPreviousSnapshot, fullScreen, midiPanic, controllersSetup, mapControllers,
             quickAssign, oscControlOptions, stopAllCues, fireNextCue, firePreviousCue, stepUp, stepDown, goToTop,
             resetLevelMeters };
}

// Copies the mapping file's root and as many of its entries as the limits allow, in file order, so
// earlier entries win. The source is left untouched. Each kind of limit that was hit adds one line
// to cuts, which the caller can show; cuts is never cleared here.
std::unique_ptr<juce::XmlElement> limitKeyMappings (const juce::XmlElement& root, juce::StringArray& cuts)
{
    auto limited = std::make_unique<juce::XmlElement> (root.getTagName());

    // The attributes have to come along, because JUCE reads from the root whether the entries
    // build on the default keys or on an empty set.
    for (int i = 0; i < root.getNumAttributes(); ++i)
        limited->setAttribute (root.getAttributeName (i), root.getAttributeValue (i));

    // Remembers command and tag plus key text. With the tag included, a MAPPING and an UNMAPPING
    // of the same key for one command are two different entries and both stay.
    std::set<std::pair<juce::CommandID, juce::String>> seen;
    std::map<juce::CommandID, int> keysPerCommand;
    int entries = 0, duplicates = 0, overCommandLimit = 0, overTotalLimit = 0;

    for (auto* entry : root.getChildIterator())
    {
        // The id is stored as hexadecimal text: "1f" becomes 31. A missing attribute reads as 0.
        const auto commandId = (juce::CommandID) entry->getStringAttribute ("commandId").getHexValue32();
        const auto key = entry->getStringAttribute ("key");

        // Repeats are sorted out before both limits, so they use up no room. An entry that was cut
        // by a limit is remembered too, so its repeat counts as a duplicate and not as a second
        // cut.
        if (! seen.insert ({ commandId, entry->getTagName() + " " + key }).second)
        {
            ++duplicates;
            continue;
        }

        // Counts only the entries kept so far. Standing before the limit per command, it also
        // keeps entries dropped here out of that command's count.
        if (entries >= maxKeyMappingEntries)
        {
            ++overTotalLimit;
            continue;
        }

        // The tag is tested first, so only MAPPING entries raise the count; an UNMAPPING takes a
        // key away and counts towards the total alone. If the limit were 3, the fourth key of a
        // command would raise its count to 4 and be dropped, as would each later one.
        if (entry->hasTagName ("MAPPING") && ++keysPerCommand[commandId] > maxKeysPerCommand)
        {
            ++overCommandLimit;
            continue;
        }

        // Adds a deep copy, which the new root then owns; the original entry still belongs to the
        // source tree.
        limited->addChildElement (new juce::XmlElement (*entry));
        ++entries;
    }

    if (overCommandLimit > 0)
        cuts.add (juce::String (overCommandLimit) + " keys beyond " + juce::String (maxKeysPerCommand) + " for one command were left out");

    if (overTotalLimit > 0)
        cuts.add (juce::String (overTotalLimit) + " entries beyond " + juce::String (maxKeyMappingEntries) + " were left out");

    // Repeats go to the log only and not into cuts: the same command, tag and key text was already
    // met once, so the user need not be warned.
    if (duplicates > 0)
        juce::Logger::writeToLog ("Key mappings: " + juce::String (duplicates) + " repeated entries were read once");

    return limited;
}

// Reads, limits and applies the stored mappings. Returns false when no usable file was read, in
// which case the mappings stay as they are, or when JUCE refuses the XML.
bool restoreKeyMappings (juce::KeyPressMappingSet& mappings, const juce::File& file)
{
    // A damaged file is moved aside and reported; the default keys stay.
    const auto root = AppDataFiles::readXml (file, "KEYMAPPINGS");

    if (root == nullptr)
        return false;

    juce::StringArray cuts;
    const auto limited = limitKeyMappings (*root, cuts);

    // Cut entries do not stop the load. The message is shown asynchronously, so the remaining keys
    // are restored below without waiting for the user to close it.
    if (! cuts.isEmpty())
    {
        juce::Logger::writeToLog ("Key mappings: " + file.getFullPathName() + ": " + cuts.joinIntoString ("; "));
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Keyboard Shortcuts",
                                        "The keyboard shortcuts file holds more than the program loads; the rest was loaded.\n\n"
                                            + cuts.joinIntoString ("\n") + "\n\n" + file.getFullPathName().quoted());
    }

    // Replaces the whole current set rather than adding to it: JUCE first goes back to the
    // defaults or to no keys at all, then applies the entries in order.
    return mappings.restoreFromXml (*limited);
}

// Counterpart of restoreKeyMappings. A failure to build the XML and a failure to write it both
// come back in the result, so the caller has to check it.
juce::Result saveKeyMappings (const juce::KeyPressMappingSet& mappings, const juce::File& file)
{
    // With true, only differences from the default keys are stored: an added key as MAPPING, a
    // removed default as UNMAPPING. A default changed in the command table therefore also reaches
    // users with a stored file, unless they had removed or reassigned that key.
    const auto xml = mappings.createXml (true);

    if (xml == nullptr)
        return juce::Result::fail ("The key mappings could not be put into XML.");

    return StoredFileWriter::writeXml (file, *xml);
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The ids of the program's main commands. They are stored in controller maps that trigger
    program commands, so they never change. */
namespace CommandIDs
{
    enum : juce::CommandID
    {
        newProject              = 0x100010,
        openProject             = 0x100011,
        saveProject             = 0x100012,
        saveProjectAs           = 0x100013,
        closeProject            = 0x100014,
        exitApplication         = 0x100015,
        renameProject           = 0x100016,
        saveAsTemplate          = 0x100017,
        midiPanic               = 0x100498,
        fullScreen              = 0x100499,
        pluginManager           = 0x100500,
        controllersSetup        = 0x100501,
        mapControllers          = 0x100502,
        oscControlOptions       = 0x100503,
        audioMidiOptions        = 0x100510,
        programOptions          = 0x100530,
        projectOptions          = 0x100531,
        redundancyOptions       = 0x100533,
        keyboardShortcuts       = 0x100540,
        performanceMonitor      = 0x100545,
        pluginAudioRoutingPanel = 0x100550,
        pluginMidiPanel         = 0x100551,
        pluginSnapshotPanel     = 0x100552,
        pluginPresetPanel       = 0x100553,
        navigatorPanel          = 0x100560,
        cueListPanel            = 0x100561,
        globalSnapshotsPanel    = 0x100562,
        transportPanel          = 0x100564,
        workspacePanel          = 0x100565,
        audioPerformancePanel   = 0x100566,
        duplicatePlugin         = 0x100700,
        removePlugin            = 0x100701,
        missingPlugins          = 0x100720,
        startStopTransport      = 0x100900,
        returnToZero            = 0x100901,
        tempoTap                = 0x100902,
        midiClockSync           = 0x100903,
        viewChains              = 0x101001,
        viewLiveCueList         = 0x101002,
        viewPatchGrid           = 0x101003,
        viewWires               = 0x101004,
        addNewChain             = 0x101100,
        addGlobalSnapshot       = 0x101200,
        updateGlobalSnapshot    = 0x101201,
        recallNextSnapshot      = 0x101202,
        recallPreviousSnapshot  = 0x101203,
        fireNextCue             = 0x101300,
        stopAllCues             = 0x101301,
        stepUp                  = 0x101302,
        stepDown                = 0x101303,
        firePreviousCue         = 0x101304,
        goToTop                 = 0x101305,
        quickAssign             = 0x101400,
        zoomInWireView          = 0x101500,
        zoomOutWireView         = 0x101501,
        resetLevelMeters        = 0x101600
    };
}

/** Fills the info of a command of the program's command table: name, description, category,
    no flags and the default keys. An id that is not in the table leaves the info unchanged.
    The main window, the main content and the program-command controllable answer
    getCommandInfo through it. */
void fillCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info);

/** The 56 main commands in the order in which the main content lists and registers them. */
juce::Array<juce::CommandID> getMainCommandIds();

/** The most keys one command takes from "KeyCommands.xml", and the most entries the file gives.
    The shortcut editor offers a handful of keys per command and the program has about a hundred
    commands; JUCE's key mappings search every key on each addition, so a file of tens of
    thousands of keys would take minutes to restore. */
constexpr int maxKeysPerCommand = 32;
constexpr int maxKeyMappingEntries = 4096;

/** A copy of a "KEYMAPPINGS" element within the limits: repeated entries once, at most
    maxKeysPerCommand "MAPPING" entries per command and maxKeyMappingEntries entries in all, in
    the file's order. What was left out is added to cuts, one line per limit. */
std::unique_ptr<juce::XmlElement> limitKeyMappings (const juce::XmlElement& root, juce::StringArray& cuts);

/** Restores the key mappings from a "KeyCommands.xml" written by the shortcut editor (the
    differences from the default keys). A missing file leaves the mappings as they are; a
    damaged one too, and it is moved aside and reported (AppDataFiles). Entries beyond the
    limits are left out, logged and reported in one message. Returns true when the file was
    applied. */
bool restoreKeyMappings (juce::KeyPressMappingSet& mappings, const juce::File& file);

/** Writes the differences between the mappings and the default keys to the file, replacing
    it (a failed write leaves the old file as it was); the failure says why. */
juce::Result saveKeyMappings (const juce::KeyPressMappingSet& mappings, const juce::File& file);

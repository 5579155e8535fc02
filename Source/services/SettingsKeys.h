#pragma once

#include <juce_core/juce_core.h>

/** Every key of the settings file "settings.xml" (`appProperties`).

    The texts are the stored vocabulary, misspellings included: they must never change. The
    comment after each key gives its type and the default its readers pass when the key is
    absent. A key is never removed: clearing one stores it with an empty value, so it stays in
    the file and reads as false, 0 or empty text rather than as the reader's default.
*/
namespace SettingsKeys
{
    // crash bookkeeping and start-up (main window, application object)
    inline const juce::Identifier appVersionNumber           { "AppVerionNumber" };            // int, -1
    inline const juce::Identifier crashCounter               { "CrashCounter" };               // int, 0
    inline const juce::Identifier appRunning                 { "APPRUNNING" };                 // bool, false
    inline const juce::Identifier projectLoading             { "PROJECTLOADING" };             // bool, false
    inline const juce::Identifier mainWindowState            { "MainWindowStateString" };      // string, ""
    inline const juce::Identifier mainWindowFullScreen       { "MainWindowFullScreen" };       // bool, false
    inline const juce::Identifier allowMultipleInstances     { "AllowMulitpleInstances" };     // bool, false
    inline const juce::Identifier minimizeOnStartUp          { "MinimizeOnStartUp" };          // bool, false
    inline const juce::Identifier openProjectOnStartup       { "OpenProjectOnStartup" };       // bool, false
    inline const juce::Identifier warnOnClose                { "WarnOnClose" };                // bool, false
    inline const juce::Identifier askedAboutPluginImages     { "AskedAboutPluginThumnails" };  // bool, false
    inline const juce::Identifier createPluginImages         { "CreatePluginThumnails" };      // bool, false
    inline const juce::Identifier uploadPluginImages         { "UploadPluginThumnails" };      // bool, false

    // program options
    inline const juce::Identifier enableToolTips             { "EnableToolTips" };             // bool, true
    inline const juce::Identifier showSaveDialogOnClose      { "ShowSaveDialogOnClose" };      // bool, true
    inline const juce::Identifier pluginSnapshotConfirm      { "PluginSnapshotConfirm" };      // bool, true (the Messages page shows false)
    inline const juce::Identifier pluginReplacementConfirm   { "PluginReplacementConfirm" };   // bool, true
    inline const juce::Identifier silentProjectLoad          { "silentProjectLoad" };          // bool, false
    inline const juce::Identifier resetAudioOnProjectLoad    { "RestAudioOnProjectLoad" };     // bool, false (the General page shows true and writes it)
    inline const juce::Identifier loadAudioDeviceSettings    { "LoadAudioDeviceSettings" };    // bool, false
    inline const juce::Identifier openPluginWindowWhenAdding { "OpenPluginWindowWhenAddingPlugin" }; // bool, true
    inline const juce::Identifier pluginWindowsOnTop         { "PluginWindowsOnTop" };         // bool, false
    inline const juce::Identifier showSnapshotNamesInChain   { "ShowSnapshotNamesInChain" };   // bool, false
    inline const juce::Identifier forceSnapshots             { "forceSnapshots" };             // bool, true
    inline const juce::Identifier maxTapCount                { "MaxTapCount" };                // int, 4
    inline const juce::Identifier useAllTaps                 { "UseAllTaps" };                 // bool, false
    inline const juce::Identifier defaultGsFilterState       { "defaultGsFilterState" };       // "UnFiltered", "Filtered" or "Chain"; "UnFiltered"
    inline const juce::Identifier gsDoBypassWhenNoData       { "gsDoBypassWhenNoData" };       // bool, false
    inline const juce::Identifier updateButtonUpdatesActiveSnapshot { "updateButtonUpdatesActiveSnapshot" }; // bool, true

    // auto-save
    inline const juce::Identifier autoSaveEnable             { "autoSaveEnable" };             // bool, false
    inline const juce::Identifier autoSaveInterval           { "autoSaveInterval" };           // int minutes, 3
    inline const juce::Identifier autoSaveCount              { "autoSaveCount" };              // int, 3

    // processing graph and audio
    inline const juce::Identifier graphThreadMode            { "GraphThreadMode" };            // "realtime", "hybrid", "semaphore" or "applesilicon"; empty
    inline const juce::Identifier numberOfThreads            { "NumberOfThreads" };            // int, cores - 2 in [1, 5]
    inline const juce::Identifier slaveSampleRate            { "SlaveSampleRate" };            // bool, false

    // views
    inline const juce::Identifier pluginMenuViewType         { "PluginMenuViewType" };         // int, 1
    inline const juce::Identifier pluginMenuSortType         { "PluginMenuSortType" };         // int, 3
    inline const juce::Identifier patchGridShowHWI           { "PatchGridShowHWI" };           // bool, true
    inline const juce::Identifier patchGridShowHWO           { "PatchGridShowHWO" };           // bool, true
    inline const juce::Identifier patchGridShowChainIn       { "PatchGridShowChainIn" };       // bool, true
    inline const juce::Identifier patchGridShowChainOut      { "PatchGridShowChainOut" };      // bool, true
    inline const juce::Identifier patchGridShowAudioCue      { "PatchGridShowAudioCue" };      // bool, true
    inline const juce::Identifier renameOscLearn             { "renameOSCLearn" };             // bool, true

    // OSC remote control: the local address its receiver binds to, and the sender addresses it
    // accepts besides the feedback host (separated by commas or blanks)
    inline const juce::Identifier oscRemoteBindAddress       { "OscRemoteBindAddress" };       // string, "127.0.0.1"
    inline const juce::Identifier oscRemoteAllowedHosts      { "OscRemoteAllowedHosts" };      // string, "127.0.0.1"
    // whether a project stored with remote control on switches it on at this machine (the user
    // allows it by switching remote control on once), and the feedback host the user last set
    // here (a project's own host is accepted as a sender only when it is that one)
    inline const juce::Identifier oscRemoteAllowed           { "OscRemoteAllowed" };           // bool, false
    inline const juce::Identifier oscRemoteFeedbackHost      { "OscRemoteFeedbackHost" };      // string, none
    inline const juce::Identifier oscControllerNetworkAccess { "OscControllerNetworkAccess" }; // XML "OscControllerNetworkAccess" of "Controller" (id, host, bindAddress, remoteControl), none

    // redundancy
    inline const juce::Identifier redundancyEnable           { "red_enable" };                 // bool, false
    inline const juce::Identifier redundancyRole             { "red_role" };                   // int, 0
    inline const juce::Identifier redundancyBackupId         { "red_backupid" };               // string, ""
    inline const juce::Identifier redundancyBackupDevice     { "red_backupdevice" };           // string, ""

    // redundancy transport: the discovery's UDP port and the port its peers listen on, the
    // address identity messages are broadcast to, this instance's id (empty: the machine's
    // device id) and the TCP port of the sync link; two instances share a host with crossed
    // discovery ports and distinct ids
    inline const juce::Identifier redundancyDiscoveryPort     { "red_discoveryport" };         // int, 54152
    inline const juce::Identifier redundancyDiscoveryPeerPort { "red_discoverypeerport" };     // int, 54152
    inline const juce::Identifier redundancyBroadcastAddress  { "red_broadcastaddress" };      // string, "255.255.255.255"
    inline const juce::Identifier redundancyOwnId             { "red_ownid" };                 // string, ""
    inline const juce::Identifier redundancySyncPort          { "red_syncport" };              // int, 54182

    /** The version mark of the crash bookkeeping written by this program. */
    constexpr int currentAppVersionMark = 57;
}

/*
 * Names the nodes and properties of the controllers' stored trees, so that the code that writes a
 * tree and the code that reads it share one spelling. Node names and property names stand side by
 * side: a project block holds a HardwareControllers node with one HardwareController per
 * controller, a HardwareCtrlMaps node with one HardwareCtrlMap per map, and an ActiveMap property.
 * Identifiers compare with case, so changing a string makes data saved under the old one read as
 * missing, while the C++ name can change freely.
 */
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** The stored keys of controllers, controls, assignments, controller maps, map presets, the
    controller file and the "HardwareControllers" block of the project file, and of the catalogue
    of assignable targets. The names are part of the stored vocabulary and are written exactly. */
namespace ControllerIds
{
    // The controller file and a controller.
    inline const juce::Identifier controllerFile       { "VNController" };
    inline const juce::Identifier controllerName       { "ControllerName" };
    // Picks the class to build on loading; a tree without it is taken as the type "generic".
    inline const juce::Identifier controllerType       { "ControllerType" };
    inline const juce::Identifier uID                  { "uID" };
    // The child that holds a controller's controls. Where it is missing, the project's control
    // limit is applied to the controller node's own children.
    inline const juce::Identifier controls             { "Controls" };
    inline const juce::Identifier hardwareControl      { "HardwareControl" };
    inline const juce::Identifier mapPresets           { "MapPresets" };
    inline const juce::Identifier pinger               { "Pinger" };
    inline const juce::Identifier pingEnabled          { "PingEnabled" };
    inline const juce::Identifier pingInterval         { "PingInterval" };
    inline const juce::Identifier messageType          { "MessageType" };
    inline const juce::Identifier startValue           { "StartValue" };
    inline const juce::Identifier count                { "Count" };

    // A control.
    inline const juce::Identifier name                 { "Name" };
    inline const juce::Identifier id                   { "id" };
    inline const juce::Identifier controlStyle         { "ControlStyle" };
    inline const juce::Identifier tag                  { "tag" };
    inline const juce::Identifier noFeedbackOnInput    { "noFeedbackOnInput" };
    inline const juce::Identifier controlTransform     { "ControlTransform" };

    // An assignment, in a map or a preset.
    inline const juce::Identifier assignments          { "Assignments" };
    inline const juce::Identifier assignment           { "Assignment" };
    inline const juce::Identifier parentControllerId   { "ParentControllerId" };
    inline const juce::Identifier controllerId         { "ControllerId" };
    inline const juce::Identifier controllableId       { "ControllableId" };
    inline const juce::Identifier parameterId          { "ParameterId" };
    // Small s here, capital S in presetSelectMode: these are two different keys, and neither is
    // found under the other's name.
    inline const juce::Identifier selectMode           { "selectMode" };
    inline const juce::Identifier transform            { "Transform" };

    // A map.
    inline const juce::Identifier mapId                { "mapId" };
    // Root type of the tree through which duplicateMap copies a map; in the project block a map's
    // node is a HardwareCtrlMap.
    inline const juce::Identifier controllerMap        { "ControllerMap" };

    // Map presets.
    inline const juce::Identifier presets              { "Presets" };
    inline const juce::Identifier mapPreset            { "MapPreset" };
    inline const juce::Identifier controllerMapPreset  { "ControllerMapPreset" };
    inline const juce::Identifier typeId               { "TypeId" };
    inline const juce::Identifier presetSelectMode     { "SelectMode" };

    // The project block.
    inline const juce::Identifier hardwareControllers  { "HardwareControllers" };
    inline const juce::Identifier hardwareController   { "HardwareController" };
    inline const juce::Identifier hardwareCtrlMaps     { "HardwareCtrlMaps" };
    inline const juce::Identifier hardwareCtrlMap      { "HardwareCtrlMap" };
    // A property of the project block itself, beside the two lists. It is left out when no map is
    // active and then reads as 0.
    inline const juce::Identifier activeMap            { "ActiveMap" };

    // The catalogue of assignable targets.
    inline const juce::Identifier controlParameterList { "ControlParameterList" };
    inline const juce::Identifier programActionsTree   { "ProgramActionsTree" };
    inline const juce::Identifier pluginTree           { "PluginTree" };
    inline const juce::Identifier ctrlControllableId   { "ctrl_ControllableId" };
    inline const juce::Identifier ctrlParameterId      { "ctrl_ParameterId" };
    inline const juce::Identifier ctrlParameterName    { "ctrl_ParameterName" };
    // Set to true on the nodes of chains and plug-ins; the two group nodes above them do not get
    // it.
    inline const juce::Identifier ctrlIsProcessor      { "ctrl_isProcessor" };

    // MIDI controllers and the Mackie Control surface.
    inline const juce::Identifier midiInputId          { "MidiInputId" };
    inline const juce::Identifier midiOutputId         { "MidiOutputId" };
    inline const juce::Identifier midiControllerType   { "MidiControllerType" };
    inline const juce::Identifier midiData             { "MidiData" };

    // OSC controllers and the companion surface.
    inline const juce::Identifier oscInPort            { "OSCInPort" };
    inline const juce::Identifier oscOutPort           { "OSCOutPort" };
    inline const juce::Identifier oscHostIp            { "OSChostIp" };
    inline const juce::Identifier pingAddress          { "PingAddress" };
    // The string is the key exactly as stored, with its single t, and has to stay that way for
    // stored patterns to be found.
    inline const juce::Identifier oscAddressPattern    { "OSCAddressPatern" };
}

/*
 * Supplies the toolbar from which new cues are dragged into a cue list. One table drives
 * everything: its rows give the toolbar ids and their order, the texts and the icons. The toolbar
 * asks the factory for the ids and has it create an item for each; pressing an item starts a drag
 * with that item as the source, and its createCue makes a cue of the item's type. To offer another
 * kind of cue, add a row to the table.
 */
#include "ui/cues/CuelistToolbar.h"

#include "BinaryData.h"
#include "cues/CueIds.h"

namespace
{
    // One row of the table. The pointers refer to string literals and embedded image data that
    // last as long as the program, so nothing here is owned or freed.
    struct CueKindButton
    {
        // Serves as both cue type and toolbar item id, so it must be unique in the table and stay
        // clear of the negative ids JUCE uses for separators and spacers.
        int typeId;
        // Kept untranslated, as are the tooltips; createItem translates them.
        const char* label;
        const char* tooltipFirst;
        const char* tooltipSecond;
        const char* image;
        // Length of the image data in bytes, not a size in pixels.
        int imageSize;
    };

    // The buttons in toolbar order.
    const CueKindButton cueKindButtons[] = {
        { CueTypeIds::group, "Cue Group", "Drag to create a Cue Group", "This cue can contain other cues ",
          BinaryData::CueGroup_svg, BinaryData::CueGroup_svgSize },
        { CueTypeIds::globalSnapshot, "Global Snapshot", "Drag to create a Global Snapshot Cue", "This cue lets you recall a Global Snapshot",
          BinaryData::CueGlobalSnapshotAction_svg, BinaryData::CueGlobalSnapshotAction_svgSize },
        { CueTypeIds::pluginSnapshot, "Plugin Snapshot", "Drag to create a Plugin Snapshot Cue",
          "This cue lets you recall a snapshot on a specific plugin",
          BinaryData::CuePluginSnapshotAction_svg, BinaryData::CuePluginSnapshotAction_svgSize },
        { CueTypeIds::midiMute, "Midi Mute", "Drag to create a Midi Mute Cue", "This cue lets you set the Midi Mute state of all plugins",
          BinaryData::CueMidiMuteAction_svg, BinaryData::CueMidiMuteAction_svgSize },
        { CueTypeIds::midiRoute, "Midi Patch", "Drag to create a Midi Patch Cue",
          "This cue lets you set the Midi Patch and Midi Modifiers of a specific plugin or chain",
          BinaryData::CueMidiPatchAction_svg, BinaryData::CueMidiPatchAction_svgSize },
        { CueTypeIds::midiSend, "Midi Send", "Drag to create a Midi Send Cue", "This cue lets you output midi data",
          BinaryData::CueMidiSendAction_svg, BinaryData::CueMidiSendAction_svgSize },
        { CueTypeIds::oscSend, "Send OSC", "Drag to create a OSC Send Cue", "This cue lets you output OSC data",
          BinaryData::CueOSCsend_svg, BinaryData::CueOSCsend_svgSize },
        { CueTypeIds::audioRoute, "Route Action", "Drag to create a Route Cue",
          "This cue lets you set the Audio Patch of a specific plugin or chain",
          BinaryData::CueRouteAction_svg, BinaryData::CueRouteAction_svgSize },
        { CueTypeIds::gainChange, "Gain Cue", "Drag to create a Gain Cue",
          "This cue lets you set the input and output gain and mute-state of a plugin or chain (optionally with a fade)",
          BinaryData::CueGainAction_svg, BinaryData::CueGainAction_svgSize },
        { CueTypeIds::pluginState, "Plugin State Change", "Drag to create a Plugin State Cue",
          "This cue lets you set the Bypass, On/Off-state and Mute-states of a specific plugin",
          BinaryData::CueStateAction_svg, BinaryData::CueStateAction_svgSize },
        { CueTypeIds::tempoChange, "Tempo Change", "Drag to create a Tempo Cue", "This cue lets you change the current project tempo",
          BinaryData::CueTempoAction_svg, BinaryData::CueTempoAction_svgSize },
        { CueTypeIds::controllerMap, "Controller Map Cue", "Drag to create a Controller Map Cue",
          "This cue lets you change the current Controller Map",
          BinaryData::CueControllerAction_svg, BinaryData::CueControllerAction_svgSize },
        { CueTypeIds::viewSet, "ViewSet Cue", "Drag to create a ViewSet Cue", "This cue lets you change the current ViewSet",
          BinaryData::CueViewSetAction_svg, BinaryData::CueViewSetAction_svgSize },
        { CueTypeIds::workspace, "Workspace Cue", "Drag to create a Workspace Cue", "This cue lets you change the current Workspace",
          BinaryData::CueWorkSpaceChange_svg, BinaryData::CueWorkSpaceChange_svgSize },
        { CueTypeIds::audio, "Audio Playback Cue", "Drag to create an Audio Cue", "This cue lets you play back an audio file",
          BinaryData::CueAudioCue_svg, BinaryData::CueAudioCue_svgSize },
        { CueTypeIds::audioStop, "Stop Audio Cue", "Drag to create an Stop Audio Cue", "This cue lets you stop audio play back cues",
          BinaryData::CueAudioStopAction_svg, BinaryData::CueAudioStopAction_svgSize },
        { CueTypeIds::audioFade, "Fade Audio Cue", "Drag to create an Audio Fade Cue",
          "This cue lets you set the volume of Audio Playback Cues",
          BinaryData::FadeSymbol_svg, BinaryData::FadeSymbol_svgSize },
        { CueTypeIds::comment, "Comment", "Drag to create a Comment Cue", "This is just an empty cue that displays text",
          BinaryData::CueCommentAction_svg, BinaryData::CueCommentAction_svgSize },
        { CueTypeIds::cueControl, "Cue List Cue", "Drag to create a Cue List Cue", "This cue lets you control this or other Cue Lists",
          BinaryData::CueCueAction_svg, BinaryData::CueCueAction_svgSize },
    };

    // Searches from the top and returns the first match, so a second row with the same id would
    // never be found. Null means that the type has no button.
    const CueKindButton* findCueKindButton (int typeId)
    {
        for (const auto& button : cueKindButtons)
            if (button.typeId == typeId)
                return &button;

        return nullptr;
    }
}

// Also takes types that have no button: these get the generic symbol instead of a null icon. Each
// call parses the image anew and gives the caller its own drawable.
std::unique_ptr<juce::Drawable> getCueTypeIcon (int typeId)
{
    if (auto* button = findCueKindButton (typeId))
        return juce::Drawable::createFromImageData (button->image, (size_t) button->imageSize);

    return juce::Drawable::createFromImageData (BinaryData::CueGenericSymbol_svg, (size_t) BinaryData::CueGenericSymbol_svgSize);
}

//==============================================================================
CueListToolItem::CueListToolItem (int typeId, const juce::String& label, const juce::String& tooltip)
    : juce::ToolbarButton (typeId, label, getCueTypeIcon (typeId), nullptr),
      cueTypeId (typeId)
{
    setTooltip (tooltip);
}

CueListToolItem::~CueListToolItem() = default;

// Makes a new cue on each call and hands it to the caller; the item keeps no reference to it.
std::unique_ptr<Cue> CueListToolItem::createCue()
{
    return createCueForType (cueTypeId);
}

bool CueListToolItem::getToolbarItemSizes (int toolbarDepth, bool, int& preferredSize, int& minSize, int& maxSize)
{
    // Equal sizes make the item a square that the toolbar cannot stretch or shrink: a toolbar 32
    // pixels deep gives 32 by 32. Returning true tells the toolbar to show the item.
    preferredSize = minSize = maxSize = toolbarDepth;
    return true;
}

// The base class is not called, so a press begins a drag at once and does not act as a button
// click.
void CueListToolItem::mouseDown (const juce::MouseEvent&)
{
    // The toolbar is a drag container too, but the drag belongs to the cue-list component: the
    // search starts above the toolbar. A press starts a drag even while the container still
    // counts one: a dropped drag keeps its image until the image's timer has seen the button up,
    // and a busy message thread can hand over the next press before that timer.
    auto* toolbar = getToolbar();

    if (toolbar == nullptr)
        return;

    // The empty image makes JUCE draw the dragged picture from the item itself, and the final
    // false keeps the drag inside the application's own window. The text is the same for every
    // item, so the kind of cue has to come from the source component.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (toolbar))
        container->startDragging ("CueListToolItem", this, juce::ScaledImage(), false);
}

//==============================================================================
const juce::Array<int>& CueListToolFactory::getItemTypeIds()
{
    // Built from the table at the first call and then kept, so the returned reference stays valid
    // and the order is that of the table.
    static const juce::Array<int> ids = []
    {
        juce::Array<int> all;

        for (const auto& button : cueKindButtons)
            all.add (button.typeId);

        return all;
    }();

    return ids;
}

// Appends the same ids as getDefaultItemSet, so every available item is also in the default
// toolbar.
void CueListToolFactory::getAllToolbarItemIds (juce::Array<int>& ids)
{
    ids.addArray (getItemTypeIds());
}

void CueListToolFactory::getDefaultItemSet (juce::Array<int>& ids)
{
    ids.addArray (getItemTypeIds());
}

// Returns a new item that the toolbar takes over and deletes, or null for an id that is not in the
// table.
juce::ToolbarItemComponent* CueListToolFactory::createItem (int itemId)
{
    if (auto* button = findCueKindButton (itemId))
    {
        // Translated when the item is created, so an existing toolbar keeps its language. The two
        // tooltip parts are translated separately and joined as two lines.
        auto* item = new CueListToolItem (itemId, juce::translate (button->label),
                                          juce::translate (button->tooltipFirst) + "\n" + juce::translate (button->tooltipSecond));
        // Uses the untranslated label, so the id is the same in every language: the group button
        // is "cue-tool-Cue Group".
        item->setComponentID ("cue-tool-" + juce::String (button->label));
        return item;
    }

    return nullptr;
}

//==============================================================================
CuelistToolbar::CuelistToolbar()
{
    // Calls the factory back at once, first for the default ids and then for one item per id.
    addDefaultItems (factory);
}

CuelistToolbar::~CuelistToolbar() = default;

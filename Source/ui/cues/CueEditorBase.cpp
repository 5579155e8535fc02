/*
 * Builds the tab row of one cue's editor from the cue's type id: cueEditorPagesFor returns tab
 * names paired with factories, and the constructor runs each factory straight away. The kind's own
 * pages come first, then "Cue", then "Triggers" for a group. Names are translated as the tabs are
 * added, so a lookup by name works on the translated text. Ownership is split between the tabbed
 * component and basicsEditor, and that split decides the order of the teardown.
 */
#include "ui/cues/CueEditorBase.h"

#include "cues/Cue.h"
#include "cues/CueIds.h"
#include "ui/cues/AudioCueLevelsEditor.h"
#include "ui/cues/AudioCueSourceEditor.h"
#include "ui/cues/AudioRouteEditor.h"
#include "ui/cues/CommentCueEditor.h"
#include "ui/cues/ControllerMapCueEditor.h"
#include "ui/cues/CueBasicsEditor.h"
#include "ui/cues/CueControlCueEditor.h"
#include "ui/cues/CueTriggerEditor.h"
#include "ui/cues/GainCueEditor.h"
#include "ui/cues/GlobalsnapshotCueEditor.h"
#include "ui/cues/MidiMuteCueEditor.h"
#include "ui/cues/MidiRouteEditor.h"
#include "ui/cues/MidiRouteKeyFilter.h"
#include "ui/cues/MidiSendCueEditor.h"
#include "ui/cues/OSCsendCueEditor.h"
#include "ui/cues/PluginSnapshotCueContent.h"
#include "ui/cues/PluginSnapshotFilterEditor.h"
#include "ui/cues/StateChangeEditor.h"
#include "ui/cues/StopAudioCueEditor.h"
#include "ui/cues/TempoCueContent.h"
#include "ui/cues/ViewSetCueEditor.h"
#include "ui/cues/WorkspaceCueEditor.h"

#include <functional>
#include <vector>

namespace
{
    struct CueEditorPage
    {
        // Kept untranslated here; the constructor translates it when it adds the tab.
        const char* tabName;
        std::function<std::unique_ptr<juce::Component> (Cue*, DataModule&)> create;
    };

    // Fits a page class that can be constructed from (Cue*, DataModule&). The lambda captures
    // nothing, so each call makes a new page from its arguments alone.
    template <typename Page>
    CueEditorPage cueEditorPage (const char* tabName)
    {
        return { tabName, [] (Cue* c, DataModule& root) { return std::make_unique<Page> (c, root); } };
    }

    // AudioCueLevelsEditor takes a third argument, so the template above does not fit it. Audio
    // cues pass mode 0 and audioFade cues mode 1, both under the tab name "Levels".
    CueEditorPage cueLevelsPage (int mode)
    {
        return { "Levels", [mode] (Cue* c, DataModule& root) { return std::make_unique<AudioCueLevelsEditor> (c, root, mode); } };
    }

    /** The pages of each cue kind, in tab order; kinds not listed (the plain cue, groups) have
        none of their own. */
    std::vector<CueEditorPage> cueEditorPagesFor (int typeId)
    {
        using namespace CueTypeIds;

        // The order inside a braced list is the order on the bar: an audio cue gets "Source" at 0
        // and "Levels" at 1, so "Cue" lands at 2.
        switch (typeId)
        {
            case pluginSnapshot:  return { cueEditorPage<PluginSnapshotCueContent> ("Plugin Snapshot Settings"),
                                           cueEditorPage<PluginSnapshotFilterEditor> ("Snapshot Filter") };
            case globalSnapshot:  return { cueEditorPage<GlobalsnapshotCueEditor> ("Global Snapshot") };
            case audioRoute:      return { cueEditorPage<AudioRouteEditor> ("Change Routing") };
            case gainChange:      return { cueEditorPage<GainCueEditor> ("Change Gain") };
            case pluginState:     return { cueEditorPage<StateChangeEditor> ("Processing States") };
            case tempoChange:     return { cueEditorPage<TempoCueContent> ("Tempo Settings") };
            case midiSend:        return { cueEditorPage<MidiSendCueEditor> ("Send Midi Message") };
            case midiRoute:       return { cueEditorPage<MidiRouteEditor> ("Midi Routing"),
                                           cueEditorPage<MidiRouteKeyFilter> ("Key Zones & Filter") };
            case midiMute:        return { cueEditorPage<MidiMuteCueEditor> ("Midi Mute") };
            case cueControl:      return { cueEditorPage<CueControlCueEditor> ("Control Cues") };
            case comment:         return { cueEditorPage<CommentCueEditor> ("Comment") };
            case workspace:       return { cueEditorPage<WorkspaceCueEditor> ("Change Workspace") };
            case viewSet:         return { cueEditorPage<ViewSetCueEditor> ("Recall View Set") };
            case controllerMap:   return { cueEditorPage<ControllerMapCueEditor> ("Controller Map") };
            case audio:           return { cueEditorPage<AudioCueSourceEditor> ("Source"), cueLevelsPage (0) };
            case audioStop:       return { cueEditorPage<StopAudioCueEditor> ("Stop Audio Cue") };
            case audioFade:       return { cueLevelsPage (1) };
            case oscSend:         return { cueEditorPage<OSCsendCueEditor> ("OSC") };
            default:              return {};
        }
    }
}

CueEditorBase::CueEditorBase (Cue* cueToEdit, DataModule& dataModule)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      cue (cueToEdit)
{
    const auto colour = juce::Colour (tabColour);

    // With a null cue, or a kind without pages, "Cue" becomes the first tab. release() gives up
    // the page because the final true makes the tabbed component delete it.
    if (cueToEdit != nullptr)
        for (auto& page : cueEditorPagesFor (cueToEdit->getTypeId()))
            addTab (juce::translate (page.tabName), colour, page.create (cueToEdit, dataModule).release(), true);

    basicsEditor = std::make_unique<CueBasicsEditor> (cueToEdit, dataModule);
    // The false keeps the tabbed component from deleting this page, which basicsEditor already
    // owns; true would delete it twice.
    addTab (juce::translate ("Cue"), colour, basicsEditor.get(), false);

    if (cueToEdit != nullptr && cueToEdit->isGroup())
        addTab (juce::translate ("Triggers"), colour, new CueTriggerEditor (cueToEdit, dataModule), true);

    // The tab buttons answer the test port by their place on the bar, the "Cue" page by name.
    for (int i = 0; i < getNumTabs(); ++i)
        if (auto* button = getTabbedButtonBar().getTabButton (i))
            button->setComponentID (getTabContentComponent (i) == basicsEditor.get() ? juce::String ("cue-editor-tab-Cue")
                                                                                     : "cue-editor-tab-" + juce::String (i));
}

CueEditorBase::~CueEditorBase()
{
    // Members are destroyed before the base class, so the tabs must let go of the "Cue" page here,
    // while basicsEditor still keeps it alive.
    clearTabs();
}

Cue* CueEditorBase::getCue() const noexcept
{
    return cue.get();
}

// Matches the exact text on the tab, so with a translation loaded the caller must pass the
// translated name. An unknown name gives index -1 and so null.
juce::Component* CueEditorBase::getPage (const juce::String& tabName) const
{
    const auto names = getTabNames();
    const auto index = names.indexOf (tabName);
    return index >= 0 ? getTabContentComponent (index) : nullptr;
}

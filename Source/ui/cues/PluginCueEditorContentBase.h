#pragma once

#include "ui/cues/CueEditorContentBase.h"

/** A page of a cue that acts on one processor (routing, gain, MIDI routing, plug-in state): it
    chooses the processor and can capture that processor's present state into the cue. Message
    thread only. */
class PluginCueEditorContentBase : public CueEditorContentBase
{
public:
    using CueEditorContentBase::CueEditorContentBase;

    /** Copies the present state of the processor chosen on the page into the cue, then refreshes
        the page. */
    virtual void captureProcessorState() = 0;

    /** Fills a processor chooser from the model's processors, in their order: a chain is a
        sub-menu entry with its own id (holding its plug-ins when withChainPlugins is set, empty
        otherwise), a plug-in outside a chain an item, built-in nodes never appear. Item ids are
        processor ids. Selects the cue's processor without notification; nothing is selected when
        no item has its id (or the cue is not a processor's cue). */
    void fillProcessorChooser (juce::ComboBox& chooser, Cue* cueToShow, bool withChainPlugins) const;
};

/*
 * Forwards to gainToDecibelText, so both texts share one format.
 */
#include "ui/cues/CueGainText.h"

#include "ui/plugins/ProcessorAudioRoutingEditor.h"

juce::String gainToText (double gain, bool withUnit)
{
    return gainToDecibelText (gain, withUnit);
}

/*
 * Cleans an address text and keeps it as the pattern of an OSC trigger. Typed and stored text both
 * pass through setAddress() and cleanAddress(), so a loaded address obeys the same rules as a
 * typed one.
 */
#include "cues/CueOscTrigger.h"

#include "cues/CueIds.h"

CueOscTrigger::CueOscTrigger (int uid, Cue* owner)
    : CueTrigger (oscKind, uid, owner)
{
}

CueOscTrigger::~CueOscTrigger() = default;

juce::String CueOscTrigger::cleanAddress (const juce::String& text)
{
    auto cleaned = text;

    while (cleaned.endsWithChar ('/'))
        cleaned = cleaned.dropLastCharacters (1);

    cleaned = cleaned.removeCharacters ("*?{}[]");

    // "/" alone has been cut to an empty text by now and gets its slash back here; "cue/1//" ends
    // as "/cue/1".
    if (! cleaned.startsWithChar ('/'))
        cleaned = "/" + cleaned;

    return cleaned;
}

void CueOscTrigger::setAddress (const juce::String& text)
{
    const auto cleaned = cleanAddress (text);

    try
    {
        address = juce::OSCAddressPattern (cleaned);
    }
    catch (const juce::OSCFormatError&)
    {
        // Not a valid address (a space, for instance): the previous one stays.
    }
}

void CueOscTrigger::save (juce::ValueTree& tree) const
{
    CueTrigger::save (tree);
    // The OSC library keeps the root address "/" as an empty text.
    const auto text = address.toString();
    tree.setProperty (CueIds::address, text.isEmpty() ? juce::String ("/") : text, nullptr);
}

void CueOscTrigger::load (const juce::ValueTree& tree)
{
    CueTrigger::load (tree);

    if (tree.isValid())
        setAddress (tree.getProperty (CueIds::address, juce::String()).toString());
}

/*
 * Drives the control surface: it builds the controls, files them by tag into one list per kind,
 * and uses a control's position in its list as its strip number. Feedback, value texts and
 * assignments arrive per control, are turned into a strip with indexIn, and leave as controller or
 * System Exclusive messages. One counter, countdown, moved a step by each tick, decides when the
 * display changes from welcome or value text back to names. Encoder names are shown from the cache
 * encoderNames, which has to be updated before showEncoderNames; fader names are read from the
 * controls directly.
 */
#include "MackieMCU.h"

#include "MidiControl.h"
#include "MidiOutputDevice.h"
#include "model/PluginDatabaseController.h"

namespace
{
    const juce::uint8 sysExHeader[] = { 0xf0, 0x00, 0x00, 0x66, 0x14 };

    // Values of countdown that matter to tick and sendFeedbackText. After a reset it falls from
    // 90, shows the welcome at 80 and the names at 60, then jumps to 40. After a value text it
    // climbs from 0, shows the names at 40 and rests at 41.
    constexpr int welcomeCount = 80;
    constexpr int namesAfterWelcomeCount = 60;
    constexpr int namesCount = 40;
    constexpr int valueTextHoldLimit = 50;

    struct ButtonRow
    {
        const char* name;
        const char* tag;
        int firstNote;
    };

    // In the order the controls are built, after the faders; the encoder pushes sort into no strip.
    const ButtonRow buttonRows[] = {
        { "Rec Enable ", "Rec",    0 },
        { "Solo ",       "Solo",   8 },
        { "Mute ",       "Mute",   16 },
        { "Select ",     "Select", 24 },
        { "Enc-Sw ",     "EncSw",  32 },
    };

    // Built from raw bytes to keep the note-on status (0x90, channel 1) at velocity 0; juce's
    // noteOff would give status 0x80 instead.
    juce::MidiMessage noteOnVelocityZero (int note)
    {
        return juce::MidiMessage (0x90, note, 0);
    }
}

MackieMCU::MackieMCU (ControllerManager* manager, MidiHandler* handler)
    : MidiController (manager, handler),
      header (sysExHeader, sizeof (sysExHeader))
{
    setControllerType (1);
    setName ("Mackie MCU");

    // Eight empty entries must exist first: StringArray::set appends when the index is past the
    // end, which would put a name on the wrong strip.
    for (int i = 0; i < numStrips; ++i)
        encoderNames.add ({});

    buildControls();
    sortControlsIntoStrips();
}

MackieMCU::~MackieMCU()
{
    // The strips are blanked before the goodbye, because blanking strip 0 afterwards would erase
    // it. The header member and the base class's sending still exist at this point.
    for (int i = 0; i < numStrips; ++i)
    {
        writeStripText (i, 0, {});
        writeStripText (i, 1, {});
    }

    writeStripText (0, 0, "See you..");
}

//==============================================================================
void MackieMCU::buildControls()
{
    int position = 0;

    // Ids follow the order of creation, counted from the controller's own id: faders +1 to +8, the
    // five button rows +9 to +48, encoders +49 to +56. Inserting or reordering controls therefore
    // shifts the ids of those after them.
    const auto add = [this, &position] (int style, const juce::String& controlName, const juce::String& tag,
                                        const juce::MidiMessage& message) -> MidiControl&
    {
        auto& control = static_cast<MidiControl&> (*createControl (style));
        control.setName (controlName);
        control.setTag (tag);
        control.setId (getId() + ++position);
        control.learnMessage (message);
        return control;
    };

    for (int i = 0; i < numStrips; ++i)
        add (VnControl::fader, "Fader " + juce::String (i + 1), "Fader", juce::MidiMessage::pitchWheel (i + 1, 0));

    // Each row covers eight consecutive notes from firstNote: Solo 3 is index 2, so note 8 + 2 =
    // 10.
    for (auto& row : buttonRows)
        for (int i = 0; i < numStrips; ++i)
            add (VnControl::button, row.name + juce::String (i + 1), row.tag, noteOnVelocityZero (row.firstNote + i))
                .getTransform().setToggle (true);

    for (int i = 0; i < numStrips; ++i)
    {
        auto& encoder = add (VnControl::knob, "Encoder " + juce::String (i + 1), "Encoder",
                             juce::MidiMessage::controllerEvent (1, 16 + i, 0));
        encoder.getTransform().setToggle (true);
        encoder.getTransform().setRelativeInputMode (3);
    }
}

// Rebuilds the lists from the tags alone, in control order, so the first control tagged "Mute"
// becomes strip 0's mute. A control with another tag, such as "EncSw", is in no list. Must be run
// again whenever the set of controls changes.
void MackieMCU::sortControlsIntoStrips()
{
    for (auto* list : { &muteList, &soloList, &recList, &selectList, &encoderList, &faderList })
        list->clear();

    for (int i = 0; i < getNumControls(); ++i)
    {
        auto* control = getControl (i);
        const auto& tag = control->getTag();

        if (tag == "Rec")           recList.add (control);
        else if (tag == "Solo")     soloList.add (control);
        else if (tag == "Mute")     muteList.add (control);
        else if (tag == "Select")   selectList.add (control);
        else if (tag == "Encoder")  encoderList.add (control);
        else if (tag == "Fader")    faderList.add (control);
    }
}

MackieMCU::StripList& MackieMCU::listOf (Strip kind)
{
    // Shares the const overload's switch; casting const away is allowed because this object is
    // itself not const.
    return const_cast<StripList&> (static_cast<const MackieMCU&> (*this).listOf (kind));
}

const MackieMCU::StripList& MackieMCU::listOf (Strip kind) const
{
    switch (kind)
    {
        case Strip::rec:     return recList;
        case Strip::solo:    return soloList;
        case Strip::mute:    return muteList;
        case Strip::select:  return selectList;
        case Strip::encoder: return encoderList;
        case Strip::fader:   break;
    }

    return faderList;
}

int MackieMCU::indexIn (const StripList& list, const VnControl* control)
{
    // A list entry whose control was deleted reads as null, so without this test a null argument
    // would match it.
    if (control == nullptr)
        return -1;

    for (int i = 0; i < list.size(); ++i)
        if (list.getReference (i).get() == control)
            return i;

    return -1;
}

VnControl* MackieMCU::getStripControl (Strip kind, int stripIndex) const
{
    const auto& list = listOf (kind);
    return juce::isPositiveAndBelow (stripIndex, list.size()) ? list.getReference (stripIndex).get() : nullptr;
}

int MackieMCU::getNumStripControls (Strip kind) const
{
    return listOf (kind).size();
}

//==============================================================================
void MackieMCU::sendFeedback (VnControl* control, float value)
{
    MidiController::sendFeedback (control, value);

    // For a control that is not an encoder this gives -1 and no ring is touched.
    const auto encoder = indexIn (encoderList, control);

    if (encoder >= 0)
        setRingValue (encoder, value);
}

void MackieMCU::readState (const juce::ValueTree& node, bool keepCurrentId)
{
    MidiController::readState (node, keepCurrentId);

    // Removes the controls, built-in ones included, so that the second read fills an empty
    // controller. Runs from the last to the first because removing one would shift the indices
    // after it.
    for (int i = getNumControls(); --i >= 0;)
        removeControl (getControl (i));

    // With no controls left this just empties the lists, so a strip lookup during the second read
    // finds nothing.
    sortControlsIntoStrips();

    MidiController::readState (node, keepCurrentId);
    sortControlsIntoStrips();
}

void MackieMCU::sendFeedbackText (VnControl* control, const juce::String& text)
{
    // Encoders write to row 1 and faders to row 0, the same rows their names use, so the value
    // covers the name until the names are shown again.
    auto strip = indexIn (encoderList, control);
    auto row = 1;

    if (strip < 0)
    {
        strip = indexIn (faderList, control);
        row = 0;
    }

    if (strip < 0)
        return;

    writeStripText (strip, row, text);

    // From rest (41) this starts the climb at 0, and the names return on the 41st tick. Another
    // text restarts it, so names stay away while a value keeps moving. During the welcome phase
    // the count is 50 or more and is left alone, so the text can't cut that phase short.
    if (countdown < valueTextHoldLimit)
        countdown = 0;
}

void MackieMCU::controlAssigned (VnControl* control)
{
    const auto encoder = indexIn (encoderList, control);

    if (encoder >= 0)
    {
        encoderNames.set (encoder, control->getDisplayText());

        if (! control->hasControlListeners())
            setRingValue (encoder, 0.0f);
    }

    // Goes through all encoders, not just the given one, so that any without listeners has its
    // ring set to 0.
    for (int i = 0; i < encoderList.size(); ++i)
        if (auto* e = encoderList.getReference (i).get(); e != nullptr && ! e->hasControlListeners())
            setRingValue (i, 0.0f);

    showFaderNames();
    showEncoderNames();
}

void MackieMCU::refreshControlNames()
{
    for (int i = 0; i < encoderList.size(); ++i)
        if (auto* encoder = encoderList.getReference (i).get())
            encoderNames.set (i, encoder->getDisplayText());

    showFaderNames();
    showEncoderNames();
}

void MackieMCU::setOutputDevice (int deviceId)
{
    // The base class must switch first, since resetSurface looks up the current output device and
    // sends to it.
    MidiController::setOutputDevice (deviceId);
    resetSurface();
}

void MackieMCU::tick()
{
    // A rebuilt device setup makes a new node for the id: the surface there starts from scratch,
    // so it is reset and then shown the current values again, control by control.
    if (const auto device = findOutputDevice(); device != nullptr && device != resetDevice.lock())
    {
        resetSurface();

        for (int i = 0; i < getNumControls(); ++i)
            if (auto* control = getControl (i))
                control->resendFeedback();
    }

    MidiController::tick();

    if (countdown > countdownIdle)
    {
        if (countdown == welcomeCount)
        {
            writeLine ("Velunor", 1);
            writeLine (PluginDatabaseController::getApplicationVersion(), 0);
        }

        if (countdown == namesAfterWelcomeCount)
        {
            showEncoderNames();
            showFaderNames();
            // The decrement below makes this 39 and the rising branch 40 within the same tick. The
            // next tick shows the names once more and comes to rest at 41.
            countdown = namesCount;
        }

        --countdown;
    }

    if (countdown < countdownIdle)
    {
        if (countdown == namesCount)
        {
            showEncoderNames();
            showFaderNames();
        }

        ++countdown;
    }
}

//==============================================================================
void MackieMCU::resetSurface()
{
    // Remembered so that tick doesn't reset the same device again. With no device present it stays
    // empty, and the first tick that finds one resets it. Being weak, it neither keeps an old
    // device alive nor mistakes a new one at the same address for it.
    resetDevice = findOutputDevice();
    countdown = countdownAfterReset;
    sendSysExHex ("03 00 F7");
    sendSysExHex ("08 00 F7");
    sendSysExHex ("61 F7");
    sendSysExHex ("62 F7");
}

juce::uint8 MackieMCU::toLcdByte (juce::juce_wchar character) noexcept
{
    // 0x7f is excluded as well, being a control character rather than a printable one.
    return (character >= 0x20 && character < 0x7f) ? (juce::uint8) character : (juce::uint8) '?';
}

void MackieMCU::writeStripText (int stripIndex, int row, const juce::String& text)
{
    // Padding to seven and cutting to six leaves the seventh column blank, which separates
    // neighbouring strips: "Cutoff Freq" becomes "CutoffFreq", then "Cutoff" and a blank. An empty
    // text gives seven blanks and so clears the field.
    auto shown = text.removeCharacters (" ").paddedRight (' ', stripColumns);

    if (shown.length() > stripColumns - 1)
        shown = shown.substring (0, stripColumns - 1);

    shown = shown.paddedRight (' ', stripColumns);

    juce::MemoryBlock body;
    body.append ("\x12", 1);
    // Rows follow each other in one run of positions: strip 2 in row 1 is (1 * 8 + 2) * 7 = 70.
    // The highest, strip 7 in row 1, is 105 and still fits in seven bits.
    const auto position = (juce::uint8) ((row * numStrips + stripIndex) * stripColumns);
    body.append (&position, 1);

    for (auto character : shown)
    {
        const auto byte = toLcdByte (character);
        body.append (&byte, 1);
    }

    body.append ("\xf7", 1);
    sendSysEx (body);
}

void MackieMCU::writeLine (const juce::String& text, int row)
{
    juce::MemoryBlock body;
    body.append ("\x12", 1);
    // Row 1 starts at position 56. Text longer than a row is not cut here.
    const auto position = (juce::uint8) (row * lcdColumns);
    body.append (&position, 1);

    for (auto character : text.paddedRight (' ', lcdColumns))
    {
        const auto byte = toLcdByte (character);
        body.append (&byte, 1);
    }

    body.append ("\xf7", 1);
    sendSysEx (body);
}

void MackieMCU::setRingValue (int stripIndex, float value)
{
    // The fraction is dropped, so 0.5 gives 5 (from 5.5) and 11 is reached only at 1.0. Values
    // outside 0 to 1 are clamped.
    const auto ring = juce::jlimit (0, 11, (int) ((double) value * 11.0));
    sendMidiMessage (juce::MidiMessage::controllerEvent (1, 48 + stripIndex, ring));
}

void MackieMCU::showFaderNames()
{
    for (int i = 0; i < faderList.size(); ++i)
        if (auto* fader = faderList.getReference (i).get())
            writeStripText (i, 0, fader->getDisplayText());
}

void MackieMCU::showEncoderNames()
{
    // Sends every strip, so an empty name also wipes a value text left in that field.
    for (int i = 0; i < numStrips; ++i)
        writeStripText (i, 1, encoderNames[i]);
}

void MackieMCU::sendSysExHex (const juce::String& hexText)
{
    juce::MemoryBlock bytes;
    // loadFromHexString skips the blanks. The caller's text has to end with F7, since nothing is
    // added after it.
    bytes.loadFromHexString ("F0 00 00 66 14 " + hexText);
    sendMidiMessage (juce::MidiMessage (bytes.getData(), (int) bytes.getSize()));
}

void MackieMCU::sendSysEx (const juce::MemoryBlock& body)
{
    // Works on a copy, leaving header unchanged for the next message. The body must bring its own
    // closing F7.
    juce::MemoryBlock bytes (header);
    bytes.append (body.getData(), body.getSize());
    sendMidiMessage (juce::MidiMessage (bytes.getData(), (int) bytes.getSize()));
}

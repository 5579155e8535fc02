#pragma once

#include "MidiController.h"

/** A Mackie Control Universal surface: eight channel strips, each with a motor fader, a V-Pot
    encoder with its LED ring, the buttons Rec, Solo, Mute and Select, and seven characters of
    the two-line LCD.

    A MidiController that builds its 56 controls itself, with the protocol's messages (faders as
    pitch wheel on channels 1 to 8, buttons as notes on channel 1, encoders as controllers 16 to
    23): the user only assigns them. It adds the LCD (the names of the assigned parameters and,
    for two seconds, their value texts), the encoder rings (controllers 48 to 55), a reset of the
    surface whenever the output device is set or another device takes its id (a rebuilt device
    setup: the surface is found on its new node at the next tick, reset there and sent the
    current values of its assigned controls), a welcome text and a goodbye text.

    Text for the LCD is sent as 7-bit characters; anything else becomes "?", so that no byte of
    a System Exclusive message's body ever has its top bit set. Message thread only.
*/
class MackieMCU final : public MidiController
{
public:
    static constexpr const char* typeName = "MackieMCU";
    static constexpr int numStrips = 8;
    static constexpr int lcdColumns = 56;
    static constexpr int stripColumns = 7;

    /** The countdown's resting value, its value after a reset, and the values on which the
        welcome and the names are shown. */
    static constexpr int countdownIdle = 41;
    static constexpr int countdownAfterReset = 90;

    /** A surface named "Mackie MCU" with its 56 controls and no devices; nothing is sent. */
    MackieMCU (ControllerManager* manager, MidiHandler* midiHandler);

    /** Clears the LCD and leaves "See you" on it. */
    ~MackieMCU() override;

    juce::String getTypeName() const override   { return typeName; }

    /** The MIDI controller's feedback; an encoder's value also goes to its ring. */
    void sendFeedback (VnControl* control, float value) override;

    /** Reads the stored controls in place of the built-in ones and sorts them into the strips by
        their tags ("Rec", "Solo", "Mute", "Select", "Encoder", "Fader"). */
    void readState (const juce::ValueTree& node, bool keepCurrentId) override;

    /** A fader's or encoder's value text on its strip (upper or lower row) for two seconds. */
    void sendFeedbackText (VnControl* control, const juce::String& text) override;

    /** The encoder names and the rings of unassigned encoders are brought up to date and every
        name is shown again. */
    void controlAssigned (VnControl* control) override;
    void refreshControlNames() override;

    /** The MIDI controller's setOutputDevice, then resetSurface. */
    void setOutputDevice (int deviceId) override;

    /** When another device than the one reset last has the output device id now (a rebuilt
        device setup): a reset there, and every assigned control's current value sent again, so
        that faders, LEDs and rings show the show and the names follow the welcome. Then the MIDI
        controller's tick and one step of the display countdown. */
    void tick() override;

    //==============================================================================
    /** Starts the welcome countdown and sends the four reset messages. */
    void resetSurface();

    /** Strip i's seven characters of a row: the text without blanks, at most six characters and a
        blank. */
    void writeStripText (int stripIndex, int row, const juce::String& text);

    /** A whole row from its start: the text padded with blanks to 56 characters at least. */
    void writeLine (const juce::String& text, int row);

    /** Encoder ring i: controller 48 + i, value × 11. */
    void setRingValue (int stripIndex, float value);

    void showFaderNames();
    void showEncoderNames();

    /** The header F0 00 00 66 14, then the bytes written as hexadecimal text, as one message. */
    void sendSysExHex (const juce::String& hexText);

    /** The header, then the bytes, as one message. */
    void sendSysEx (const juce::MemoryBlock& body);

    int getCountdown() const noexcept   { return countdown; }
    const juce::StringArray& getEncoderNames() const noexcept   { return encoderNames; }

    enum class Strip { rec, solo, mute, select, encoder, fader };

    /** The control of that kind on strip i, null when there is none. */
    VnControl* getStripControl (Strip kind, int stripIndex) const;

    /** How many controls of that kind the strips hold. */
    int getNumStripControls (Strip kind) const;

    /** The LCD byte of a character: its code when it is printable 7-bit, otherwise "?". */
    static juce::uint8 toLcdByte (juce::juce_wchar character) noexcept;

private:
    using StripList = juce::Array<juce::WeakReference<VnControl>>;

    void buildControls();
    void sortControlsIntoStrips();
    StripList& listOf (Strip kind);
    const StripList& listOf (Strip kind) const;
    static int indexIn (const StripList& list, const VnControl* control);

    const juce::MemoryBlock header;
    std::weak_ptr<MidiOutputDevice> resetDevice;   // the device the last reset went to
    int countdown = countdownIdle;
    juce::StringArray encoderNames;
    StripList muteList, soloList, recList, selectList, encoderList, faderList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MackieMCU)
};

#pragma once

#include "OSCcontroller.h"

/** The companion button-surface application on the same machine: an OSCcontroller with 24
    generic buttons and 4 rotaries. It tells the application the names of the parameters assigned
    to them ("/Companion/ControllerNames"), their value texts ("/Companion/ControllerValues")
    and the tempo ("/Velunor/TempoChange"); each control's tag names the button it belongs to.

    It listens on 127.0.0.1 only, whatever was stored, and accepts datagrams from 127.0.0.1 only.
    Message thread only.
*/
class CompanionController final : public OSCcontroller
{
public:
    static constexpr const char* typeName = "Companion";
    static constexpr int defaultInputPort = 8010;
    static constexpr int defaultOutputPort = 8011;
    static constexpr int numButtons = 24;
    static constexpr int numRotaries = 4;

    /** Connected to 127.0.0.1 on the two ports, named "Companion", with its 28 controls; it
        follows the tempo of the manager's model root when there is one. */
    explicit CompanionController (ControllerManager* manager,
                                  int inputPort = defaultInputPort,
                                  int outputPort = defaultOutputPort);
    ~CompanionController() override;

    juce::String getTypeName() const override   { return typeName; }

    /** Exactly the stored controls, in place of the built-in ones. */
    void readState (const juce::ValueTree& node, bool keepCurrentId) override;

    void sendFeedbackText (VnControl* control, const juce::String& text) override;
    void controlAssigned (VnControl* control) override;
    void refreshControlNames() override;

    /** The OSC controller's state, then the tempo. */
    void publishState() override;

protected:
    juce::StringArray getAllowedSenders() const override   { return { "127.0.0.1" }; }
    juce::String getReceiverAddress() const override       { return "127.0.0.1"; }
    void handleChange (juce::ChangeBroadcaster* source) override;

private:
    juce::ChangeBroadcaster* getTempoSource() const;
    void sendTempo();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompanionController)
};

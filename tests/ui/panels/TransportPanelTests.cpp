// The transport panel against a real model's graph processor: labels that follow its change
// messages, edits that go back to it, the position clock that runs only while playing.
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "app/UiComponent.h"
#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/panels/TransportPanel.h"
#include "model/TempoRangeCases.h"

#include <limits>

using velunor::test::pumpFor;
using velunor::test::pumpUntil;

namespace
{
    /** Types the text into the label's editor and commits it, as a user does after a double click. */
    void typeIntoTransportLabel (juce::Label& label, const juce::String& text)
    {
        // Label creates its text editor inside showEditor, so the pointer is null before this
        // call. A failed assertion returns from this helper only, and the calling test carries on.
        label.showEditor();
        ASSERT_NE (label.getCurrentTextEditor(), nullptr);
        // The false here keeps the editor from announcing the text. The commit comes from
        // hideEditor, where false means "do not discard", so the label's listeners hear the edit
        // before the helper returns.
        label.getCurrentTextEditor()->setText (text, false);
        label.hideEditor (false);
    }
}

TEST (TransportPanel, FormatTimeWritesHoursMinutesAndSeconds)
{
    // Fractions are cut off, not rounded: 3725.9 is 1 hour, 2 minutes and 5.9 seconds and reads
    // 01:02:05. Hours do not wrap at 24 and may grow to three digits. Negative and NaN input reads
    // as zero; converting a NaN to an integer is undefined in C++, so it has to be caught before
    // that.
    const struct { double seconds; const char* text; } cases[] {
        { 0.0,            "00:00:00" },
        { 9.99,           "00:00:09" },
        { 59.0,           "00:00:59" },
        { 600.0,          "00:10:00" },
        { 3725.9,         "01:02:05" },
        { 86399.0,        "23:59:59" },
        { 100.0 * 3600.0, "100:00:00" },
        { -5.0,           "00:00:00" },
        { std::numeric_limits<double>::quiet_NaN(), "00:00:00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TransportPanel::formatTime (c.seconds), c.text) << c.seconds;
}

TEST (TransportPanel, EditedTempoAndTimeSignatureReachTheTransportAndBadTextIsPutBack)
{
    // The declaration order matters: the panel is destroyed first, while the model and the command
    // manager it was given still exist. The graph is a reference into the model.
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& graph = model->getAudioCore()->getGraphProcessor();
    juce::ApplicationCommandManager commands;
    TransportPanel panel (model.get(), commands);

    EXPECT_EQ (panel.getTempoLabel().getText(), "120.0");
    EXPECT_TRUE (panel.getTempoLabel().isEditableOnDoubleClick());
    EXPECT_FALSE (panel.getTempoLabel().isEditableOnSingleClick());
    EXPECT_FALSE (panel.getTimeLabel().isEditable());

    typeIntoTransportLabel (panel.getTempoLabel(), "96.34");
    typeIntoTransportLabel (panel.getNumeratorLabel(), "7");
    typeIntoTransportLabel (panel.getDenominatorLabel(), "8");
    // The graph is read without pumping because an edit reaches it synchronously. It keeps the
    // full 96.34, while the label's rounded text is waited for below.
    EXPECT_DOUBLE_EQ (graph.getTempo(), 96.34);
    EXPECT_EQ (graph.getTimeSigNumerator(), 7);
    EXPECT_EQ (graph.getTimeSigDenominator(), 8);
    EXPECT_TRUE (pumpUntil ([&] { return panel.getTempoLabel().getText() == "96.3"; })) << "one decimal place";

    // The restored texts are the values committed above, in the form the label shows them, so
    // these rows depend on those edits having run first.
    const struct { juce::Label* label; const char* typed; const char* restored; } bad[] {
        { &panel.getTempoLabel(),       "fast", "96.3" },
        { &panel.getTempoLabel(),       "-40",  "96.3" },
        { &panel.getNumeratorLabel(),   "0",    "7" },
        { &panel.getDenominatorLabel(), "x",    "8" },
    };

    for (const auto& c : bad)
    {
        typeIntoTransportLabel (*c.label, c.typed);
        EXPECT_TRUE (pumpUntil ([&] { return c.label->getText() == c.restored; })) << c.typed << " stays " << c.label->getText();
    }

    // An exact 96.34 also shows that putting "96.3" back in the label did not write the rounded
    // number to the graph.
    EXPECT_DOUBLE_EQ (graph.getTempo(), 96.34);
    EXPECT_EQ (graph.getTimeSigNumerator(), 7);
    EXPECT_EQ (graph.getTimeSigDenominator(), 8);

    for (const auto& c : velunor::test::tempoRangeCases())
    {
        SCOPED_TRACE (c.text);
        // Read anew for each row, because an accepted row changes the tempo that a later rejected
        // row must leave alone.
        const auto before = graph.getTempo();
        typeIntoTransportLabel (panel.getTempoLabel(), c.text);
        const auto expected = c.accepted ? c.value : before;
        EXPECT_DOUBLE_EQ (graph.getTempo(), expected);
        EXPECT_TRUE (pumpUntil ([&] { return panel.getTempoLabel().getText() == juce::String (expected, 1); }))
            << panel.getTempoLabel().getText();
    }
}

TEST (TransportPanel, ThePositionClockRunsOnlyWhileThePlayButtonShowsPlaying)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& graph = model->getAudioCore()->getGraphProcessor();
    juce::ApplicationCommandManager commands;
    TransportPanel panel (model.get(), commands);

    graph.setTempo (121.0);
    // Waiting for the new tempo proves that the panel has handled a change message while stopped,
    // so the checks below do not pass merely because nothing has arrived yet.
    ASSERT_TRUE (pumpUntil ([&] { return panel.getTempoLabel().getText() == "121.0"; }));
    EXPECT_FALSE (panel.isFollowingThePosition()) << "no clock while stopped";
    EXPECT_FALSE (panel.getPlayButton().getToggleState());

    graph.startTransport();
    EXPECT_TRUE (pumpUntil ([&] { return panel.isFollowingThePosition(); }));
    EXPECT_TRUE (panel.getPlayButton().getToggleState());

    graph.stopTransport();
    EXPECT_TRUE (pumpUntil ([&] { return ! panel.isFollowingThePosition(); }));
    EXPECT_FALSE (panel.getPlayButton().getToggleState());

    // With the transport stopped no clock updates the label, so the planted text can go away only
    // through the change message. Without it the label might already read zero and the wait would
    // prove nothing.
    panel.getTimeLabel().setText ("stale", juce::dontSendNotification);
    graph.returnToZero();
    EXPECT_TRUE (pumpUntil ([&] { return panel.getTimeLabel().getText() == "00:00:00"; })) << "a change message rewrites the time";
}

TEST (GuiTransportPanel, ThePlayButtonRunsTheTransportCommandAndTheTapButtonTaps)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());

    juce::ApplicationCommandManager commands;
    // Points the global at the local manager and restores it on scope exit. Declared between the
    // manager and the model, it stays set until the model is gone and is undone before the manager
    // is destroyed.
    const juce::ScopedValueSetter<juce::ApplicationCommandManager*> commandsSet (appCommandManager, &commands);
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& graph = model->getAudioCore()->getGraphProcessor();

    {
        UiComponent content (model.get());
        // Registration comes before the panel is built, so its button can look up the command. The
        // first target then receives the command whatever has keyboard focus.
        commands.registerAllCommandsForTarget (&content);
        commands.setFirstCommandTarget (&content);

        TransportPanel panel (model.get(), commands);
        EXPECT_EQ (panel.getPlayButton().getCommandID(), 0x100900);
        EXPECT_TRUE (panel.getPlayButton().getTooltip().startsWith ("Starts / Stops the host tempo sync"));

        // triggerClick posts the click instead of running it, so the result has to be pumped for.
        // The same button starts the transport here and stops it below.
        panel.getPlayButton().triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return graph.isPlaying() && panel.getPlayButton().getToggleState(); }));
        EXPECT_TRUE (panel.isFollowingThePosition());

        panel.getTapButton().triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return panel.getTapButton().getToggleState(); })) << "toggled while tapping";

        panel.getPlayButton().triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return ! graph.isPlaying() && ! panel.getPlayButton().getToggleState(); }));

        graph.setTempo (132.5);
        // The result is not checked: the wait just lets the label settle before the snapshot.
        pumpUntil ([&] { return panel.getTempoLabel().getText() == "132.5"; });
        EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (panel, "GuiTransportPanel").existsAsFile());
        // The manager outlives this scope, so it must let go of the content before the closing
        // brace destroys it.
        commands.setFirstCommandTarget (nullptr);
        commands.clearCommands();
    }

    commands.clearCommands();
}

// The "Tempo Settings" page: what typed tempos and signatures the cue takes, Return and focus loss,
// and the fade time.
#include <gtest/gtest.h>

#include "cues/TempoChangeCue.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/TempoCueContent.h"

namespace
{
    /** Types the text into a field that has the keyboard focus, as the keyboard does. */
    void tempoPageType (juce::TextEditor& field, const juce::String& text)
    {
        field.grabKeyboardFocus();
        // Key presses sent to the window go to whichever component has the focus, so typing has to
        // wait for it. A failed assertion returns from this helper only, and the calling test goes
        // on.
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return field.hasKeyboardFocus (false); }));
        // With everything selected, the first typed character replaces the old text instead of
        // adding to it.
        field.selectAll();

        // One key press per character through the window's peer, so the field's own key handling
        // and any input filter take part.
        for (int i = 0; i < text.length(); ++i)
            field.getPeer()->handleKeyPress (juce::KeyPress ((int) text[i], {}, text[i]));
    }
}

TEST (GuiTempoCueContent, TypedTemposAndSignaturesAreTakenOrRefused)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    TempoChangeCue cue;
    TempoCueContent page (&cue, *model);
    // The fields need a real window: without one they have no peer to send key presses to and
    // cannot take the keyboard.
    velunor::test::ShownComponent shown (page);

    auto& tempo = page.getTempoEditor();
    auto& upper = page.getNumeratorEditor();
    auto& lower = page.getDenominatorEditor();
    // A new cue holds 120.0 and 4/4, and the first rows of the table rely on that.
    EXPECT_EQ (tempo.getText(), "120.0");
    EXPECT_EQ (upper.getText(), "4");
    EXPECT_EQ (lower.getText(), "4");

    enum class Commit { returnKey, focusLoss };

    struct Case
    {
        juce::TextEditor* field;
        const char* typed;
        Commit commit;
        const char* cueAfter;     // tempo upper/lower
        const char* fieldAfter;
    };

    // The rows build on one another because the cue is never reset: 133 from the third row stays
    // through the refused signatures, and the 7 is still there when the 8 is typed. For the lower
    // part, 3 is no power of two and 64 is above the largest accepted value, 32, so both leave 4.
    const Case cases[] = {
        { &tempo, "0.5", Commit::returnKey, "120.0 4/4", "0.5" },    // ignored, the typed text stays
        { &tempo, "96",  Commit::returnKey, "96.0 4/4",  "96.0" },
        { &tempo, "133", Commit::focusLoss, "133.0 4/4", "133.0" },
        { &upper, "x",   Commit::returnKey, "133.0 4/4", "4" },      // refused: the stored part again
        { &upper, "0",   Commit::focusLoss, "133.0 4/4", "4" },
        { &lower, "0",   Commit::returnKey, "133.0 4/4", "4" },
        { &lower, "3",   Commit::returnKey, "133.0 4/4", "4" },
        { &lower, "64",  Commit::returnKey, "133.0 4/4", "4" },
        { &upper, "7",   Commit::returnKey, "133.0 7/4", "7" },
        { &lower, "8",   Commit::focusLoss, "133.0 7/8", "8" },
    };

    for (const auto& c : cases)
    {
        tempoPageType (*c.field, c.typed);

        // Return is sent to the window like the typed text; focus loss is caused by moving the
        // keyboard to the fade time field, which no row types into.
        if (c.commit == Commit::returnKey)
            c.field->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        else
            page.getFadeTimeEditor().grabKeyboardFocus();

        ASSERT_TRUE (velunor::test::pumpPostedMessages());
        // One decimal for the tempo, so 96 with an untouched signature reads "96.0 4/4".
        const auto cueAfter = juce::String (cue.getTempo(), 1) + " " + juce::String (cue.getTimeSigUpper()) + "/"
                            + juce::String (cue.getTimeSigLower());
        EXPECT_EQ (cueAfter, c.cueAfter) << c.field->getName() << " " << c.typed;
        // Checked apart from the cue because the two may differ: after "0.5" the field keeps the
        // typed text while the cue stays at 120.0.
        EXPECT_EQ (c.field->getText(), c.fieldAfter) << c.field->getName() << " " << c.typed;
    }

    // The fade time: 2.5 seconds reads as the cue views' time text; an hour keeps its hours.
    tempoPageType (page.getFadeTimeEditor(), "2.5");
    // Moving the focus away is what commits the typed fade time here.
    tempo.grabKeyboardFocus();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    // The cue keeps milliseconds: 2.5 seconds is 2500, shown as 2 seconds and 50 hundredths.
    EXPECT_EQ (cue.getFadeTime(), 2500);
    EXPECT_EQ (page.getFadeTimeEditor().getText(), "00:02:50");

    // 3900000 ms is 3900 seconds, or 1 hour and 5 minutes, so a fourth field appears in front. The
    // value is set on the cue directly, and the page has to follow it without any typing.
    cue.setFadeTime (3900000);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (page.getFadeTimeEditor().getText(), "01:05:00:00");

    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (shown.getWindow(), "GuiTempoCueContent-page").existsAsFile())
        << "133.0, 7 / 8, fade 01:05:00:00";
}

TEST (TempoCueContent, SignatureTextsAsTheyParse)
{
    struct Case
    {
        const char* text;
        int numerator, denominator;
    };

    // 0 stands for refused. The numerator takes whole numbers from 1 to 64, and the denominator
    // only powers of two up to 32: "64" gives 64 and 0, "65" gives 0 for both. Spaces around the
    // number are ignored, but "4.0" and "8x" fail as a whole, and the eleven-digit number is
    // refused instead of wrapping round.
    const Case cases[] = {
        { "4", 4, 4 }, { " 7 ", 7, 0 }, { "1", 1, 1 }, { "32", 32, 32 }, { "64", 64, 0 }, { "65", 0, 0 },
        { "0", 0, 0 }, { "-4", 0, 0 }, { "3", 3, 0 }, { "x", 0, 0 }, { "", 0, 0 }, { "4.0", 0, 0 },
        { "8x", 0, 0 }, { "99999999999", 0, 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (TempoCueContent::parseNumerator (c.text), c.numerator) << "\"" << c.text << "\"";
        EXPECT_EQ (TempoCueContent::parseDenominator (c.text), c.denominator) << "\"" << c.text << "\"";
    }
}

// The two pages of a plug-in snapshot cue on a Debian plug-in with stored snapshots: choosing the
// plug-in and snapshot, snapshots stored and plug-ins removed elsewhere, "Don't Load Chunks", the
// fade time, and the parameter filter.
#include <gtest/gtest.h>

#include "cues/PluginSnapshotCue.h"
#include "model/SnapshotListBase.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/PluginSnapshotCueContent.h"
#include "ui/cues/PluginSnapshotFilterEditor.h"
#include "ui/cues/ProcessorCuePagesRig.h"

using velunor::test::TestPlugins;

namespace
{
    // Puts two plug-ins on the rig's model and points a stand-alone cue at the second one's older
    // snapshot. The cue is declared last, so it is destroyed before the plug-in references it was
    // set up with, and the base rig goes after them all.
    struct SnapshotPagesFixture : velunor::test::ProcessorCuePagesRig
    {
        SnapshotPagesFixture()
        {
            // The order matters: "Other" takes place 0 and "EQ" place 1, which the choosers' texts
            // and the test that moves the EQ to place 0 rely on.
            other = add (TestPlugins::testGain(), "Other");
            eq = add (TestPlugins::dpfThreeBandEq(), "EQ");
            list().addNewSnapshot ("Verse");
            list().addNewSnapshot ("Chorus");
            // The list puts the newest snapshot first, so after "Verse" and then "Chorus" the
            // older "Verse" is at index 1 and "Chorus" at 0.
            verse = list().getSnapshot (1);
            chorus = list().getSnapshot (0);
            cue.setPluginId (eq->getProcessorId(), false);
            cue.setSnapshot (verse, false);
            // Messages posted by the setup are delivered here, before a test opens a page or
            // starts checking. EXPECT is used because gtest's ASSERT macros return from the
            // function, which a constructor does not allow.
            EXPECT_TRUE (velunor::test::pumpPostedMessages());
        }

        // Goes through eq on each call, so it must not be called once a test has reset eq.
        SnapshotListBase& list() const   { return *eq->getSnapshotList(); }

        // Joins the item texts with commas and puts "*" before the selected one: "Other,*EQ" has
        // EQ chosen. A list without a star has no selected item, and an empty chooser gives "".
        static juce::String itemTexts (juce::ComboBox& chooser)
        {
            juce::StringArray texts;

            for (int i = 0; i < chooser.getNumItems(); ++i)
                texts.add ((chooser.getSelectedItemIndex() == i ? "*" : "") + chooser.getItemText (i));

            return texts.joinIntoString (",");
        }

        std::shared_ptr<PluginContainer> other, eq;
        // Plain pointers into the EQ's snapshot list that keep nothing alive: not to be used after
        // the snapshot is deleted or the EQ is gone.
        SnapshotBase* verse = nullptr;
        SnapshotBase* chorus = nullptr;
        PluginSnapshotCue cue;
    };
}

TEST (GuiPluginSnapshotCuePages, SnapshotsOfTheChosenPluginAreListedAndOneStoredElsewhereShowsAtOnce)
{
    SnapshotPagesFixture f;
    PluginSnapshotCueContent page (&f.cue, *f.model);
    EXPECT_EQ (SnapshotPagesFixture::itemTexts (page.getPluginChooser()), "Other,*EQ");
    EXPECT_EQ (SnapshotPagesFixture::itemTexts (page.getSnapshotChooser()), "Chorus,*Verse");
    EXPECT_EQ (page.getWatchedSnapshotList(), &f.list());

    // The page is not refreshed by hand, so the new item can only come through the list's message.
    // "Bridge" goes in front and moves "Verse" from index 1 to 2, yet it must stay selected.
    f.list().addNewSnapshot ("Bridge");
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (SnapshotPagesFixture::itemTexts (page.getSnapshotChooser()), "Bridge,Chorus,*Verse");

    // Item ids are the snapshot ids themselves. The synchronous notification runs the page's
    // handler inside this call, so the cue can be read on the next line.
    page.getSnapshotChooser().setSelectedId (f.chorus->getSnapshotId(), juce::sendNotificationSync);
    EXPECT_EQ (f.cue.getSnapshotId(), f.chorus->getSnapshotId());

    // Another plug-in: none of its snapshots is selected, the cue keeps its snapshot id.
    page.getPluginChooser().setSelectedId (f.other->getProcessorId(), juce::sendNotificationSync);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (f.cue.getPluginId(), f.other->getProcessorId());
    EXPECT_EQ (f.cue.getSnapshotId(), f.chorus->getSnapshotId());
    // "Other" was given no snapshots, so the chooser is empty even though the cue still holds the
    // id of "Chorus".
    EXPECT_EQ (SnapshotPagesFixture::itemTexts (page.getSnapshotChooser()), "");
    EXPECT_EQ (page.getWatchedSnapshotList(), f.other->getSnapshotList());
}

TEST (GuiPluginSnapshotCuePages, ThePageLeavesTheListItJoinedAfterPluginsWentElsewhere)
{
    SnapshotPagesFixture f;

    {
        // The EQ moves from the second to the first place of the plug-ins while the page is open.
        PluginSnapshotCueContent page (&f.cue, *f.model);
        ASSERT_EQ (page.getWatchedSnapshotList(), &f.list());
        // Shifts the EQ from place 1 to 0. A page that looked its list up again by the old place
        // when closing would miss the one it had joined.
        f.manager().removePlugin (f.other);
        f.other.reset();
        ASSERT_EQ (f.manager().getPlugin (0), f.eq);
    }

    // The page is gone; the list it watched broadcasts and must not reach it (AddressSanitizer).
    f.list().addNewSnapshot ("Outro");
    // The broadcast is delivered while the list still exists but the page does not, which is when
    // a listener left behind would be called.
    ASSERT_TRUE (velunor::test::pumpPostedMessages());

    // The plug-in itself goes while a page watches its list; then the page closes.
    {
        PluginSnapshotCueContent page (&f.cue, *f.model);
        ASSERT_EQ (page.getWatchedSnapshotList(), &f.list());
        f.manager().removePlugin (f.eq);
        // The fixture's own reference has to go too, or it would keep the plug-in and its list
        // alive after the removal.
        f.eq.reset();
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return page.getWatchedSnapshotList() == nullptr; }));

        page.refresh();
        EXPECT_EQ (page.getPluginChooser().getSelectedId(), 0) << "a cue whose plug-in went shows none";
        EXPECT_EQ (page.getSnapshotChooser().getNumItems(), 0);
    }
}

TEST (GuiPluginSnapshotCuePages, DontLoadChunksTwiceReturnsAndTheFadeTimeShowsHours)
{
    SnapshotPagesFixture f;
    PluginSnapshotCueContent page (&f.cue, *f.model);
    auto& chunks = page.getChunkSwitch();
    ASSERT_TRUE (f.cue.getLoadChunks());
    // The switch is the inverse of the cue's flag: ticked means chunks are not loaded.
    EXPECT_FALSE (chunks.getToggleState());

    velunor::test::cuePageClickButton (chunks);
    EXPECT_FALSE (f.cue.getLoadChunks());
    EXPECT_TRUE (chunks.getToggleState());
    velunor::test::cuePageClickButton (chunks);
    EXPECT_TRUE (f.cue.getLoadChunks());
    EXPECT_FALSE (chunks.getToggleState());

    // 3900000 ms are 3900 s, or 1 h 5 min, shown as hours:minutes:seconds:hundredths.
    f.cue.setFadeTime (3900000);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    auto& fade = page.getFadeTimeEditor();
    EXPECT_EQ (fade.getText(), "01:05:00:00");
    fade.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_EQ (f.cue.getFadeTime(), 3900000) << "an unchanged field writes nothing back";

    // Setting the text without a notification leaves the commit to focusLost. A plain "2.5" is
    // read as seconds and stored as 2500 ms; it comes back as "00:02:50", 2 seconds and 50
    // hundredths, with the hours left out.
    fade.setText ("2.5", juce::dontSendNotification);
    fade.focusLost (juce::Component::focusChangedDirectly);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (f.cue.getFadeTime(), 2500);
    EXPECT_EQ (fade.getText(), "00:02:50");
}

//==============================================================================
TEST (GuiPluginSnapshotCuePages, FilterRowsAreTheParametersAndFlipClearAndFilterAllMarkThem)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    SnapshotPagesFixture f;

    // A cue as a project load makes it: it knows its snapshot only by id.
    juce::ValueTree stored ("Cue");
    f.cue.save (stored);
    PluginSnapshotCue loaded;
    loaded.load (stored, false);

    // Edits the loaded cue, not the fixture's, so the filter checks below read from loaded.
    // Declared after it, the page is destroyed first.
    PluginSnapshotFilterEditor page (&loaded, *f.model);
    auto& list = page.getListBox();
    const auto numParameters = f.eq->getPluginParameters().size();
    // Row 2 is clicked below, so at least three parameters are needed.
    ASSERT_GT (numParameters, 2);
    EXPECT_EQ (page.getNumRows(), numParameters);

    const auto red = juce::Colour (0xffff097a), green = juce::Colour (0xff99eb3f);
    EXPECT_EQ (velunor::test::cuePageRowColour (list, 2), green);

    page.listBoxItemClicked (2, velunor::test::cuePageClick (list));
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_TRUE (loaded.isParameterFiltered (2));
    EXPECT_EQ (velunor::test::cuePageRowColour (list, 2), red);
    page.listBoxItemClicked (2, velunor::test::cuePageClick (list));
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_FALSE (loaded.isParameterFiltered (2));
    EXPECT_EQ (velunor::test::cuePageRowColour (list, 2), green);

    // "Filter All" marks every row, "Clear" none; the rows follow through the cue's message.
    const auto allRows = [&] (bool filtered, juce::Colour colour)
    {
        // Checks the cue's flag and the drawn colour for each row, so neither can change without
        // the other.
        for (int row = 0; row < numParameters; ++row)
        {
            EXPECT_EQ (loaded.isParameterFiltered (row), filtered) << "row " << row;
            EXPECT_EQ (velunor::test::cuePageRowColour (list, row), colour) << "row " << row;
        }
    };

    velunor::test::cuePageClickButton (page.getFilterAllButton());
    allRows (true, red);
    velunor::test::cuePageClickButton (page.getClearButton());
    allRows (false, green);

    // The snapshot deleted from its list: no rows. The plug-in removed: none, and "Clear" and
    // "Filter All" still write the cue.
    velunor::test::ScriptedPrompts::current().expectOk();
    // Index 1 is "Verse", the snapshot the loaded cue refers to. The OK is scripted beforehand so
    // that it is ready during this call.
    f.list().deleteSnapshot (1);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    page.refresh();
    EXPECT_EQ (page.getNumRows(), 0);

    // Everything was cleared above, so one parameter is marked again; otherwise the last check
    // would hold even if "Clear" did nothing.
    loaded.setParameterFiltered (0, true);
    f.manager().removePlugin (f.eq);
    f.eq.reset();
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return page.getNumRows() == 0; }));
    velunor::test::cuePageClickButton (page.getClearButton());
    EXPECT_FALSE (loaded.isParameterFiltered (0));
}

TEST (GuiPluginSnapshotCuePages, ThePagesAsTheUserSeesThem)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    SnapshotPagesFixture f;
    f.cue.setFadeTime (2500);
    f.cue.setLoadChunks (false, false);
    // Parameters count from 0, so 1 and 3 are the second and fourth rows.
    f.cue.setParameterFiltered (1, true);
    f.cue.setParameterFiltered (3, true);

    PluginSnapshotCueContent settings (&f.cue, *f.model);
    PluginSnapshotFilterEditor filter (&f.cue, *f.model);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());

    // The windows are declared after the pages they show, so they are destroyed before them.
    velunor::test::ShownComponent shownSettings (settings);
    velunor::test::ShownComponent shownFilter (filter, { 640, 0 });
    // The check itself is that the picture was written; the text after it says what the picture
    // should show.
    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (shownSettings.getWindow(), "GuiPluginSnapshotCuePages-settings").existsAsFile())
        << "EQ, Verse, Don't Load Chunks ticked, fade 00:02:50";
    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (shownFilter.getWindow(), "GuiPluginSnapshotCuePages-filter").existsAsFile())
        << "the EQ's parameters, rows 1 and 3 red, the others green";
}

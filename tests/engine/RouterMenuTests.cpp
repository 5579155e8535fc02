// The routing menus and pin texts: item ids that encode node index and channel, what each menu
// lists (hardware channels, other processors, MIDI pins), ticks and loop-disabled sub-menus, on
// the live routing and on a stored patch; applying a chosen item with and without Shift or Ctrl;
// and the one-line summaries of audio and MIDI pins. No display is needed: the menus are read
// back item by item.
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/ListenProcessor.h"
#include "engine/RoutingMenus.h"

#include "engine/RoutingTestHelpers.h"

#include <functional>

using AudioEngine::Router;
using AudioEngine::RoutingMenus;
using velunor::test::addProcessor;
using velunor::test::connectAll;
using velunor::test::midiChannel;
using velunor::test::PlainTestProcessor;
using velunor::test::Route;
using velunor::test::routesOf;
using velunor::test::ScopedModifiers;
using velunor::test::sorted;

namespace
{
    // The node part is the list index plus one, so no pin gets 0, which a dismissed menu returns,
    // or -1, which stands for Not Connected. itemId (2, 1) is 3 * 65536 + 1 = 196609. A channel
    // must stay below 65536, or it would spill into the node part.
    int itemId (int nodeIndex, int channel)   { return (nodeIndex + 1) * 65536 + channel; }

    /** One entry of a menu as the user would see it. */
    struct Item
    {
        int id;
        juce::String text;
        bool enabled, ticked, header;
        // Empty both for an item without a sub-menu and for one whose sub-menu has no items, so a
        // comparison cannot tell these two apart.
        std::vector<Item> subItems;

        // Compares sub-items through this same operator, so one EXPECT_EQ on a vector checks a
        // whole menu tree, including order, ticks and enabled states at every depth.
        bool operator== (const Item& other) const
        {
            return id == other.id && text == other.text && enabled == other.enabled && ticked == other.ticked
                && header == other.header && subItems == other.subItems;
        }
    };

    // Lets gtest print a readable menu when a comparison fails. Only deviations from a plain item
    // are spelled out: entry (65539, "4") prints as {65539 "4"}, and a disabled one adds the word
    // disabled.
    std::ostream& operator<< (std::ostream& os, const Item& item)
    {
        os << "{" << item.id << " \"" << item.text << "\"" << (item.enabled ? "" : " disabled") << (item.ticked ? " ticked" : "")
           << (item.header ? " header" : "");

        for (auto& s : item.subItems)
            os << " " << s;

        return os << "}";
    }

    // Section headers carry id 0 and count as enabled, because that is how JUCE stores them.
    // Setting enabled to false here would make each comparison with a real menu fail.
    Item header (const char* text)                                    { return { 0, text, true, false, true, {} }; }
    // The parameters take ticked before enabled, while Item stores enabled before ticked. Calls
    // such as entry (300, "P MIDI Input ", false, false) therefore mean not ticked and disabled.
    Item entry (int id, const juce::String& text, bool ticked = false, bool enabled = true) { return { id, text, enabled, ticked, false, {} }; }
    // The parent of a sub-menu has id 0, since only the entries inside it can be chosen. Its tick
    // and enabled state are given separately from those of its children, so the tests state both.
    Item subMenu (const juce::String& text, std::vector<Item> items, bool ticked = false, bool enabled = true)
    {
        return { 0, text, enabled, ticked, false, std::move (items) };
    }

    // Turns a menu into plain values by walking one level and calling itself for each sub-menu,
    // which keeps the nesting that the expected lists describe.
    std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;

        // The false keeps the iterator on this level. A recursive iterator would also deliver the
        // sub-menu entries here, and they would then appear twice: flat in this list and again
        // inside subItems.
        for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        {
            const auto& i = it.getItem();
            items.push_back ({ i.itemID, i.text, i.isEnabled, i.isTicked, i.isSectionHeader,
                               i.subMenu != nullptr ? itemsOf (*i.subMenu) : std::vector<Item>() });
        }

        return items;
    }

    /** Hardware 3 in / 2 out; A (100): 2 in, 2 out; B (101): 2 in, 3 out; C (102): 1 in, 1 out;
        the listen bus (158); a processor that is no plug-in node (200); a plug-in node with an
        id of 64 or less (50). List indices: 1 -> 0, 2 -> 1, A -> 2, B -> 3, C -> 4, listen bus ->
        5, 200 -> 6, 50 -> 7. */
    struct MenuRig
    {
        // The order of these calls fixes the list indices used in the expected item ids, with the
        // two hardware nodes taking 0 and 1. Inserting a processor before another one shifts the
        // ids of all that follow, so new nodes belong at the end.
        MenuRig()
        {
            router.setHardwareChannelCounts (3, 2);
            addProcessor (router, 100, "A", 2, 2, true, true);
            addProcessor (router, 101, "B", 2, 3, true, true);
            addProcessor (router, 102, "C", 1, 1, true, true);
            router.addNode (listen, ListenProcessor::processorId);
            router.addNode (std::make_shared<PlainTestProcessor> (2, 2), 200);
            addProcessor (router, 50, "Low", 2, 2);
        }

        Router router;
        // The initialiser runs before the constructor body, so the pointer is already set when the
        // body hands it to addNode.
        std::shared_ptr<ListenProcessor> listen = std::make_shared<ListenProcessor> (nullptr);
    };
}

//==============================================================================
TEST (RouterMenus, ItemIdsEncodeTheNodeIndexAndTheChannel)
{
    Router router;
    router.setHardwareChannelCounts (4, 2);

    // Ids 1000 to 1209 land at indices 2 to 211, behind the two hardware nodes. Processor Ni
    // therefore has item ids starting at (i + 3) * 65536: for N3 that is 6 * 65536 = 393216.
    for (int i = 0; i < 210; ++i)
        addProcessor (router, 1000 + i, "N" + juce::String (i), 1, 1);

    juce::PopupMenu menu;
    RoutingMenus (router).addInputSourceMenuItems (menu, 1000, 0, true, nullptr, false);
    const auto items = itemsOf (menu);

    // Node 1 sits at index 0: its channel 3 is 65539. The node at index 5 (id 1003) starts at 393216.
    ASSERT_GE (items.size(), 7u);
    // Index 5 is the fourth hardware input: Not Connected is at 0, the header at 1 and the
    // channels at 2 to 5. The seventh item asked for above is the header of the next section.
    EXPECT_EQ (items[5], entry (65539, "4"));
    const auto n3 = std::find_if (items.begin(), items.end(), [] (const Item& i) { return i.text == "N3"; });
    // This must stop the test, because the next line dereferences the iterator.
    ASSERT_NE (n3, items.end());
    EXPECT_EQ (n3->subItems.at (0).id, 393216);

    struct Case { int itemId; int expectedNode, expectedChannel; };
    // The id is split by 65536: 201 * 65536 + 7 gives index 200 and channel 7. With 212 nodes the
    // last index is 211, so 213 * 65536 + 1 points at index 212. That yields node 0, while the
    // channel is still decoded as 1.
    const Case cases[] {
        { 65539, 1, 3 },
        { 393216, 1003, 0 },
        { 201 * 65536, 1198, 0 },              // index 200, past 160 nodes
        { 201 * 65536 + 7, 1198, 7 },
        { 212 * 65536 + 2, 1209, 2 },          // the last node
        { 213 * 65536 + 1, 0, 1 },             // past the last node
        { 0, -5, -5 },                         // a dismissed menu leaves both alone
        { -1, -5, -5 },
    };

    for (auto& c : cases)
    {
        // Starting at -5 makes an untouched output visible. A start value of 0 would look the same
        // as the node reported for an index past the end.
        int node = -5, channel = -5;
        RoutingMenus (router).decodeMenuId (node, channel, c.itemId);
        EXPECT_EQ (node, c.expectedNode) << c.itemId;
        EXPECT_EQ (channel, c.expectedChannel) << c.itemId;
    }

    // Every item of every sub-menu decodes back to its own pin.
    for (auto& item : items)
    {
        // Top-level entries have no sub-items and are skipped here, so this covers the processor
        // pins only. The expected text is built from the decoded node and channel, which ties the
        // id to the label. The fixed "0" prefix works because each processor has a single channel.
        for (auto& sub : item.subItems)
        {
            int node = 0, channel = -1;
            RoutingMenus (router).decodeMenuId (node, channel, sub.id);
            EXPECT_EQ (sub.text, router.getProcessorForId (node)->getName() + " Output " + "0" + juce::String (channel + 1));
        }
    }
}

TEST (RouterMenus, InputMenuListsHardwareInputsAndOtherPlugIns)
{
    MenuRig rig;
    auto& router = rig.router;
    // A route reads source node, source channel, destination node, destination channel. The first
    // two both feed B's input 0, so two ticks are expected. The third makes C depend on B, which
    // is what disables C as a source.
    connectAll (router, { { 1, 2, 101, 0 }, { 100, 0, 101, 0 }, { 101, 1, 102, 0 } });

    juce::PopupMenu menu;
    RoutingMenus (router).addInputSourceMenuItems (menu, 101, 0, true, nullptr, false);

    // B itself is missing because the menu belongs to it, and nodes 200 and 50 are not listed
    // either. A's parent entry is ticked because one of its outputs is. The ids still count the
    // nodes left out: C keeps index 4 although B at index 3 is not shown.
    const std::vector<Item> expected {
        entry (-1, "Not Connected"),
        header ("Hardware Inputs"),
        entry (itemId (0, 0), "1"), entry (itemId (0, 1), "2"), entry (itemId (0, 2), "3", true),
        header ("Other Plugins"),
        subMenu ("A", { entry (itemId (2, 0), "A Output 01", true), entry (itemId (2, 1), "A Output 02") }, true),
        subMenu ("C", { entry (itemId (4, 0), "C Output 01") }, false, false),   // B feeds C: C into B would loop
        subMenu ("Listen Bus", { entry (itemId (5, 0), "Listen Bus Output 01"), entry (itemId (5, 1), "Listen Bus Output 02") }),
    };

    EXPECT_EQ (itemsOf (menu), expected);

    juce::PopupMenu hardwareOnly;
    RoutingMenus (router).addInputSourceMenuItems (hardwareOnly, 101, 0, true, nullptr, true);
    // With the last argument true the menu ends after the hardware section, so it equals the first
    // five expected entries: Not Connected, the header and three channels.
    EXPECT_EQ (itemsOf (hardwareOnly), std::vector<Item> (expected.begin(), expected.begin() + 5));
}

TEST (RouterMenus, OutputMenuListsHardwareOutputsAndLeavesOutTheListenBus)
{
    MenuRig rig;
    auto& router = rig.router;
    // B's output 1, whose menu is opened first, has no route of its own. B's output 0 does feed C,
    // which shows that ticks belong to the pin and not to the node. A's output 1 goes to hardware
    // output 1 and to the listen bus.
    connectAll (router, { { 100, 1, 2, 1 }, { 100, 1, 158, 0 }, { 100, 0, 101, 0 }, { 101, 0, 102, 0 }, { 102, 0, 2, 0 } });

    juce::PopupMenu menu;
    RoutingMenus (router).addInputSourceMenuItems (menu, 101, 1, false, nullptr, false);

    const std::vector<Item> expected {
        entry (-1, "Not Connected"),
        header ("Hardware Outputs"),
        entry (itemId (1, 0), "1"), entry (itemId (1, 1), "2"),
        header ("Other Plugins"),
        subMenu ("A", { entry (itemId (2, 0), "A Input 01"), entry (itemId (2, 1), "A Input 02") }, false, false),   // A feeds B
        subMenu ("C", { entry (itemId (4, 0), "C Input 01") }),
    };

    EXPECT_EQ (itemsOf (menu), expected);

    juce::PopupMenu ofA;
    RoutingMenus (router).addInputSourceMenuItems (ofA, 100, 1, false, nullptr, true);
    // Only the hardware route shows up as a tick. The connection from the same pin to the listen
    // bus leaves no trace in the menu.
    EXPECT_EQ (itemsOf (ofA), (std::vector<Item> { entry (-1, "Not Connected"), header ("Hardware Outputs"),
                                                   entry (itemId (1, 0), "1"), entry (itemId (1, 1), "2", true) }));

    // Without hardware channels the hardware section is left out.
    router.setHardwareChannelCounts (0, 0);
    juce::PopupMenu none;
    RoutingMenus (router).addInputSourceMenuItems (none, 101, 1, false, nullptr, true);
    EXPECT_EQ (itemsOf (none), std::vector<Item> { entry (-1, "Not Connected") });
}

TEST (RouterMenus, MenusOfAStoredPatchTickWhatThePatchHolds)
{
    MenuRig rig;
    auto& router = rig.router;
    // The live routing and the patch below differ on purpose: live has hardware channel 0 and a
    // MIDI route, the patch has hardware channel 1 and A's output 1. A tick taken from the wrong
    // one would be noticed.
    connectAll (router, { { 1, 0, 101, 0 }, { 100, midiChannel, 101, midiChannel } });

    PatchContainer patch;
    patch.addConnection (1, 1, 101, 0, false);
    patch.addConnection (100, 1, 101, 0, false);

    juce::PopupMenu menu;
    RoutingMenus (router).addInputSourceMenuItems (menu, 101, 0, true, &patch, false);
    const auto items = itemsOf (menu);

    // Not Connected, a header, three hardware channels, a header, then A, C and the listen bus
    // make nine. The size is asserted first because the lines below index into the list.
    ASSERT_EQ (items.size(), 9u);
    EXPECT_FALSE (items[2].ticked) << "the live connection is not in the patch";
    EXPECT_TRUE (items[3].ticked);
    EXPECT_EQ (items[6], subMenu ("A", { entry (itemId (2, 0), "A Output 01"), entry (itemId (2, 1), "A Output 02", true) }, true));

    juce::PopupMenu midiMenu;
    RoutingMenus (router).addMidiSourceMenuItems (midiMenu, 101, true, &patch);

    // The live routing has a MIDI route from A to B, but the patch holds none, so a tick here
    // would mean the live routing was read.
    for (auto& item : itemsOf (midiMenu))
        EXPECT_FALSE (item.ticked) << item;
}

TEST (RouterMenus, MidiMenusListPlugInsThatProduceOrAcceptMidi)
{
    Router router;
    // The last two flags say whether the processor accepts and whether it produces MIDI: Q (false,
    // true) is offered only as a source, R (true, false) only as a target.
    addProcessor (router, 300, "P", 0, 0, true, true);
    addProcessor (router, 301, "Q", 0, 0, false, true);
    addProcessor (router, 302, "R", 0, 0, true, false);
    addProcessor (router, 160, "Low", 0, 0, true, true);       // 161 and below are never listed
    router.addNode (std::make_shared<PlainTestProcessor> (0, 0), 303);
    connectAll (router, { { 300, midiChannel, 302, midiChannel }, { 301, midiChannel, 300, midiChannel } });

    struct Case
    {
        int nodeId;
        bool sources;
        std::vector<Item> expected;
    };

    // The routes form the chain Q to P to R. Q may still feed R directly, as that closes no loop,
    // so R is enabled in Q's target menu. MIDI entries use the plain node id as item id, since
    // there is no channel to encode, and the list has no Not Connected entry. The trailing space
    // is part of the text.
    const Case cases[] {
        { 300, true,  { header ("Other Plugins"), entry (301, "Q MIDI Output ", true) } },
        { 302, true,  { header ("Other Plugins"), entry (300, "P MIDI Output ", true), entry (301, "Q MIDI Output ") } },
        { 302, false, { header ("Other Plugins"), entry (300, "P MIDI Input ", false, false) } },   // P feeds R
        { 301, false, { header ("Other Plugins"), entry (300, "P MIDI Input ", true), entry (302, "R MIDI Input ") } },
        { 300, false, { header ("Other Plugins"), entry (302, "R MIDI Input ", true) } },
        { 301, true,  { header ("Other Plugins"), entry (300, "P MIDI Output ", false, false) } },  // Q feeds P
    };

    for (auto& c : cases)
    {
        juce::PopupMenu menu;
        RoutingMenus (router).addMidiSourceMenuItems (menu, c.nodeId, c.sources, nullptr);
        EXPECT_EQ (itemsOf (menu), c.expected) << c.nodeId << (c.sources ? " sources" : " targets");
    }
}

TEST (RouterMenus, ChannelNumbersInMenuTextsHaveTwoDigitsBelowTen)
{
    Router router;
    // Twelve channels cover both sides of the change in width: index 8 shows 09 and index 9 shows
    // 10.
    addProcessor (router, 100, "EQ", 12, 12);
    addProcessor (router, 101, "Target", 1, 1);

    juce::PopupMenu menu;
    RoutingMenus (router).addInputSourceMenuItems (menu, 101, 0, true, nullptr, false);
    const auto items = itemsOf (menu);
    const auto eq = std::find_if (items.begin(), items.end(), [] (const Item& i) { return i.text == "EQ"; });
    ASSERT_NE (eq, items.end());
    ASSERT_EQ (eq->subItems.size(), 12u);
    EXPECT_EQ (eq->subItems[0].text, "EQ Output 01");
    EXPECT_EQ (eq->subItems[8].text, "EQ Output 09");
    EXPECT_EQ (eq->subItems[9].text, "EQ Output 10");
    EXPECT_EQ (eq->subItems[11].text, "EQ Output 12");
}

//==============================================================================
TEST (RouterMenus, ChoosingAnItemForAnInputPin)
{
    struct Case
    {
        const char* name;
        std::vector<Route> live;
        int item;
        juce::ModifierKeys modifiers;
        bool result;
        std::vector<Route> expected;
    };

    // Node indices: 1 -> 0, 2 -> 1, A (100) -> 2, B (101) -> 3, C (102) -> 4. The pin is C:0.
    const auto none = juce::ModifierKeys();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

    // Without a modifier, a pin with one source has it replaced, while a summed pin toggles the
    // chosen source. Shift or Ctrl toggles even with a single source. In the loop case the old
    // source B is gone although the result is false, so false does not mean that the routing is
    // unchanged. Index 40 lies past the list and clears the pin like Not Connected.
    const Case cases[] {
        { "Not Connected clears the pin", { { 100, 0, 102, 0 }, { 101, 0, 102, 0 }, { 100, 1, 102, 1 } }, -1, none, true, { { 100, 1, 102, 1 } } },
        { "a dismissed menu changes nothing", { { 100, 0, 102, 0 } }, 0, none, false, { { 100, 0, 102, 0 } } },
        { "a choice replaces the one source", { { 100, 0, 102, 0 } }, itemId (0, 2), none, true, { { 1, 2, 102, 0 } } },
        { "choosing the only source keeps it", { { 100, 0, 102, 0 } }, itemId (2, 0), none, true, { { 100, 0, 102, 0 } } },
        { "Shift adds to the sum", { { 100, 0, 102, 0 } }, itemId (3, 1), shift, true, { { 100, 0, 102, 0 }, { 101, 1, 102, 0 } } },
        { "Shift takes a summed source out", { { 100, 0, 102, 0 }, { 101, 1, 102, 0 } }, itemId (3, 1), shift, true, { { 100, 0, 102, 0 } } },
        { "Ctrl takes the only source out", { { 100, 0, 102, 0 } }, itemId (2, 0), ctrl, true, {} },
        { "a summed pin toggles without a modifier", { { 100, 0, 102, 0 }, { 101, 1, 102, 0 } }, itemId (2, 0), none, true, { { 101, 1, 102, 0 } } },
        { "a summed pin gains a source without a modifier", { { 100, 0, 102, 0 }, { 101, 1, 102, 0 } }, itemId (0, 0), none, true,
          { { 1, 0, 102, 0 }, { 100, 0, 102, 0 }, { 101, 1, 102, 0 } } },
        { "a stale choice that would loop is refused", { { 101, 0, 102, 0 }, { 102, 0, 100, 0 } }, itemId (2, 1), none, false, { { 102, 0, 100, 0 } } },
        { "an item past the node list clears the pin", { { 100, 0, 102, 0 } }, itemId (40, 0), none, true, {} },
    };

    for (auto& c : cases)
    {
        // Each case gets a new router, so no route carries over, and adding the ids in this order
        // gives the indices the table relies on.
        Router router;
        router.setHardwareChannelCounts (4, 4);

        for (int id : { 100, 101, 102 })
            addProcessor (router, id, "N", 2, 2);

        connectAll (router, c.live);

        // The handler has no parameter for the keys, so they are put in place around the call. The
        // object has to live until the handler has returned.
        ScopedModifiers modifiers (c.modifiers);
        EXPECT_EQ (RoutingMenus (router).handleInputMenuResult (102, 0, c.item, true), c.result) << c.name;
        // The expected routes are sorted before comparing, so their order in the table does not
        // matter.
        EXPECT_EQ (routesOf (router), sorted (c.expected)) << c.name;
    }
}

TEST (RouterMenus, ChoosingAnItemForAnOutputPin)
{
    struct Case
    {
        const char* name;
        std::vector<Route> live;
        int item;
        juce::ModifierKeys modifiers;
        bool result;
        std::vector<Route> expected;
    };

    // Node indices: 1 -> 0, 2 -> 1, A (100) -> 2, B (101) -> 3, C (102) -> 4, listen bus -> 5. The pin is A:0.
    const auto none = juce::ModifierKeys();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    // The listen bus is not counted when deciding whether a pin is split. With B and the listen
    // bus connected, choosing B keeps B and drops the listen bus; counted as two, the choice would
    // have toggled B off. On a pin that is really split, the toggle leaves the listen bus
    // connected.
    const Case cases[] {
        { "Not Connected clears the pin, the listen bus too", { { 100, 0, 101, 0 }, { 100, 0, 158, 0 }, { 100, 1, 101, 1 } }, -1, none, true, { { 100, 1, 101, 1 } } },
        { "a choice replaces the one destination and the listen bus", { { 100, 0, 101, 0 }, { 100, 0, 158, 0 } }, itemId (4, 1), none, true, { { 100, 0, 102, 1 } } },
        { "the listen bus alone does not make a sum", { { 100, 0, 101, 0 }, { 100, 0, 158, 0 } }, itemId (3, 0), none, true, { { 100, 0, 101, 0 } } },
        { "Shift adds a destination", { { 100, 0, 101, 0 } }, itemId (1, 3), shift, true, { { 100, 0, 2, 3 }, { 100, 0, 101, 0 } } },
        { "a split pin toggles", { { 100, 0, 101, 0 }, { 100, 0, 102, 0 }, { 100, 0, 158, 0 } }, itemId (3, 0), none, true,
          { { 100, 0, 102, 0 }, { 100, 0, 158, 0 } } },
    };

    for (auto& c : cases)
    {
        Router router;
        router.setHardwareChannelCounts (4, 4);

        for (int id : { 100, 101, 102 })
            addProcessor (router, id, "N", 2, 2);

        auto listen = std::make_shared<ListenProcessor> (nullptr);
        // Added after the three processors to get index 5, and before connectAll, because some
        // routes end at node 158.
        router.addNode (listen, 158);
        connectAll (router, c.live);

        ScopedModifiers modifiers (c.modifiers);
        EXPECT_EQ (RoutingMenus (router).handleOutputMenuResult (100, 0, c.item, false), c.result) << c.name;
        EXPECT_EQ (routesOf (router), sorted (c.expected)) << c.name;
    }
}

//==============================================================================
TEST (RouterTexts, PinSummariesOnTheLiveRoutingAndOnAPatch)
{
    // The audio core gives the hardware labels: 3 input and 4 output channels, all virtual.
    AudioCore core (nullptr);

    for (int i = 0; i < 3; ++i)
        core.addVirtualInputChannel();

    for (int i = 0; i < 4; ++i)
        core.addVirtualOutputChannel();

    // Channel numbers start at 0, so this names the second input. The unnamed channels keep a
    // label counted from 1: channel 2 reads Virtual 3.
    core.setInputChannelName (1, "Kick");
    core.setOutputChannelName (2, "Mains L");

    auto& router = core.getRouter();
    auto synth = addProcessor (router, 100, "Synth", 2, 2, true, true);
    auto x = addProcessor (router, 101, "X", 2, 2, true, true);
    auto eq = addProcessor (router, 102, "EQ", 12, 12, true, true);
    router.addNode (std::make_shared<PlainTestProcessor> (2, 2), 200);

    struct Case
    {
        const char* name;
        std::vector<Route> live;
        // Because an empty list selects the live routing, the table cannot express an empty patch.
        // The case with nothing at the pin therefore stores a route to another node, 101.
        std::vector<Route> patchRoutes;   // used instead of the live routing when not empty
        int nodeId, channel;
        bool inputSide;
        juce::String expected;
    };

    // The text names the far end of a single connection, or gives a count for several. The listen
    // bus is left out of that count, so two destinations plus the bus read as 2. A far end that is
    // no plug-in, or a patch node that is not in the router, gives an empty text and not Not
    // Connected.
    const Case cases[] {
        { "no source",                        {}, {}, 100, 0, true, "Not Connected" },
        { "a hardware channel",               { { 1, 1, 100, 0 } }, {}, 100, 0, true, "Kick" },
        { "a hardware channel by its name",   { { 1, 2, 100, 0 } }, {}, 100, 0, true, "Virtual 3" },
        { "a processor output",               { { 102, 8, 100, 1 } }, {}, 100, 1, true, "EQ Out 09" },
        { "three sources",                    { { 1, 0, 100, 0 }, { 1, 1, 100, 0 }, { 1, 2, 100, 0 } }, {}, 100, 0, true, "Summed from 3 sources" },
        { "a processor that is no plug-in",   { { 200, 0, 100, 0 } }, {}, 100, 0, true, "" },
        { "no destination",                   {}, {}, 100, 0, false, "Not Connected" },
        { "only the listen bus",              { { 100, 0, 158, 0 } }, {}, 100, 0, false, "Not Connected" },
        { "one destination and the listen bus", { { 100, 0, 158, 0 }, { 100, 0, 101, 0 } }, {}, 100, 0, false, "X In 01" },
        { "a processor input past nine",      { { 100, 0, 102, 11 } }, {}, 100, 0, false, "EQ In 12" },
        { "a hardware output",                { { 100, 1, 2, 2 } }, {}, 100, 1, false, "Mains L" },
        { "two destinations",                 { { 100, 0, 101, 0 }, { 100, 0, 2, 0 }, { 100, 0, 158, 1 } }, {}, 100, 0, false, "Split to 2 destinations" },
        { "patch: one hardware source",       { { 1, 0, 100, 0 }, { 1, 2, 100, 0 } }, { { 1, 1, 100, 0 } }, 100, 0, true, "Kick" },
        { "patch: two sources",               {}, { { 1, 1, 100, 0 }, { 102, 0, 100, 0 } }, 100, 0, true, "Summed from 2 sources" },
        { "patch: a node no longer there",    { { 101, 0, 100, 0 } }, { { 999, 0, 100, 0 } }, 100, 0, true, "" },
        { "patch: one destination",           {}, { { 100, 1, 102, 0 } }, 100, 1, false, "EQ In 01" },
        { "patch: split",                     {}, { { 100, 1, 102, 0 }, { 100, 1, 2, 0 } }, 100, 1, false, "Split to 2 destinations" },
        { "patch: nothing at the pin",        { { 1, 1, 100, 0 } }, { { 1, 1, 101, 0 } }, 100, 0, true, "Not Connected" },
    };

    for (auto& c : cases)
    {
        // The cases share one router, because its labels come from the audio core. Without this
        // clean-up, the three sources of one case would still be on input 0 in the next, which
        // would report a sum of 4.
        router.disconnectNode (100, false);
        router.disconnectNode (101, false);
        router.disconnectNode (102, false);
        router.disconnectNode (200, false);
        connectAll (router, c.live);

        PatchContainer patch;

        for (auto& [s, sc, d, dc] : c.patchRoutes)
            patch.addConnection (s, sc, d, dc, false);

        EXPECT_EQ (RoutingMenus (router).getInputConnectionText (c.nodeId, c.channel, c.inputSide, c.patchRoutes.empty() ? nullptr : &patch), c.expected)
            << c.name;
    }

    // The hardware section of the menus shows the same labels.
    juce::PopupMenu menu;
    RoutingMenus (router).addInputSourceMenuItems (menu, 100, 0, true, nullptr, true);
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        texts.add (it.getItem().text);

    // The header text is collected too, since the iterator returns headers like other items. The
    // channel names follow in channel order.
    EXPECT_EQ (texts, juce::StringArray ("Not Connected", "Hardware Inputs", "Virtual 1", "Kick", "Virtual 3"));
}

TEST (RouterTexts, MidiPinSummaries)
{
    Router router;
    addProcessor (router, 300, "Synth", 0, 0, true, true);
    addProcessor (router, 301, "Arp", 0, 0, true, true);
    addProcessor (router, 302, "Keys", 0, 0, true, true);
    router.addNode (std::make_shared<PlainTestProcessor> (0, 0), 20);

    struct Case
    {
        const char* name;
        std::vector<Route> live;
        std::vector<Route> patchRoutes;
        int nodeId;
        bool inputSide;
        juce::String expected;
    };

    // On the input side the text names the source's MIDI Out, on the output side the target's MIDI
    // In, and several connections there are called targets, not destinations as for audio. In the
    // first patch case the live source is Arp and the stored one Keys, so the answer shows which
    // was read.
    const Case cases[] {
        { "no source",                  {}, {}, 300, true, "Not Connected" },
        { "one processor",              { { 301, midiChannel, 300, midiChannel } }, {}, 300, true, "Arp MIDI Out" },
        { "two sources",                { { 301, midiChannel, 300, midiChannel }, { 302, midiChannel, 300, midiChannel } }, {}, 300, true, "Summed from 2 sources" },
        { "a node that is no plug-in",  { { 20, midiChannel, 300, midiChannel } }, {}, 300, true, "" },
        { "no target",                  {}, {}, 300, false, "Not Connected" },
        { "one target",                 { { 300, midiChannel, 302, midiChannel } }, {}, 300, false, "Keys MIDI In" },
        { "two targets",                { { 300, midiChannel, 302, midiChannel }, { 300, midiChannel, 301, midiChannel } }, {}, 300, false, "Split to 2 targets" },
        { "patch: one source",          { { 301, midiChannel, 300, midiChannel } }, { { 302, midiChannel, 300, midiChannel } }, 300, true, "Keys MIDI Out" },
        { "patch: a node no longer there", {}, { { 300, midiChannel, 999, midiChannel } }, 300, false, "" },
    };

    for (auto& c : cases)
    {
        // Node 20 is included so that its route does not outlast its own case.
        for (int id : { 300, 301, 302, 20 })
            router.disconnectNode (id, false);

        connectAll (router, c.live);

        PatchContainer patch;

        for (auto& [s, sc, d, dc] : c.patchRoutes)
            patch.addConnection (s, sc, d, dc, false);

        EXPECT_EQ (RoutingMenus (router).getMidiConnectionText (c.nodeId, c.inputSide, c.patchRoutes.empty() ? nullptr : &patch), c.expected) << c.name;
    }
}

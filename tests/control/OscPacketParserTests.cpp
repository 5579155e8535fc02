/*
 * Checks the OSC packet parser on packets spelled out part by part, so that broken ones can be
 * built as easily as valid ones. The OscBytes calls append to a packet, which goes to parse() as
 * raw bytes; the result holds either an element or an error text, so wasRead() has to be asked
 * before the element is used. Bad packets must be refused for the expected reason, not just
 * refused. The last test covers matching a pattern against a list of addresses, where the answer
 * is an index or -1.
 */
#include <gtest/gtest.h>

#include "control/OscPacketParser.h"

#include "control/OscTestPackets.h"

#include <limits>

using namespace velunor::test;

TEST (OscPacketParser, ReadsMessagesWithEachArgumentTypeAndBundlesInOrder)
{
    // The -7 is passed as its unsigned bit pattern and has to come back signed. The final 3 is the
    // length of the blob: three bytes follow, and one zero fills them up to a multiple of 4
    // without becoming part of the blob.
    auto message = OscBytes().text ("/Cue/Recall").text (",isfb").int32 ((juce::uint32) -7).text ("1.5").float32 (2.5f)
                       .int32 (3).raw ({ 1, 2, 3, 0 });

    const auto read = OscPacketParser::parse (message.data(), message.size());
    ASSERT_TRUE (read.wasRead()) << read.error;
    ASSERT_TRUE (read.element->isMessage());

    const auto& m = read.element->getMessage();
    EXPECT_EQ (m.getAddressPattern().toString(), "/Cue/Recall");
    ASSERT_EQ (m.size(), 4);
    EXPECT_EQ (m[0].getInt32(), -7);
    EXPECT_EQ (m[1].getString(), "1.5");
    EXPECT_EQ (m[2].getFloat32(), 2.5f);
    EXPECT_EQ (m[3].getBlob(), juce::MemoryBlock ("\x01\x02\x03", 3));

    // Without type tags, a message has no arguments.
    auto bare = OscBytes().text ("/StatusPoll");
    ASSERT_TRUE (OscPacketParser::parse (bare.data(), bare.size()).wasRead());

    // A bundle holding a message and a bundle holding a message: order and nesting kept.
    auto inner = OscBytes::bundleHeader().element (OscBytes().text ("/b").text (","));
    auto outer = OscBytes::bundleHeader().element (OscBytes().text ("/a").text (",i").int32 (1)).element (inner);
    const auto bundle = OscPacketParser::parse (outer.data(), outer.size());
    ASSERT_TRUE (bundle.wasRead()) << bundle.error;
    ASSERT_TRUE (bundle.element->isBundle());
    const auto& b = bundle.element->getBundle();
    ASSERT_EQ (b.size(), 2);
    EXPECT_EQ (b[0].getMessage().getAddressPattern().toString(), "/a");
    EXPECT_EQ (b[1].getBundle()[0].getMessage().getAddressPattern().toString(), "/b");
}

TEST (OscPacketParser, RefusesMalformedAndOversizedPacketsWithTheReason)
{
    auto nestedTooDeep = OscBytes().text ("/deep");

    // Five bundles around one message are too many; the bundle within a bundle in the test above
    // is still read.
    for (int i = 0; i < 5; ++i)
        nestedTooDeep = OscBytes::bundleHeader().element (nestedTooDeep);

    OscBytes tooManyElements = OscBytes::bundleHeader();

    for (int i = 0; i < 200; ++i)
        tooManyElements.element (OscBytes().text ("/x"));

    // A comma and 40 times 'i', followed by 160 zero bytes, which is 40 times 4. The data fits the
    // tags, so only the number of arguments can be the reason for refusing it.
    auto tooManyArguments = OscBytes().text ("/x").text (juce::String (",").paddedRight ('i', 41).toRawUTF8());
    tooManyArguments.zeros (160);

    struct Case { const char* name; OscBytes packet; const char* reason; };
    // The reason is a word from the error text, which shows that the intended check fired. For
    // example, the "cut int" packet announces two ints but holds the 4 bytes of one, and the
    // element past the end claims 64 bytes where 4 follow.
    const Case cases[] {
        { "not a multiple of 4", OscBytes().text ("/a").raw ({ 1 }), "multiple of 4" },
        { "neither message nor bundle", OscBytes().text ("abc"), "neither" },
        { "string without terminator", OscBytes().raw ({ '/', 'a', 'b', 'c' }), "terminator" },
        { "unknown type tag", OscBytes().text ("/a").text (",d").int32 (0).int32 (0), "unsupported" },
        { "cut int", OscBytes().text ("/a").text (",ii").int32 (1), "cut" },
        { "blob larger than the packet", OscBytes().text ("/a").text (",b").int32 (0xffffffffu), "blob" },
        { "bytes after the arguments", OscBytes().text ("/a").text (",i").int32 (1).int32 (2), "left" },
        { "address with a blank", OscBytes().text ("/a b"), "address" },
        { "address that is not UTF-8", OscBytes().raw ({ '/', 0xff, 0xfe, 0 }), "UTF-8" },
        { "bundle element past the end", OscBytes::bundleHeader().int32 (64).text ("/a"), "past" },
        { "empty bundle element", OscBytes::bundleHeader().int32 (0), "multiple of 4" },
        { "bundles nested too deep", nestedTooDeep, "nested" },
        { "too many elements", tooManyElements, "elements" },
        { "too many arguments", tooManyArguments, "arguments" },
        { "oversized", OscBytes().text ("/a").zeros (9000), "larger" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto read = OscPacketParser::parse (c.packet.data(), c.packet.size());
        EXPECT_FALSE (read.wasRead());
        EXPECT_TRUE (read.error.contains (c.reason)) << read.error;
    }

    EXPECT_FALSE (OscPacketParser::parse (nullptr, 0).wasRead());
}

TEST (OscPacketParser, APatternMatchesTheFirstMatchingAddressAndHeavyPatternsNone)
{
    const juce::StringArray addresses { "/Command/Project/SaveProject", "/Command/General/Alpha",
                                        "/Command/General/Beta", "/Command/Bad Name/Gamma" };

    struct Case { const char* pattern; int index; };
    // The order of the list decides, not that of the pattern: {Beta,Alpha} gives 1 because Alpha
    // comes first among the addresses. The last two patterns would fit address 1 by their text and
    // are turned down only for their number of wildcards.
    const Case cases[] {
        { "/Command/General/*", 1 },
        { "/Command/General/Beta", 2 },
        { "/Command/*/Beta", 2 },
        { "/Command/General/{Beta,Alpha}", 1 },
        { "/Command/General/[AB]eta", 2 },
        { "/Command/General/Delta", -1 },
        { "/Command/*", -1 },                             // parts are matched one by one
        { "/Command/Bad Name/Gamma", -1 },                // not an OSC address: never matched
        { "/Command/*/*/*", -1 },
        { "/Command/G*e*n*eral/Alpha", -1 },              // more than two '*'
        { "/Command/[G][e][n]eral/Alpha", -1 },           // more than two sets
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.pattern);

        // JUCE throws when a text is not a valid address pattern, such as the one with a blank.
        // That counts as no match, so only a case expecting -1 may end up in the handler.
        try
        {
            EXPECT_EQ (OscPacketParser::findFirstMatch (juce::OSCAddressPattern (c.pattern), addresses), c.index);
        }
        catch (const juce::OSCFormatError&)
        {
            EXPECT_EQ (c.index, -1);
        }
    }
}

// TreeDataReader: juce::ValueTree's binary encoding reads back as JUCE writes it, and crafted data
// that would make juce::ValueTree::readFromStream allocate gigabytes or search for minutes is
// refused before anything is built.
#include <gtest/gtest.h>

#include "storage/TreeDataReader.h"

#include <limits>

namespace
{
    // Encodes a tree with JUCE's own writer, so the reader under test gets exactly the bytes that
    // juce::ValueTree produces. The returned block is a copy cut to the length written, without
    // the stream's spare capacity.
    juce::MemoryBlock treeBytes (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    // Builds the sample tree for the round trip, the cut test and the root-only test. Its last
    // node, Empty, has neither properties nor children, so the encoding ends in a single zero
    // byte, that node's child count. The cut test depends on this last byte being needed.
    juce::ValueTree everyKindOfValue()
    {
        juce::ValueTree root ("Project");
        root.setProperty ("int", 42, nullptr);
        root.setProperty ("negative", -7, nullptr);
        // The cast binds tighter than the shift, so the shift runs in 64 bits. The result,
        // 1099511627776, does not fit an int and has to be stored as an int64.
        root.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
        root.setProperty ("double", 0.25, nullptr);
        root.setProperty ("true", true, nullptr);
        root.setProperty ("false", false, nullptr);
        root.setProperty ("text", juce::String::fromUTF8 (u8"Gr\u00fc\u00dfe \U0001F3B9"), nullptr);
        root.setProperty ("empty", juce::String(), nullptr);
        // The length is given because the data starts with a zero byte, where a C string would
        // already end.
        root.setProperty ("binary", juce::MemoryBlock ("\0\1\2\3", 4), nullptr);
        // The inner array makes the reader recurse within one property value, and the mixed
        // elements show that each one carries its own type.
        root.setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
        // A void value still counts as a property. It is encoded as a size of 0 with no type byte
        // after it.
        root.setProperty ("void", juce::var(), nullptr);

        juce::ValueTree child ("Chain");
        child.setProperty ("name", "Vox", nullptr);
        child.appendChild (juce::ValueTree ("Plugin"), nullptr);
        root.appendChild (child, nullptr);
        root.appendChild (juce::ValueTree ("Empty"), nullptr);
        return root;
    }

    // Returns whatever the callback writes into an empty stream. This allows byte sequences that
    // juce::ValueTree itself would not write, such as counts with nothing behind them.
    juce::MemoryBlock craftedTree (const std::function<void (juce::MemoryOutputStream&)>& write)
    {
        juce::MemoryOutputStream out;
        write (out);
        return out.getMemoryBlock();
    }
}

TEST (TreeDataReader, WhatJuceWritesReadsBackAsJuceReadsIt)
{
    const auto tree = everyKindOfValue();
    const auto bytes = treeBytes (tree);

    juce::String error;
    const auto read = TreeDataReader::read (bytes.getData(), bytes.getSize(), error);
    ASSERT_TRUE (read.isValid()) << error;
    EXPECT_TRUE (read.isEquivalentTo (tree));
    // Checked against JUCE's reading too, so the reader is held to what JUCE makes of these bytes
    // and not just to the tree they came from.
    EXPECT_TRUE (read.isEquivalentTo (juce::ValueTree::readFromData (bytes.getData(), bytes.getSize())));
    // Comparing juce::var values converts between number types, so an int equals an int64 of the
    // same value. Equivalence alone would miss a changed type, hence these checks of the stored
    // kind.
    EXPECT_TRUE (read["int64"].isInt64());
    EXPECT_TRUE (read["binary"].isBinaryData());
    EXPECT_TRUE (read["array"].isArray());

    // Bytes after the tree are ignored, as JUCE ignores them.
    juce::MemoryBlock trailing (bytes);
    trailing.append ("junk", 4);
    EXPECT_TRUE (TreeDataReader::read (trailing.getData(), trailing.getSize(), error).isEquivalentTo (tree));
}

TEST (TreeDataReader, EveryCutOfAValidTreeIsRefusedOrReadNeverReadPast)
{
    const auto bytes = treeBytes (everyKindOfValue());

    // The bound leaves out the full length, which is valid. Even the longest cut lacks the child
    // count of the last node, so all lengths in this loop have to fail.
    for (size_t length = 0; length < bytes.getSize(); ++length)
    {
        // A copy of exactly that length, so that AddressSanitizer sees any read past it.
        juce::HeapBlock<char> cut (juce::jmax ((size_t) 1, length));
        // The block holds at least one byte so that a length of 0 still has a real pointer;
        // nothing is copied then.
        std::memcpy (cut.get(), bytes.getData(), length);

        juce::String error;
        const auto tree = TreeDataReader::read (cut.get(), length, error);
        EXPECT_FALSE (tree.isValid()) << length;
        EXPECT_TRUE (error.isNotEmpty()) << length;
    }
}

TEST (TreeDataReader, CraftedCountsAndSizesAreRefusedBeforeAnythingIsAllocated)
{
    // Writes the start of a node, its type and its property count. The case adds the properties
    // and the child count in the order JUCE stores them, so a count can claim far more than the
    // bytes that follow.
    const auto node = [] (juce::MemoryOutputStream& out, const char* type, int numProperties)
    {
        out.writeString (type);
        out.writeCompressedInt (numProperties);
    };

    struct Case { const char* what; juce::MemoryBlock bytes; const char* reason; };
    // A value's size includes its type byte. In the bad text value the size 3 covers the type byte
    // 5, the byte 0xc0, which UTF-8 does not allow, and the closing zero. The count of five bytes
    // has the length byte 5 and then five bytes, while a compressed int holds at most four.
    const Case cases[] {
        { "no data",                       {},                                                                  "no data" },
        { "a billion children",            craftedTree ([&] (auto& o) { node (o, "T", 0); o.writeCompressedInt (1000000000); }), "child count is larger" },
        { "a billion properties",          craftedTree ([&] (auto& o) { node (o, "T", 1000000000); }),          "property count is larger" },
        { "a binary value of 2 GB",        craftedTree ([&] (auto& o) { node (o, "T", 1); o.writeString ("p"); o.writeCompressedInt (0x7fffffff); o.writeByte (8); }), "value is larger" },
        { "an array of a billion",         craftedTree ([&] (auto& o) { node (o, "T", 1); o.writeString ("p"); o.writeCompressedInt (5); o.writeByte (7); o.writeCompressedInt (1000000000); }), "array size is larger" },
        { "a negative count",              craftedTree ([&] (auto& o) { node (o, "T", -1); }),                  "negative" },
        { "a count of five bytes",         craftedTree ([&] (auto& o) { o.writeString ("T"); o.writeByte (5); o.writeInt (1); o.writeByte (0); }), "malformed" },
        { "a node without a type",         craftedTree ([&] (auto& o) { node (o, "", 0); o.writeCompressedInt (0); }), "has no name" },
        { "a property without a name",     craftedTree ([&] (auto& o) { node (o, "T", 1); o.writeString (""); o.writeCompressedInt (0); o.writeCompressedInt (0); }), "has no name" },
        { "a type that is not UTF-8",      craftedTree ([&] (auto& o) { o.writeByte ((char) 0xff); o.writeByte (0); o.writeCompressedInt (0); o.writeCompressedInt (0); }), "not UTF-8" },
        { "a text value that is not UTF-8", craftedTree ([&] (auto& o) { node (o, "T", 1); o.writeString ("p"); o.writeCompressedInt (3); o.writeByte (5); o.writeByte ((char) 0xc0); o.writeByte (0); o.writeCompressedInt (0); }), "not UTF-8" },
        { "a name without its end",        craftedTree ([&] (auto& o) { o.write ("Type", 4); }),               "past the end" },
    };

    for (auto& c : cases)
    {
        juce::String error;
        const auto tree = TreeDataReader::read (c.bytes.getData(), c.bytes.getSize(), error);
        EXPECT_FALSE (tree.isValid()) << c.what;
        // An invalid tree could also come from some other check, so the message has to name the
        // cause this case was built for.
        EXPECT_TRUE (error.contains (c.reason)) << c.what << ": " << error;
    }
}

TEST (TreeDataReader, NestingNodesPropertiesAndNamesAreBounded)
{
    // Written by hand: a juce::ValueTree that deep would overflow the stack when it is freed.
    const auto nested = [] (int depth)
    {
        juce::MemoryOutputStream out;

        for (int i = 0; i < depth; ++i)
        {
            out.writeString ("N");
            out.writeCompressedInt (0);
            // Each node but the last claims one child. A depth of 3 gives the counts 1, 1, 0,
            // which is a chain of three nodes.
            out.writeCompressedInt (i + 1 < depth ? 1 : 0);
        }

        return out.getMemoryBlock();
    };

    // Builds a root with numNodes children, each with the properties P0, P1 and so on. The names
    // repeat from node to node, so more nodes add properties without adding different names.
    const auto wide = [] (int numProperties, int numNodes)
    {
        juce::MemoryOutputStream out;
        out.writeString ("Root");
        out.writeCompressedInt (0);
        out.writeCompressedInt (numNodes);

        for (int n = 0; n < numNodes; ++n)
        {
            out.writeString ("Node");
            out.writeCompressedInt (numProperties);

            for (int i = 0; i < numProperties; ++i)
            {
                out.writeString ("P" + juce::String (i));
                // A size of 0 is a void value, which keeps the data small while the property still
                // counts.
                out.writeCompressedInt (0);
            }

            out.writeCompressedInt (0);
        }

        return out.getMemoryBlock();
    };

    const TreeDataReader::Limits defaults;
    // JUCE finds a property by comparing names one after another, so adding 10000 different ones
    // takes about 0 + 1 + ... + 9999 = 49995000 comparisons. Two such nodes need 99990000 and stay
    // below the budget; three need 149985000.
    TreeDataReader::Limits smallBudget;
    smallBudget.maxPropertySearchSteps = 100000000;   // 1e8: two nodes of 10000 properties fit, three do not

    // The limits are held by reference, so defaults and smallBudget have to outlive the table.
    struct Case { const char* what; juce::MemoryBlock bytes; const TreeDataReader::Limits& limits; bool readable; const char* reason; };
    // Each limit is hit separately. 40000 names are below the 65536 properties allowed and fail on
    // names, while 70000 exceed both numbers and are expected to fail on the property count.
    const Case cases[] {
        { "64 levels",                          nested (64),       defaults,    true,  "" },
        { "65 levels",                          nested (65),       defaults,    false, "nested more than 64" },
        { "100000 levels",                      nested (100000),   defaults,    false, "nested more than 64" },
        { "one node of 40000 names",            wide (40000, 1),   defaults,    false, "more than 32768 different names" },
        { "one node of 70000 properties",       wide (70000, 1),   defaults,    false, "more than 65536 properties" },
        { "two nodes of 10000 properties",      wide (10000, 2),   smallBudget, true,  "" },
        { "three nodes of 10000 properties",    wide (10000, 3),   smallBudget, false, "too many properties on single nodes" },
    };

    for (auto& c : cases)
    {
        juce::String error;
        const auto tree = TreeDataReader::read (c.bytes.getData(), c.bytes.getSize(), error, c.limits);
        EXPECT_EQ (tree.isValid(), c.readable) << c.what << ": " << error;
        EXPECT_TRUE (error.contains (c.reason)) << c.what << ": " << error;
    }

    TreeDataReader::Limits fewNodes;
    fewNodes.maxNodes = 10;
    juce::String error;
    // Ten child nodes and the root make 11, one more than allowed.
    const auto tooMany = wide (0, 10);
    EXPECT_FALSE (TreeDataReader::read (tooMany.getData(), tooMany.getSize(), error, fewNodes).isValid());
    EXPECT_TRUE (error.contains ("more than 10 nodes")) << error;
}

TEST (TreeDataReader, NumbersThatAreNotFiniteReadAsZero)
{
    // Stored by a plug-in or a peer that had them; nothing downstream may see them (turning one
    // into text or an int is undefined).
    for (auto value : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity() })
    {
        juce::ValueTree tree ("Project");
        tree.setProperty ("value", value, nullptr);
        tree.setProperty ("kept", 0.5, nullptr);
        // JUCE writes a double as its raw eight bytes, so NaN and the infinities reach the reader
        // unchanged.
        const auto bytes = treeBytes (tree);

        juce::String error;
        const auto read = TreeDataReader::read (bytes.getData(), bytes.getSize(), error);
        ASSERT_TRUE (read.isValid()) << error;
        // The value becomes 0.0 but stays a double, and its neighbour 0.5 is untouched, so one bad
        // number costs neither its property nor the tree.
        EXPECT_TRUE (read["value"].isDouble());
        EXPECT_EQ ((double) read["value"], 0.0);
        EXPECT_EQ ((double) read["kept"], 0.5);
    }
}

TEST (TreeDataReader, TheRootAndItsPropertiesReadFromAnyStartThatHoldsThemWhateverFollows)
{
    const auto tree = everyKindOfValue();
    const auto bytes = treeBytes (tree);

    juce::ValueTree rootOnly (tree.getType());
    rootOnly.copyPropertiesFrom (tree, nullptr);
    // Both trees have the same type and the same properties in the same order, so their encodings
    // agree up to this offset. It is the shortest length from which the root can be read.
    const auto rootEnd = treeBytes (rootOnly).getSize() - 1;   // all but its child count of 0

    for (size_t length = 0; length <= bytes.getSize(); ++length)
    {
        // A copy of exactly that length, so that AddressSanitizer sees any read past it.
        juce::HeapBlock<char> cut (juce::jmax ((size_t) 1, length));
        std::memcpy (cut.get(), bytes.getData(), length);

        juce::String error;
        const auto root = TreeDataReader::readRootProperties (cut.get(), length, error);
        // The result has to switch exactly at rootEnd. One byte less is refused with a message;
        // from there on the root is read without one, even where the cut falls inside a child.
        EXPECT_EQ (root.isValid(), length >= rootEnd) << length << ": " << error;
        EXPECT_EQ (error.isEmpty(), length >= rootEnd) << length;

        if (root.isValid())
        {
            EXPECT_TRUE (root.isEquivalentTo (rootOnly)) << length;
        }
    }

    // Whatever follows the root's properties is not looked at: junk where the children were.
    juce::MemoryBlock damaged (bytes);
    // Starts at the child count itself, so the count is damaged along with the nodes after it.
    for (auto i = rootEnd; i < damaged.getSize(); ++i)
        damaged[i] = (char) 0xff;

    juce::String error;
    // The full reader has to refuse the same bytes, which shows that the damage is real and that
    // the root-only reader passes because it stops earlier.
    EXPECT_FALSE (TreeDataReader::read (damaged.getData(), damaged.getSize(), error).isValid());
    EXPECT_TRUE (TreeDataReader::readRootProperties (damaged.getData(), damaged.getSize(), error).isEquivalentTo (rootOnly)) << error;
}

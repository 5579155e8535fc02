/*
 * Decodes a byte buffer holding a binary tree into builder calls, checking lengths and counts
 * before relying on them. Both entry points test the buffer as a whole, then let a TreeDecoder
 * made for that one call recurse: readTree calls itself for children, and readVar calls itself for
 * array elements. They advance one shared position and add to shared totals, so the budgets span
 * the whole tree. The first failure records its reason and false travels up through the callers,
 * after which the reason is returned; an empty text means success.
 */
#include "storage/TreeDataDecoder.h"
#include "storage/PlainXmlParser.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace
{
    /** The markers juce::var writes before each value. */
    enum VarMarker
    {
        intMarker = 1,
        boolTrueMarker = 2,
        boolFalseMarker = 3,
        doubleMarker = 4,
        stringMarker = 5,
        int64Marker = 6,
        arrayMarker = 7,
        binaryMarker = 8
    };

    class TreeDecoder
    {
    public:
        TreeDecoder (const juce::uint8* dataToRead, size_t numBytes, const TreeDataLimits& limitsToUse,
                     TreeDataDecoder::Builder& builderToUse)
            : data (dataToRead), size (numBytes), limits (limitsToUse), builder (builderToUse) {}

        /** Reads one node with its children, or with rootPropertiesOnly the root's type and
            properties and nothing after them. */
        bool readTree (int depth, bool rootPropertiesOnly = false)
        {
            // The root has depth 0, so a maxDepth of 64 admits depths 0 to 63. The bound also
            // limits how far the recursion can grow the stack.
            if (depth >= limits.maxDepth)
                return fail ("the tree is nested more than " + juce::String (limits.maxDepth) + " deep");

            if (++numNodes > limits.maxNodes)
                return fail ("the tree has more than " + juce::String (limits.maxNodes) + " nodes");

            juce::Identifier type;

            if (! readName (type, "a node"))
                return false;

            // The node is opened before its counts are checked, so a later failure leaves the
            // builder with a node that never gets its endNode.
            builder.beginNode (type);
            int numProperties = 0;

            if (! readCount (numProperties, "property count"))
                return false;

            // Each property takes at least three bytes: a name of one letter, its end and an
            // empty value.
            if ((size_t) numProperties > remaining() / 3)
                return fail ("a property count is larger than the data");

            if (numProperties > limits.maxPropertiesPerNode)
                return fail ("a node has more than " + juce::String (limits.maxPropertiesPerNode) + " properties");

            // A running total over all nodes, held in 64 bits so that adding a count near the int
            // maximum cannot overflow before the comparison.
            numProperties64 += numProperties;

            if (numProperties64 > limits.maxProperties)
                return fail ("the tree has more than " + juce::String (limits.maxProperties) + " properties");

            // Adding a property may mean comparing it with those already on the node, so 4
            // properties cost 0 + 1 + 2 + 3 = 6 steps. The cast keeps the product in 64 bits, as
            // 65536 * 65535 does not fit an int. With the default limits one node of 65536
            // properties costs 2147450880 steps, just under the budget of 2^31, and a second such
            // node exceeds it.
            searchSteps += (juce::int64) numProperties * (numProperties - 1) / 2;

            if (searchSteps > limits.maxPropertySearchSteps)
                return fail ("the tree has too many properties on single nodes");

            for (int i = 0; i < numProperties; ++i)
            {
                juce::Identifier name;
                juce::var value;

                // A value counts as one level below its node, so nested nodes and nested arrays
                // draw on the same maxDepth.
                if (! readName (name, "a property") || ! readVar (value, depth + 1))
                    return false;

                builder.addProperty (name, std::move (value));
            }

            // Returns before the child count, which may lie beyond the end of a buffer that holds
            // only the start of a file. The node is still closed, so the builder sees a matching
            // pair of calls.
            if (rootPropertiesOnly)
            {
                builder.endNode();
                return true;
            }

            int numChildren = 0;

            if (! readCount (numChildren, "child count"))
                return false;

            // Each child takes at least four bytes: a type of one letter, its end and two counts.
            if ((size_t) numChildren > remaining() / 4)
                return fail ("a child count is larger than the data");

            for (int i = 0; i < numChildren; ++i)
                if (! readTree (depth + 1))
                    return false;

            builder.endNode();
            return true;
        }

        const juce::String& getProblem() const noexcept { return problem; }

    private:
        // Each advance of position follows a check against this value, so position never passes
        // size and the unsigned subtraction cannot wrap.
        size_t remaining() const noexcept   { return size - position; }

        // Returns false so that callers can pass the result straight on. Only the first reason is
        // kept, with the position reached by then, which can lie a little past the start of the
        // refused item.
        bool fail (const juce::String& reason)
        {
            if (problem.isEmpty())
                problem = reason + " (at byte " + juce::String ((juce::int64) position) + ")";

            return false;
        }

        /** A name ends at its NUL; it must not be empty and must be UTF-8. */
        bool readName (juce::Identifier& name, const char* what)
        {
            const auto* start = reinterpret_cast<const char*> (data + position);
            const auto* end = static_cast<const char*> (std::memchr (start, 0, remaining()));

            if (end == nullptr)
                return fail (juce::String (what) + " name runs past the end of the data");

            const auto length = (size_t) (end - start);

            if (length == 0)
                return fail (juce::String (what) + " has no name");

            if (! PlainXmlParser::isValidUtf8 (start, length))
                return fail (juce::String (what) + " name is not UTF-8 text");

            // The set holds views into the input buffer, not copies, so the buffer must stay in
            // place while the decoder lives. A name seen before adds nothing to the count. The
            // check comes before the juce::Identifier is made, because JUCE keeps identifier texts
            // in a pool shared by the whole process.
            if (names.insert (std::string_view (start, length)).second && (int) names.size() > limits.maxDistinctNames)
                return fail ("the tree has more than " + juce::String (limits.maxDistinctNames) + " different names");

            name = juce::Identifier (juce::String::fromUTF8 (start, (int) length));
            position += length + 1;
            return true;
        }

        /** As juce::InputStream::readCompressedInt, refusing what that one would guess at. */
        bool readCount (int& value, const char* what)
        {
            if (remaining() < 1)
                return fail (juce::String ("the data ends before a ") + what);

            // The low seven bits give the number of bytes that follow, least significant first,
            // and the top bit is the sign. The bytes 2, 0x2C, 0x01 read as 0x2C + 0x100 = 300; a
            // single 0 byte reads as zero.
            const auto sizeByte = data[position++];
            const int numBytes = sizeByte & 0x7f;

            if (numBytes > 4 || remaining() < (size_t) numBytes)
                return fail (juce::String ("a ") + what + " is malformed");

            juce::uint32 number = 0;

            for (int i = 0; i < numBytes; ++i)
                number |= (juce::uint32) data[position++] << (8 * i);

            // Four bytes can hold up to 2^32 - 1, so the number is built unsigned and compared
            // before the cast to int.
            if ((sizeByte & 0x80) != 0 || number > (juce::uint32) std::numeric_limits<int>::max())
                return fail (juce::String ("a ") + what + " is negative or too large");

            value = (int) number;
            return true;
        }

        bool readBytes (void* destination, size_t numBytes, const char* what)
        {
            if (remaining() < numBytes)
                return fail (juce::String ("the data ends inside ") + what);

            std::memcpy (destination, data + position, numBytes);
            position += numBytes;
            return true;
        }

        bool readVar (juce::var& value, int depth)
        {
            if (depth >= limits.maxDepth)
                return fail ("the values are nested more than " + juce::String (limits.maxDepth) + " deep");

            int numBytes = 0;

            if (! readCount (numBytes, "value size"))
                return false;

            // A size of zero is an empty value, with no marker byte after it.
            if (numBytes == 0)
            {
                value = juce::var();
                return true;
            }

            // The size covers the marker byte as well as the payload. Past this check numBytes is
            // at least 1 and fits the data, so the marker can be read, and the text, binary and
            // unknown kinds can use payload without a further check.
            if ((size_t) numBytes > remaining())
                return fail ("a value is larger than the data");

            const auto marker = data[position++];
            const auto payload = (size_t) numBytes - 1;

            switch (marker)
            {
                case intMarker:
                {
                    juce::uint8 bytes[4];

                    if (! readBytes (bytes, sizeof (bytes), "a number"))
                        return false;

                    value = (int) juce::ByteOrder::littleEndianInt (bytes);
                    return true;
                }

                case int64Marker:
                case doubleMarker:
                {
                    juce::uint8 bytes[8];

                    if (! readBytes (bytes, sizeof (bytes), "a number"))
                        return false;

                    const auto bits = juce::ByteOrder::littleEndianInt64 (bytes);

                    if (marker == int64Marker)
                    {
                        value = (juce::int64) bits;
                    }
                    else
                    {
                        // Not-a-number and infinities are no stored value of this program,
                        // and half of what would handle them is undefined for them: read as 0.
                        double d = 0.0;
                        // Copies the bit pattern; a cast from the integer would convert its
                        // numeric value instead.
                        std::memcpy (&d, &bits, sizeof (d));
                        value = std::isfinite (d) ? d : 0.0;
                    }

                    return true;
                }

                case boolTrueMarker:    value = true;  return true;
                case boolFalseMarker:   value = false; return true;

                case stringMarker:
                {
                    // The text ends at its NUL (written as part of the value) or at the value's end.
                    const auto* start = reinterpret_cast<const char*> (data + position);
                    const auto* nul = static_cast<const char*> (std::memchr (start, 0, payload));
                    const auto length = nul != nullptr ? (size_t) (nul - start) : payload;

                    if (! PlainXmlParser::isValidUtf8 (start, length))
                        return fail ("a text value is not UTF-8 text");

                    value = juce::String::fromUTF8 (start, (int) length);
                    // Advances by the whole payload and not by length, so the NUL and anything
                    // behind it are passed over and the next item starts where the size says.
                    position += payload;
                    return true;
                }

                case binaryMarker:
                {
                    value = juce::MemoryBlock (data + position, payload);
                    position += payload;
                    return true;
                }

                case arrayMarker:
                {
                    int count = 0;

                    if (! readCount (count, "array size"))
                        return false;

                    // Each element takes at least one byte.
                    if ((size_t) count > remaining())
                        return fail ("an array size is larger than the data");

                    // Elements draw on the same total as properties. The check comes before
                    // storage is reserved, because a juce::var in memory is larger than the single
                    // byte an empty element takes in the data.
                    numProperties64 += count;

                    if (numProperties64 > limits.maxProperties)
                        return fail ("the tree has more than " + juce::String (limits.maxProperties) + " properties");

                    juce::Array<juce::var> elements;
                    elements.ensureStorageAllocated (count);

                    for (int i = 0; i < count; ++i)
                    {
                        juce::var element;

                        if (! readVar (element, depth + 1))
                            return false;

                        elements.add (std::move (element));
                    }

                    value = std::move (elements);
                    return true;
                }

                default:
                    // A kind this version does not know (juce::var writes "undefined" this way):
                    // skipped, as juce::var::readFromStream skips it.
                    position += payload;
                    value = juce::var();
                    return true;
            }
        }

        const juce::uint8* data;
        size_t size;
        size_t position = 0;
        // The limits and the builder are held by reference and must outlive the decoder; both
        // entry points ensure this by making it a local.
        const TreeDataLimits& limits;
        TreeDataDecoder::Builder& builder;
        int numNodes = 0;
        juce::int64 numProperties64 = 0;
        juce::int64 searchSteps = 0;
        std::unordered_set<std::string_view> names;
        juce::String problem;
    };
}

juce::String TreeDataDecoder::decode (const void* data, size_t numBytes, Builder& builder, const TreeDataLimits& limits)
{
    if ((juce::int64) numBytes > limits.maxBytes)
        return "the data is larger than " + juce::File::descriptionOfSizeInBytes (limits.maxBytes);

    // The decoder does pointer arithmetic on the data without testing it for null, so null is
    // turned away here.
    if (data == nullptr || numBytes == 0)
        return "there is no data";

    TreeDecoder decoder (static_cast<const juce::uint8*> (data), numBytes, limits, builder);

    if (decoder.readTree (0))
        return {};

    // The substitute text keeps a failure from returning an empty string, which callers take as
    // success.
    return decoder.getProblem().isNotEmpty() ? decoder.getProblem() : juce::String ("the data holds no tree");
}

// Differs from decode in the flag passed to readTree. When the buffer is only the start of a file,
// numBytes is the length of that piece, and the byte checks measure against it: a property count
// the piece cannot hold is refused even if the whole file could hold it.
juce::String TreeDataDecoder::decodeRootProperties (const void* data, size_t numBytes, Builder& builder,
                                                    const TreeDataLimits& limits)
{
    if ((juce::int64) numBytes > limits.maxBytes)
        return "the data is larger than " + juce::File::descriptionOfSizeInBytes (limits.maxBytes);

    if (data == nullptr || numBytes == 0)
        return "there is no data";

    TreeDecoder decoder (static_cast<const juce::uint8*> (data), numBytes, limits, builder);

    if (decoder.readTree (0, true))
        return {};

    return decoder.getProblem().isNotEmpty() ? decoder.getProblem() : juce::String ("the data holds no tree");
}

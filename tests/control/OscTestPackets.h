#pragma once

// OSC packets written byte by byte for the tests of the remote control's way in: well-formed
// ones to compare with what is read, and crafted ones that must be refused.
#include <juce_core/juce_core.h>

#include <cstring>
#include <initializer_list>

namespace velunor::test
{
    /** Appends OSC 1.0 fields in network order, padded to 4 bytes. */
    class OscBytes
    {
    public:
        OscBytes& text (const char* s)
        {
            const auto n = std::strlen (s);
            bytes.append (s, n);
            return zeros (4 - n % 4);
        }

        OscBytes& int32 (juce::uint32 value)
        {
            const auto big = juce::ByteOrder::swapIfLittleEndian (value);
            bytes.append (&big, 4);
            return *this;
        }

        OscBytes& float32 (float value)
        {
            juce::uint32 bits;
            std::memcpy (&bits, &value, 4);
            return int32 (bits);
        }

        OscBytes& raw (std::initializer_list<int> values)
        {
            for (auto v : values)
            {
                const auto b = (char) v;
                bytes.append (&b, 1);
            }

            return *this;
        }

        OscBytes& zeros (size_t n)
        {
            for (size_t i = 0; i < n; ++i)
                raw ({ 0 });

            return *this;
        }

        /** A bundle element: its size, then its bytes. */
        OscBytes& element (const OscBytes& inner)
        {
            int32 ((juce::uint32) inner.size());
            bytes.append (inner.data(), inner.size());
            return *this;
        }

        /** "#bundle" and a time tag of 1 (immediately). */
        static OscBytes bundleHeader()
        {
            OscBytes b;
            b.text ("#bundle").int32 (0).int32 (1);
            return b;
        }

        const void* data() const    { return bytes.getData(); }
        size_t size() const         { return bytes.getSize(); }

    private:
        juce::MemoryBlock bytes;
    };
}

#pragma once

// Crafted XML for the texts of a project that are read as XML (a plug-in's state in JUCE's XML
// form, the navigator's openness), and the way to plant it into a project tree.
#include <juce_data_structures/juce_data_structures.h>

#include "model/PluginSnapshot.h"

#include <utility>
#include <vector>

namespace velunor::test
{
    /** Text that JUCE's own XML parser expands without bound, follows out of the file, recurses
        on without limit or loops on, and a long attribute. */
    inline std::vector<std::pair<const char*, juce::String>> projectXmlTricks()
    {
        juce::String laughs ("<!DOCTYPE a [<!ENTITY l0 \"lol\">");

        for (int i = 1; i <= 9; ++i)
            laughs << "<!ENTITY l" << i << " \"" << juce::String::repeatedString ("&l" + juce::String (i - 1) + ";", 10) << "\">";

        laughs << "]><a v=\"&l9;\"/>";

        return {
            { "an entity",            "<!DOCTYPE a [<!ENTITY e \"x\">]><a v=\"&e;\"/>" },
            { "an external entity",   "<!DOCTYPE a [<!ENTITY e SYSTEM \"/dev/zero\">]><a>&e;</a>" },
            { "billion laughs",       laughs },
            { "nesting 200000 deep",  juce::String::repeatedString ("<a>", 200000) },
            { "an instruction, text", "<a><?pi x?>text</a>" },
            { "a 17 MB attribute",    "<a v=\"" + juce::String::repeatedString ("x", 17 * 1024 * 1024) + "\"/>" },
        };
    }

    /** The text in the form JUCE keeps XML in a plug-in state (its VST3 host reads every state so). */
    inline juce::MemoryBlock xmlStateBlock (const juce::String& text)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return block;
    }

    /** Puts the text into every plug-in state ("chunkData", with its check, as a project
        written so would hold it) and into the navigator's openness of the project tree. */
    inline void plantXmlTrick (juce::ValueTree tree, const juce::String& text, const juce::MemoryBlock& state)
    {
        if (tree.hasProperty ("chunkData"))
        {
            tree.setProperty ("chunkData", state, nullptr);
            tree.setProperty ("chunkHash", PluginSnapshot::hashOfChunk (state), nullptr);
        }

        if (tree.hasType ("WindowManager"))
            tree.setProperty ("navigatorOpenness", text, nullptr);

        for (auto child : tree)
            plantXmlTrick (child, text, state);
    }
}

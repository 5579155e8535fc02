#pragma once

#include <gtest/gtest.h>

#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestPlugins.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace velunor::test
{
    /** Holds modifier keys down while it lives (the pages read them as JUCE's current ones). */
    struct CuePageHeldKeys
    {
        explicit CuePageHeldKeys (int flags)   { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags); }
        ~CuePageHeldKeys()                     { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
    };

    /** A left click on a component as the mouse delivers it. */
    inline juce::MouseEvent cuePageClick (juce::Component& target, juce::Point<float> at = { 5.0f, 5.0f })
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        return juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, juce::Time::getCurrentTime(), at,
                                 juce::Time::getCurrentTime(), 1, false);
    }

    /** Clicks a button as the user does and lets the change messages that follow arrive. */
    inline void cuePageClickButton (juce::Button& button)
    {
        button.triggerClick();
        EXPECT_TRUE (pumpPostedMessages());
    }

    /** The colour a list row is painted in, a few pixels in from its right end. */
    inline juce::Colour cuePageRowColour (juce::ListBox& list, int row)
    {
        const auto area = list.getRowPosition (row, true);
        const auto picture = list.createComponentSnapshot (list.getLocalBounds(), true, 1.0f);
        return picture.getPixelAt (area.getRight() - 20, area.getCentreY());
    }

    /** The texts of a menu's items (headers included), each ticked one marked "*" and each
        greyed one "-". */
    inline juce::StringArray cuePageMenuItems (const juce::PopupMenu& menu)
    {
        juce::StringArray items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.add (juce::String (item.isTicked ? "*" : "") + (item.isEnabled || item.isSectionHeader ? "" : "-")
                       + item.text.trim());
        }

        return items;
    }

    /** A model root whose catalogue knows the plug-ins of the processor cue pages' tests. */
    struct ProcessorCuePagesRig : ManagerFixture
    {
        /** The type of a plug-in file, scanned once. */
        juce::PluginDescription typeOf (const juce::File& file)
        {
            const auto key = file.getFullPathName();

            if (! types.contains (key))
                types.set (key, scan (file));

            return types[key];
        }

        /** A new standalone plug-in of that file, named. */
        std::shared_ptr<PluginContainer> add (const juce::File& file, const juce::String& name)
        {
            auto plugin = create (typeOf (file));

            if (plugin != nullptr)
                plugin->setName (name, false);

            return plugin;
        }

        /** A chain holding one new plug-in of that file. */
        std::shared_ptr<ProcessorChain> addChain (const juce::String& name, const juce::File& file)
        {
            auto chain = makeStereoChain (*manager().getChainManager(), name);
            auto inside = manager().createPlugin (typeOf (file), 0, chain.get(), false);
            EXPECT_NE (inside, nullptr) << manager().getLastError();

            if (inside != nullptr)
                chain->insertPlugin (inside, -1);

            return chain;
        }

        juce::HashMap<juce::String, juce::PluginDescription> types;
    };
}

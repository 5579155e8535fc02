#pragma once

// The pages of the cue editor on a real model: the model root with its main content (so it has
// global snapshots, view sets and workspaces), a cue list of its cue-list manager holding the
// edited cues, a page's children found by component name, and a page's picture.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "cues/CueGroup.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <optional>

namespace velunor::test
{
    /** The model root with its main content and one cue list ("Main") of its manager. */
    struct SendPagesRig
    {
        SendPagesRig()
        {
            list->setName ("Main");
        }

        ~SendPagesRig()
        {
            shown.reset();
            ui.reset();
        }

        CueListManager& lists() const   { return *model->getCueListManager(); }

        /** Appends a new cue of the kind to the group (the rig's list by default), numbered and
            named when given. */
        template <typename CueType>
        CueType* add (CueGroup* group = nullptr, const juce::String& number = {}, const juce::String& name = {})
        {
            auto* cue = new CueType();

            if (number.isNotEmpty())
                cue->setCueNumber (number);

            if (name.isNotEmpty())
                cue->setName (name);

            (group != nullptr ? *group : static_cast<CueGroup&> (*list)).insertCue (cue, -1, false);
            return cue;
        }

        /** Shows the page on the display (one page at a time). */
        void show (juce::Component& page)
        {
            shown.reset();
            shown.emplace (page, juce::Point<int> (30, 30), "Cue page");
        }

        /** A picture of the shown window as the user sees it (the page on the window's dark
            background), saved into the test output folder. */
        juce::File shoot (const juce::String& name)
        {
            pumpFor (100);
            return shown.has_value() ? VirtualDisplay::saveSnapshot (shown->getWindow(), name) : juce::File();
        }

        DataModule::Ptr model { new DataModule (TestAppContext::make()) };
        std::unique_ptr<UiComponent> ui { std::make_unique<UiComponent> (model.get()) };
        CueList* list = model->getCueListManager()->addCueList();
        std::optional<ShownComponent> shown;
    };

    /** The first child of that component name below the parent (depth first), or null. */
    inline juce::Component* sendPagesFind (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getName() == name)
                return child;

            if (auto* below = sendPagesFind (*child, name))
                return below;
        }

        return nullptr;
    }

    /** The child of that name and type; fails the test (and throws it off) when there is none. */
    template <typename Type>
    Type& sendPagesChild (juce::Component& parent, const juce::String& name)
    {
        auto* child = dynamic_cast<Type*> (sendPagesFind (parent, name));

        if (child == nullptr)
        {
            ADD_FAILURE() << "no child " << name;
            throw std::runtime_error ("no child " + name.toStdString());
        }

        return *child;
    }

    /** The first child of that type below the parent (depth first); fails the test (and throws
        it off) when there is none. */
    template <typename Type>
    Type& sendPagesChildOfType (juce::Component& parent)
    {
        std::function<Type* (juce::Component&)> find = [&find] (juce::Component& c) -> Type*
        {
            for (auto* child : c.getChildren())
            {
                if (auto* typed = dynamic_cast<Type*> (child))
                    return typed;

                if (auto* below = find (*child))
                    return below;
            }

            return nullptr;
        };

        if (auto* found = find (parent))
            return *found;

        ADD_FAILURE() << "no child of the type";
        throw std::runtime_error ("no child of the type");
    }

    /** The item texts of a combo box, "|"-separated, disabled ones in brackets. */
    inline juce::String sendPagesItems (const juce::ComboBox& box)
    {
        juce::StringArray items;

        for (int i = 0; i < box.getNumItems(); ++i)
        {
            const auto text = box.getItemText (i);
            items.add (box.isItemEnabled (box.getItemId (i)) ? text : "(" + text + ")");
        }

        return items.joinIntoString ("|");
    }

    /** A left click at the middle of the component, as its mouse listeners get it. */
    inline juce::MouseEvent sendPagesClick (juce::Component& target)
    {
        const auto centre = target.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys::leftButtonModifier,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, centre, now, 1, false);
    }

    /** The texts of a menu's items, "|"-separated, section headers in square brackets. */
    inline juce::String sendPagesMenuTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            texts.add (item.isSectionHeader ? "[" + item.text + "]" : item.text);
        }

        return texts.joinIntoString ("|");
    }

    /** Lets a page take what was typed and show what its cue then holds: the field's Return
        and the cue's change message each arrive as a posted message of their own. */
    inline void sendPagesSettle()
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (pumpPostedMessages());
    }

    /** Gives the field the keyboard and waits until it keeps it through 100 ms of the window
        being painted, giving it again if it was taken. The window takes the keyboard for itself
        when its X focus event is handled, which on a loaded machine can come after a test has
        given it to a field. False if the field never kept it. */
    inline bool sendPagesFocus (juce::Component& field)
    {
        auto keptSince = juce::Time::getMillisecondCounter();

        return pumpUntil ([&]
        {
            const auto now = juce::Time::getMillisecondCounter();

            if (! field.hasKeyboardFocus (true))
            {
                field.grabKeyboardFocus();
                keptSince = now;
            }

            if (auto* window = field.getTopLevelComponent())
                window->repaint();

            return now - keptSince >= 100;
        });
    }

    /** Types the text into the field as the keyboard would (focus first), then leaves it with
        Return. */
    inline void sendPagesType (juce::TextEditor& field, const juce::String& text)
    {
        field.grabKeyboardFocus();
        field.selectAll();
        field.insertTextAtCaret (text);
        field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }
}

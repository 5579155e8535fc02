#include "app/widgets/ShortcutKeyListener.h"

namespace
{
    bool isCommandLetter (const juce::KeyPress& key, const char* letters)
    {
        const auto mods = key.getModifiers();

        if (! mods.isCommandDown() || mods.isAltDown())
            return false;

        const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

        for (auto* c = letters; *c != 0; ++c)
            if (code == (juce::juce_wchar) *c)
                return true;

        return false;
    }

    bool isEditingKey (const juce::KeyPress& key)
    {
        if (isCommandLetter (key, "ACVXZY"))
            return true;

        for (auto code : { juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey, juce::KeyPress::leftKey,
                           juce::KeyPress::rightKey, juce::KeyPress::homeKey, juce::KeyPress::endKey })
            if (key.isKeyCode (code))
                return true;

        const auto mods = key.getModifiers();
        return key.getTextCharacter() >= ' ' && ! mods.isCtrlDown() && ! mods.isCommandDown() && ! mods.isAltDown();
    }
}

juce::TextEditor* ShortcutKeyListener::findFieldTakingKey (const juce::KeyPress& key)
{
    auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());

    if (field == nullptr || ! field->isShowing() || ! field->isEnabled() || ! isEditingKey (key))
        return nullptr;

    // A read-only field edits nothing: it selects and copies, and the rest stays the shortcuts'
    // (a GO on the space bar still fires).
    if (field->isReadOnly() && ! isCommandLetter (key, "AC"))
        return nullptr;

    return field;
}

bool ShortcutKeyListener::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    if (auto* field = findFieldTakingKey (key))
    {
        // A field inside this component has had the key already (and left it unused: nothing
        // to undo); one elsewhere (the key reached another window) gets it now. Either way the
        // key belongs to the field.
        const bool hadTheKey = originatingComponent != nullptr
                               && (originatingComponent == field || originatingComponent->isParentOf (field));

        if (! hadTheKey)
            field->keyPressed (key);

        return true;
    }

    return mappings.keyPressed (key, originatingComponent);
}

bool ShortcutKeyListener::keyStateChanged (bool isKeyDown, juce::Component* originatingComponent)
{
    return mappings.keyStateChanged (isKeyDown, originatingComponent);
}

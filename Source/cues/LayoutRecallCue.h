#pragma once

#include "cues/CueAction.h"

class MainContent;

/** A cue that recalls a stored layout of the user interface by its id: a workspace of the main
    window (WorkspaceCue) or a view set of plug-in windows (ViewSetCue). It stores the id under
    its kind's key as a 64-bit integer after the cue's own properties, names itself after the
    recalled layout, and when its action runs asks the main content component to recall the
    id; without the main content, or when nothing has the id, it does nothing.
    Message thread only.
*/
class LayoutRecallCue : public CueAction
{
public:
    ~LayoutRecallCue() override;

    void save (juce::ValueTree& tree) const override;
    void load (const juce::ValueTree& tree, bool newUid) override;
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;
    void updateDefaultName() override;

protected:
    /** idKey is the stored id's key, defaultName the name without a layout. */
    LayoutRecallCue (int typeId, const juce::Identifier& idKey, const juce::String& defaultName);

    int getRecalledId() const noexcept           { return recalledId; }

    /** The id and, for a layout that exists, the default name; then a change is broadcast. */
    void setRecalled (int id, const juce::String& nameOfLayout);

    /** Asks the main content to recall the layout with the id. */
    virtual void recall (MainContent& ui, int id) = 0;

private:
    const juce::Identifier idKey;
    const juce::String defaultName;
    int recalledId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayoutRecallCue)
};

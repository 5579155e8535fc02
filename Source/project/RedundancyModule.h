#pragma once

#include <juce_core/juce_core.h>

/** Keeps a backup machine in step with a primary one.

    It knows whether its session sync listens to the model.

    Message thread only.
*/
class RedundancyModule final
{
public:
    RedundancyModule();
    ~RedundancyModule();

    /** Lets the session sync register its listeners with the now complete model. */
    void registerSyncListeners();

    bool areSyncListenersRegistered() const noexcept   { return syncListenersRegistered; }

private:
    bool syncListenersRegistered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RedundancyModule)
};

/*
 * Implements the cancel switch and supplies the web transport as the default. One lock covers both
 * the flag and the abort action, so a cancel that comes before setAbortAction makes it return
 * false, and a later one runs the stored action.
 */
#include "model/PluginImageTransport.h"

#include "model/PluginImageWebTransport.h"

void PluginImageTransport::Cancellation::cancel()
{
    const juce::ScopedLock sl (lock);
    cancelled = true;

    if (abort != nullptr)
        abort();
}

bool PluginImageTransport::Cancellation::isCancelled() const
{
    const juce::ScopedLock sl (lock);
    return cancelled;
}

bool PluginImageTransport::Cancellation::setAbortAction (std::function<void()> abortAction)
{
    const juce::ScopedLock sl (lock);

    if (cancelled)
        return false;

    abort = std::move (abortAction);
    return true;
}

void PluginImageTransport::Cancellation::clearAbortAction()
{
    const juce::ScopedLock sl (lock);
    abort = nullptr;
}

std::shared_ptr<PluginImageTransport> PluginImageTransport::createDefault()
{
    return std::make_shared<PluginImageWebTransport>();
}

/*
 * Hands plug-in instances over to the message thread for deletion. release passes an instance to
 * add, which stores it under a fresh serial and posts a message carrying only that number; the
 * message then has deleteWaiting find and delete the entry. The lock guards the list and the
 * serial counter, and is not held while an instance is deleted.
 */
#include "model/PluginInstanceDisposal.h"

JUCE_IMPLEMENT_SINGLETON (PluginInstanceDisposal)

//==============================================================================
class PluginInstanceDisposal::DisposalMessage final : public juce::CallbackMessage
{
public:
    explicit DisposalMessage (juce::uint64 serialToDelete) : serial (serialToDelete) {}

    void messageCallback() override
    {
        // When the singleton is gone its destructor has already deleted whatever was waiting, so a
        // late message has nothing to do and must not create a new one.
        if (auto* disposal = PluginInstanceDisposal::getInstanceWithoutCreating())
            disposal->deleteWaiting (serial);
    }

private:
    const juce::uint64 serial;
};

//==============================================================================
PluginInstanceDisposal::~PluginInstanceDisposal()
{
    decltype (waiting) remaining;

    {
        const juce::ScopedLock sl (lock);
        // Emptying the list under the lock lets the plug-in destructors run after it is released.
        std::swap (remaining, waiting);
    }

    remaining.clear();
    clearSingletonInstance();
}

void PluginInstanceDisposal::release (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    if (instance == nullptr)
        return;

    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;   // the instance goes here and now

    getInstance()->add (std::move (instance));
}

int PluginInstanceDisposal::getNumWaiting()
{
    if (auto* disposal = getInstanceWithoutCreating())
    {
        const juce::ScopedLock sl (disposal->lock);
        return (int) disposal->waiting.size();
    }

    return 0;
}

void PluginInstanceDisposal::add (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    juce::uint64 serial = 0;

    {
        const juce::ScopedLock sl (lock);
        serial = nextSerial++;
        // Stored before the message is posted; otherwise the message could run first, find no such
        // serial and leave the instance waiting.
        waiting.emplace_back (serial, std::move (instance));
    }

    (new DisposalMessage (serial))->post();
}

void PluginInstanceDisposal::deleteWaiting (juce::uint64 serial)
{
    std::unique_ptr<juce::AudioPluginInstance> instance;

    {
        const juce::ScopedLock sl (lock);

        for (auto it = waiting.begin(); it != waiting.end(); ++it)
        {
            if (it->first == serial)
            {
                // Ownership moves out before the erase, so erasing destroys only an empty pointer
                // while the lock is held.
                instance = std::move (it->second);
                waiting.erase (it);
                break;
            }
        }
    }

    // Deleted outside the lock: a plug-in's destructor may take its time or hand over more.
    instance.reset();
}

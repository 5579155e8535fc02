#include "VnControllable.h"

#include "ControlAssignment.h"
#include "ControllerManager.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

//==============================================================================
/*  The one updater that drains the feedback queues of all controllables on the message thread.

    Producers (any thread) take a ticket from a global counter, publish their entry in their
    controllable's queue and raise the atomic "pending" flag: no lock, no allocation, no message.
    A watcher thread looks at the flag every drainIntervalMs and, when it is raised, triggers one
    asynchronous update; on the message thread the update lowers the flag and drains: of the
    oldest entries of all live controllables it takes the one with the smallest ticket, over and
    over (a heap of the queues' oldest entries: one look at every controllable per drain, then
    a logarithmic step per entry), so entries arrive in the order they were queued: the order
    of each producer thread is kept also across controllables. A drain stops when an oldest entry
    is still being written (its producer raises the flag when done) and leaves entries queued
    after its start (tickets from its start on) to the next tick, so feedback that causes
    feedback cannot hold the message thread.

    The registry of live controllables is guarded by a mutex that constructors, destructors, the
    drain's look-ups and resetFeedbackQueue take; producers never do. A controllable leaves the
    registry in its destructor, before its queue is emptied, so no drain touches it afterwards.
*/
class VnControllable::FeedbackHub final
{
public:
    static constexpr int drainIntervalMs = 10;

    static void registerControllable (VnControllable& controllable)
    {
        auto& s = getState();
        const std::lock_guard<std::mutex> lock (s.registryLock);
        s.live.add (&controllable);

        if (s.pump == nullptr && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            s.pump = new Pump();
    }

    static void unregisterControllable (VnControllable& controllable)
    {
        auto& s = getState();
        const std::lock_guard<std::mutex> lock (s.registryLock);
        s.live.removeFirstMatchingValue (&controllable);
        ++s.removals;
    }

    static std::uint64_t takeTicket() noexcept   // audio thread: no locks, no allocation
    {
        return getState().nextTicket.fetch_add (1);
    }

    static void requestDrain() noexcept   // audio thread: no locks, no allocation
    {
        getState().pending.store (true);
    }

    /** Drops every published entry of the controllable. */
    static void dropPending (VnControllable& controllable)
    {
        auto& s = getState();
        const std::lock_guard<std::mutex> lock (s.registryLock);

        float value;
        int parameterId;
        VnControl* source;

        while (controllable.popFeedback (value, parameterId, source))
        {
        }
    }

private:
    /** Wakes every drainIntervalMs on a thread of its own; when the flag is raised it triggers
        the asynchronous update that drains on the message thread (updates coalesce). The watcher
        is a plain std::thread, so that a thread sanitizer build sees its whole life.
    */
    class Pump final : private juce::AsyncUpdater,
                       public juce::DeletedAtShutdown
    {
    public:
        Pump()
            : watcher ([this] { watch(); })
        {
        }

        ~Pump() override
        {
            {
                const std::lock_guard<std::mutex> lock (watcherLock);
                stopWatching = true;
            }

            wakeUp.notify_all();
            watcher.join();
            cancelPendingUpdate();

            auto& s = getState();
            const std::lock_guard<std::mutex> lock (s.registryLock);

            if (s.pump == this)
                s.pump = nullptr;
        }

    private:
        void watch()
        {
            for (;;)
            {
                {
                    std::unique_lock<std::mutex> lock (watcherLock);

                    if (wakeUp.wait_for (lock, std::chrono::milliseconds (drainIntervalMs), [this] { return stopWatching; }))
                        return;
                }

                if (getState().pending.load())
                    triggerAsyncUpdate();
            }
        }

        void handleAsyncUpdate() override
        {
            drainAll();
        }

        std::mutex watcherLock;
        std::condition_variable wakeUp;
        bool stopWatching = false;
        std::thread watcher;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pump)
    };

    using Head = std::pair<std::uint64_t, VnControllable*>;

    struct State
    {
        std::mutex registryLock;
        juce::Array<VnControllable*> live;            // under registryLock
        std::uint64_t removals = 0;                   // under registryLock
        std::vector<Head> heads;                      // message thread only
        Pump* pump = nullptr;                         // under registryLock
        std::atomic<std::uint64_t> nextTicket { 0 };
        std::atomic<bool> pending { false };
        bool draining = false;                        // message thread only
    };

    static_assert (std::atomic<std::uint64_t>::is_always_lock_free, "tickets must be lock-free");
    static_assert (std::atomic<bool>::is_always_lock_free, "the pending flag must be lock-free");

    static State& getState()
    {
        // Never destroyed, so that controllables that outlive static destruction still find it.
        static State* state = new State();
        return *state;
    }

    static void drainAll()
    {
        auto& s = getState();

        if (s.draining)
        {
            // A delivery ran the message loop: the outer drain goes on; whatever it leaves is
            // taken at the next tick.
            s.pending.store (true);
            return;
        }

        const juce::ScopedValueSetter<bool> drainingNow (s.draining, true);

        // The flag goes down before the ticket limit is read, and the limit before the queues are
        // looked at. So every entry this drain leaves (a ticket from the limit on, or written
        // after the look) raises the flag again afterwards, and the next tick takes it; and every
        // entry queued by a thread before one of its entries below the limit is visible to the
        // look below.
        s.pending.store (false);
        const auto ticketLimit = s.nextTicket.load();

        // Heads: (ticket of the oldest entry, controllable), the smallest ticket on top.
        auto& heads = s.heads;
        heads.clear();
        const auto later = [] (const Head& a, const Head& b) { return a.first > b.first; };

        std::uint64_t removalsSeen = 0;

        {
            const std::lock_guard<std::mutex> lock (s.registryLock);
            removalsSeen = s.removals;

            for (auto* controllable : s.live)
            {
                std::uint64_t ticket = 0;
                const auto head = controllable->peekFeedbackTicket (ticket);

                // An entry being written may hold an older ticket than the published ones behind
                // it: its producer raises the flag once it is published, and the next tick goes on.
                if (head == HeadState::inFlight)
                    return;

                if (head == HeadState::ready && ticket < ticketLimit)
                    heads.push_back ({ ticket, controllable });
            }
        }

        std::make_heap (heads.begin(), heads.end(), later);

        while (! heads.empty())
        {
            std::pop_heap (heads.begin(), heads.end(), later);
            auto* target = heads.back().second;
            heads.pop_back();

            float value = 0.0f;
            int parameterId = 0;
            VnControl* source = nullptr;

            {
                const std::lock_guard<std::mutex> lock (s.registryLock);

                // A controllable destroyed during an earlier delivery is not looked at again.
                if (s.removals != removalsSeen && ! s.live.contains (target))
                    continue;

                if (! target->popFeedback (value, parameterId, source))
                    continue;

                std::uint64_t ticket = 0;
                const auto next = target->peekFeedbackTicket (ticket);

                if (next == HeadState::inFlight)
                    heads.clear();   // deliver this one, leave the rest to the next tick
                else if (next == HeadState::ready && ticket < ticketLimit)
                {
                    heads.push_back ({ ticket, target });
                    std::push_heap (heads.begin(), heads.end(), later);
                }
            }

            target->deliverFeedback (parameterId, value, source);
        }
    }
};

//==============================================================================
VnControllable::VnControllable (juce::WeakReference<ControllerManager> manager)
    : controllerManager (manager)
{
    for (size_t i = 0; i < feedbackEntries.size(); ++i)
        feedbackEntries[i].sequence.store ((std::uint32_t) i, std::memory_order_relaxed);

    FeedbackHub::registerControllable (*this);
}

VnControllable::~VnControllable()
{
    destroying.store (true);

    // Out of the registry first: from here on no drain looks at this queue.
    FeedbackHub::unregisterControllable (*this);

    float value;
    int parameterId;
    VnControl* source;

    while (popFeedback (value, parameterId, source))
    {
    }

    // The weak references go first: the manager then tells this controllable's assignments by
    // their empty reference, and binds them to another controllable with the same id or deletes
    // them.
    masterReference.clear();

    if (auto* manager = controllerManager.get())
        manager->controllableRemoved (controllableId);
}

//==============================================================================
VnControllable* VnControllable::findControllable (const juce::String& id)
{
    return id == getControllableId() ? this : nullptr;
}

bool VnControllable::isSelected() const
{
    return false;
}

//==============================================================================
void VnControllable::queueParameterFeedback (int parameterId, float value, VnControl* source) noexcept
{
    if (destroying.load() || feedbackOff.load())
        return;

    if (pushFeedback (parameterId, value, source))
        FeedbackHub::requestDrain();
}

void VnControllable::queueParameterStateFeedback (int parameterId, bool state, VnControl* source) noexcept
{
    if (numAssignments.load() == 0)
        return;

    queueParameterFeedback (parameterId, state ? 1.0f : 0.0f, source);
}

void VnControllable::resetFeedbackQueue()
{
    FeedbackHub::dropPending (*this);
}

void VnControllable::setFeedbackOff (bool shouldBeOff) noexcept
{
    feedbackOff.store (shouldBeOff);
}

bool VnControllable::isFeedbackOff() const noexcept
{
    return feedbackOff.load();
}

int VnControllable::getNumPendingFeedback() const noexcept
{
    const auto read = readPosition.load (std::memory_order_acquire);
    const auto written = writePosition.load (std::memory_order_acquire);
    return juce::jlimit (0, feedbackQueueSize, (int) (std::int32_t) (written - read));
}

//==============================================================================
bool VnControllable::pushFeedback (int parameterId, float value, VnControl* source) noexcept
{
    // The ticket is taken before the entry is claimed: whatever stands before this entry in the
    // queue then has a smaller ticket than anything this thread queues afterwards, anywhere.
    const auto ticket = FeedbackHub::takeTicket();
    auto position = writePosition.load (std::memory_order_relaxed);

    for (;;)
    {
        // At most maxPendingFeedback entries wait, claimed ones included.
        if ((std::int32_t) (position - readPosition.load (std::memory_order_acquire)) >= maxPendingFeedback)
            return false;

        auto& entry = feedbackEntries[position % (std::uint32_t) feedbackQueueSize];
        const auto sequence = entry.sequence.load (std::memory_order_acquire);
        const auto lag = (std::int32_t) (sequence - position);

        if (lag == 0)
        {
            if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                entry.value = value;
                entry.parameterId = parameterId;
                entry.source = source;
                entry.ticket = ticket;
                entry.sequence.store (position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (lag < 0)
        {
            return false;   // the reader has not freed this entry yet
        }
        else
        {
            position = writePosition.load (std::memory_order_relaxed);
        }
    }
}

VnControllable::HeadState VnControllable::peekFeedbackTicket (std::uint64_t& ticket) const noexcept
{
    const auto position = readPosition.load (std::memory_order_relaxed);

    if (writePosition.load (std::memory_order_acquire) == position)
        return HeadState::empty;

    const auto& entry = feedbackEntries[position % (std::uint32_t) feedbackQueueSize];

    if (entry.sequence.load (std::memory_order_acquire) != position + 1)
        return HeadState::inFlight;

    ticket = entry.ticket;
    return HeadState::ready;
}

bool VnControllable::popFeedback (float& value, int& parameterId, VnControl*& source) noexcept
{
    const auto position = readPosition.load (std::memory_order_relaxed);
    auto& entry = feedbackEntries[position % (std::uint32_t) feedbackQueueSize];

    if (entry.sequence.load (std::memory_order_acquire) != position + 1)
        return false;

    value = entry.value;
    parameterId = entry.parameterId;
    source = entry.source;

    entry.sequence.store (position + (std::uint32_t) feedbackQueueSize, std::memory_order_release);
    readPosition.store (position + 1, std::memory_order_release);
    return true;
}

void VnControllable::deliverFeedback (int parameterId, float value, VnControl* source)
{
    if (destroying.load())
        return;

    // A control or the manager may delete this controllable while it is told; every step checks.
    const juce::WeakReference<VnControllable> self (this);
    const auto text = getParameterText (parameterId);

    if (self.get() == nullptr)
        return;

    const auto attached = assignments;

    for (int i = attached.size(); --i >= 0;)
    {
        if (self.get() == nullptr)
            return;

        auto* assignment = attached.getUnchecked (i);

        if (assignments.contains (assignment))
            assignment->sendFeedback (parameterId, value, source, text);
    }

    if (self.get() == nullptr)
        return;

    if (auto* manager = controllerManager.get())
    {
        manager->parameterTouched (this, parameterId, value);

        if (self.get() == nullptr)
            return;

        if (auto* stillThere = controllerManager.get())
            if (stillThere->isQuickAssignActive())
                stillThere->quickAssignParameterTouched (this, parameterId);
    }
}

//==============================================================================
void VnControllable::refreshAssignments()
{
    if (auto* manager = controllerManager.get())
        manager->controllableChanged (getControllableId());
}

void VnControllable::addAssignment (ControlAssignment* assignment)
{
    if (assignment == nullptr || assignments.contains (assignment))
        return;

    assignments.add (assignment);
    numAssignments.store (assignments.size());
}

void VnControllable::removeAssignment (ControlAssignment* assignment)
{
    if (assignment == nullptr)
        return;

    assignments.removeFirstMatchingValue (assignment);
    numAssignments.store (assignments.size());
}

int VnControllable::getNumAssignments() const noexcept
{
    return numAssignments.load();
}

juce::WeakReference<ControllerManager> VnControllable::getControllerManager() const
{
    return controllerManager;
}

juce::String VnControllable::getStoredControllableId() const
{
    return controllableId;
}

void VnControllable::storeControllableId (const juce::String& newId)
{
    controllableId = newId;
}

//==============================================================================
juce::ValueTree createControllerMapNode (VnControllable& controllable, int parameterId, const juce::String& name)
{
    juce::ValueTree node ("ControllerMapNode");
    node.setProperty ("ctrl_ControllableId", controllable.getControllableId(), nullptr);
    node.setProperty ("ctrl_ParameterId", parameterId, nullptr);
    node.setProperty ("ctrl_ParameterName", name, nullptr);
    return node;
}

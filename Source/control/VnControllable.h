#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>

class ControllerManager;
class ControllerTransformOptions;
class ControlAssignment;
class VnControl;

/** Everything a controller can drive: processors and the program-command target.

    A controllable is named by a text id, exposes numbered parameters that take normalised values,
    lists them as "ControllerMapNode" trees, accepts values from control assignments and sends
    changed values back to the assigned controls ("feedback"). It keeps the list of the
    assignments that point at it.

    Feedback: queueParameterFeedback and queueParameterStateFeedback may be called from any
    thread, the audio thread included; they copy one entry into a fixed queue inside the
    controllable without allocating and without a lock. One shared updater on the message thread
    drains the queues of all controllables, in the order the entries were queued: each entry goes
    to the assignments (last attached first) and then to the ControllerManager (parameterTouched,
    and quickAssignParameterTouched while quick assign is on). See docs/controller-feedback.md.

    A controllable is destroyed on the message thread (or while no message loop runs); pending
    entries of a destroyed controllable are dropped and never delivered.
*/
class VnControllable
{
public:
    /** Capacity of the feedback queue: at most maxPendingFeedback entries wait at once; a change
        queued into a full queue loses only its feedback.
    */
    static constexpr int feedbackQueueSize = 1024;
    static constexpr int maxPendingFeedback = feedbackQueueSize - 1;

    explicit VnControllable (juce::WeakReference<ControllerManager> controllerManager);

    /** Stops queueing, drops pending feedback, clears the weak references to this object and
        tells the ControllerManager (controllableRemoved with the stored id).
    */
    virtual ~VnControllable();

    //==============================================================================
    /** Appends this controllable's parameter groups and parameters to parent as
        "ControllerMapNode" trees (see createControllerMapNode).
    */
    virtual void fillParameterTree (juce::ValueTree& parent) = 0;

    /** The controllable id. Implementations store it with storeControllableId as well, so that
        the destructor can name it.
    */
    virtual juce::String getControllableId() = 0;

    /** The kind of controllable ("ProgramActions", "ProcessorChain", "plugin-UID..." ...). */
    virtual juce::String getControllableType() = 0;

    /** This controllable when id equals getControllableId() exactly, else null. */
    virtual VnControllable* findControllable (const juce::String& id);

    /** Applies a value from a control through the assignment's transform; true when the id
        belongs to this controllable. Message thread.
    */
    virtual bool setParameterValue (int parameterId, float value,
                                    ControllerTransformOptions* transform, VnControl* source) = 0;

    /** The current normalised value (processors: -1 for an id they do not handle). */
    virtual float getParameterValue (int parameterId) = 0;

    /** The value as display text; may be empty.

        The two text operations return const juce::String, as juce::AudioProcessor's older
        virtual operations of the same signature do: a processor derives from both classes, and
        its one override serves both.
    */
    virtual const juce::String getParameterText (int parameterId) = 0;

    /** The display name of the parameter. */
    virtual const juce::String getParameterName (int parameterId) = 0;

    /** Whether this controllable is the selected one (select mode). The base returns false. */
    virtual bool isSelected() const;

    //==============================================================================
    /** Queues a changed normalised value for feedback, also without assignments (the
        ControllerManager still learns of it). Nothing while feedback is off or during destruction;
        a full queue drops the entry. Any thread.
    */
    void queueParameterFeedback (int parameterId, float value, VnControl* source = nullptr) noexcept;   // audio thread: no locks, no allocation

    /** Queues 1.0 for true, 0.0 for false, but only while at least one assignment is attached.
        Any thread.
    */
    void queueParameterStateFeedback (int parameterId, bool state, VnControl* source = nullptr) noexcept;   // audio thread: no locks, no allocation

    /** Drops every pending feedback entry. Not on the audio thread. */
    void resetFeedbackQueue();

    /** The feedback-off switch: while on, nothing is queued (a chain switches it on for a plug-in
        container it takes out, and resets its queue). Off at construction.
    */
    void setFeedbackOff (bool shouldBeOff) noexcept;   // audio thread: no locks, no allocation
    bool isFeedbackOff() const noexcept;   // audio thread: no locks, no allocation

    /** The number of entries waiting for the message thread. Either side. */
    int getNumPendingFeedback() const noexcept;   // audio thread: no locks, no allocation

    //==============================================================================
    /** Asks the ControllerManager (when it exists) to resend the values of this controllable's
        assignments and to refresh the control texts. Message thread.
    */
    void refreshAssignments();

    /** Called by ControlAssignment when it attaches or detaches; null and duplicates are ignored.
        Message thread.
    */
    void addAssignment (ControlAssignment* assignment);
    void removeAssignment (ControlAssignment* assignment);

    /** The number of attached assignments. Any thread. */
    int getNumAssignments() const noexcept;   // audio thread: no locks, no allocation

    juce::WeakReference<ControllerManager> getControllerManager() const;

    /** The id stored by the last storeControllableId (the one the destructor names). */
    juce::String getStoredControllableId() const;

protected:
    /** Stores the id that getControllableId answers. Message thread. */
    void storeControllableId (const juce::String& newId);

private:
    struct FeedbackEntry
    {
        std::atomic<std::uint32_t> sequence { 0 };
        float value = 0.0f;
        int parameterId = 0;
        VnControl* source = nullptr;
        std::uint64_t ticket = 0;
    };

    class FeedbackHub;
    friend class FeedbackHub;

    bool pushFeedback (int parameterId, float value, VnControl* source) noexcept;   // audio thread: no locks, no allocation
    enum class HeadState { empty, inFlight, ready };
    HeadState peekFeedbackTicket (std::uint64_t& ticket) const noexcept;
    bool popFeedback (float& value, int& parameterId, VnControl*& source) noexcept;
    void deliverFeedback (int parameterId, float value, VnControl* source);

    juce::WeakReference<ControllerManager> controllerManager;
    juce::Array<ControlAssignment*> assignments;
    std::atomic<int> numAssignments { 0 };
    juce::String controllableId;

    // Bounded multi-producer queue with a sequence number per entry: a producer claims a
    // position with a compare-and-swap on writePosition and publishes the entry through its
    // sequence; the one reader (the message thread, under the hub's registry lock) owns
    // readPosition.
    std::array<FeedbackEntry, (size_t) feedbackQueueSize> feedbackEntries;
    std::atomic<std::uint32_t> writePosition { 0 };
    std::atomic<std::uint32_t> readPosition { 0 };

    std::atomic<bool> feedbackOff { false };
    std::atomic<bool> destroying { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (VnControllable)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VnControllable)
};

/** A "ControllerMapNode" tree with "ctrl_ControllableId" (the controllable's id),
    "ctrl_ParameterId" (the id; -1 for a group) and "ctrl_ParameterName" (the name), in this order.
*/
juce::ValueTree createControllerMapNode (VnControllable& controllable, int parameterId, const juce::String& name);

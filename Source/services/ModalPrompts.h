#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>

/** The one place through which every modal interaction with the user passes: OK/Cancel and
    Yes/No/Cancel boxes, the name box, file choosers, synchronous pop-up menus, the
    asynchronous message boxes and the asynchronous questions with buttons of their own.

    In the program the calls show JUCE's own dialogs and wait for the user. A test installs a
    Responder that answers them from a script, so that code asking the user can be tested without
    a display and without a person.

    A synchronous prompt waits in a nested message loop (on Linux a file chooser is a child
    process, and messages go on being dispatched meanwhile): while it waits, the program runs on.
    A cue list changes and its editor pages are rebuilt, a backup's sync arrives, a remote command
    removes a processor or closes a window. So every synchronous call first names what its caller
    goes on to use once the answer is there (UsedAfter): the calling component or object, and
    each model object it holds a pointer to. When any of them was deleted while the prompt
    waited, the prompt answers as cancelled, and the caller returns without touching anything.
*/
class ModalPrompts
{
public:
    enum class Kind
    {
        message,        // asynchronous information or warning box: no answer
        okCancel,       // result 1 = OK, 0 = Cancel
        yesNoCancel,    // result 1 = Yes, 2 = No, 0 = Cancel
        nameBox,        // result 1 = OK (text holds the name), 0 = Cancel
        renameBox,      // result 1 = OK, 2 = Next, 0 = Cancel (text holds the name)
        openFile,       // file holds the chosen file; result 0 = cancelled
        saveFile,
        chooseFolder,
        popupMenu,      // result = the chosen item id, 0 = dismissed
        asyncQuestion,  // result = the chosen button's result, 0 = closed without a button
        pluginChooser   // result 1 = a plug-in chosen (text holds its identifier string), 0 = none,
                        // showChooserToUser = the real chooser is shown
    };

    /** A responder's result for a pluginChooser request that lets the real chooser show itself. */
    static constexpr int showChooserToUser = -1;

    struct Request
    {
        Kind kind = Kind::message;
        juce::String title, message;
        juce::String text;                          // the name box's initial text
        juce::String label;                         // the name box's label
        juce::String filePatterns;                  // file choosers
        juce::File initialFile;                     // file choosers
        const juce::PopupMenu* menu = nullptr;      // pop-up menus
        juce::StringArray buttons;                  // asynchronous questions: button texts in order
        juce::Array<int> buttonResults;             // ... and the result each one gives
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
    };

    struct Reply
    {
        int result = 0;
        juce::String text;
        juce::File file;
    };

    /** Answers prompts in place of the user (tests). */
    class Responder
    {
    public:
        virtual ~Responder() = default;
        virtual Reply respond (const Request&) = 0;
    };

    /** One object a caller goes on to use after a synchronous prompt, watched while the prompt
        waits: a component (through its SafePointer), an object that declares itself weakly
        referenceable (JUCE_DECLARE_WEAK_REFERENCEABLE; pass a derived object as that class),
        a juce::WeakReference to one, or a processor or chain held by std::shared_ptr or
        std::weak_ptr. A null pointer, or a reference that is already empty, watches nothing.
        Held on its own, it watches across a call into an operation that may ask (one whose
        comment says so): the caller checks isGone() before it touches itself again. */
    class Watched
    {
    public:
        Watched (const juce::Component* component);

        template <typename Object, std::enable_if_t<! std::is_base_of_v<juce::Component, Object>, int> = 0>
        Watched (Object* object)
            : Watched (juce::WeakReference<std::remove_const_t<Object>> (const_cast<std::remove_const_t<Object>*> (object)))
        {
        }

        template <typename Object>
        Watched (const juce::WeakReference<Object>& object)
            : watched (object != nullptr),
              stillThere ([object] { return object != nullptr; })
        {
        }

        template <typename Object>
        Watched (const std::weak_ptr<Object>& object)
            : watched (! object.expired()),
              stillThere ([object] { return ! object.expired(); })
        {
        }

        template <typename Object>
        Watched (const std::shared_ptr<Object>& object)
            : Watched (std::weak_ptr<Object> (object))
        {
        }

        /** True when the object was there at the call and has been deleted since. */
        bool isGone() const     { return watched && ! stillThere(); }

    private:
        bool watched = false;
        std::function<bool()> stillThere;
    };

    /** What a caller goes on to use once a synchronous prompt returns, written at the call as a
        braced list: { this }, { this, cue }, or {} for a caller that touches nothing of the
        program afterwards (a function of locals and of objects that outlive every prompt). */
    using UsedAfter = std::initializer_list<Watched>;

    /** True when something in the list was deleted since the list was made. */
    static bool anyGone (UsedAfter usedAfter);

    /** Installs a responder; nullptr brings back the real dialogs. The caller keeps ownership. */
    static void setResponder (Responder* responder) noexcept;
    static Responder* getResponder() noexcept;

    //==============================================================================
    /** Shows an information or warning box and returns at once. */
    static void showMessageAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);

    /** The synchronous prompts below answer as cancelled (false, 0, an empty file, the name
        unchanged) when something the caller named in usedAfter was deleted while they waited. */

    /** Modal OK/Cancel confirmation; true for OK. */
    static bool showOkCancel (UsedAfter usedAfter, const juce::String& title, const juce::String& message,
                              const juce::String& okText = "OK", const juce::String& cancelText = "Cancel");

    /** Modal Yes/No/Cancel question: 1 = Yes, 2 = No, 0 = Cancel. */
    static int showYesNoCancel (UsedAfter usedAfter, const juce::String& title, const juce::String& message);

    /** Modal box asking for a name; on OK, name holds the text entered and the result is true. */
    static bool askForName (UsedAfter usedAfter, const juce::String& title, const juce::String& message, juce::String& name);

    /** The name box: a modal box with the title, no message, a text editor "NameBox" preset with
        the name and the label beside it, OK (Return) and Cancel (Escape). On OK, name holds the
        text entered (which may be empty) and the result is true; on Cancel the name is unchanged. */
    static bool runNameBox (UsedAfter usedAfter, const juce::String& title, const juce::String& label, juce::String& name);

    /** Modal rename box with OK (Return), Next (Tab) and Cancel (Escape): 1, 2 or 0. On OK and
        Next, name holds the text entered. */
    static int askForRename (UsedAfter usedAfter, const juce::String& title, const juce::String& label, juce::String& name);

    /** Modal file choosers; an empty file (juce::File()) when the user cancels. */
    static juce::File chooseFileToOpen (UsedAfter usedAfter, const juce::String& title, const juce::File& initial, const juce::String& patterns);
    static juce::File chooseFileToSave (UsedAfter usedAfter, const juce::String& title, const juce::File& initial, const juce::String& patterns);
    static juce::File chooseFolder (UsedAfter usedAfter, const juce::String& title, const juce::File& initial);

    /** The plug-in chooser asks here before it shows itself: showChooserToUser when no
        responder is installed or the responder leaves the choice to the user; otherwise 1 with
        the chosen plug-in's identifier string (juce::PluginDescription::createIdentifierString)
        in identifier, or 0 for none. */
    static int answerPluginChooser (juce::String& identifier);

    /** Shows a pop-up menu synchronously; the chosen item id, 0 when dismissed. */
    static int showPopupMenu (UsedAfter usedAfter, const juce::PopupMenu& menu, const juce::PopupMenu::Options& options = {});

    struct Button
    {
        juce::String text;
        int result = 0;
    };

    /** Shows a question box with the buttons in the order given and returns at once. Later, on
        the message thread, the callback gets the chosen button's result, or 0 when the box was
        closed without a button (Escape). Each button carries the component id of its text
        ("Create only" gives "create-only-button"). */
    static void askAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                          const std::vector<Button>& buttons, std::function<void (int)> callback);

    /** The component id of a question box's button with that text. */
    static juce::String getButtonComponentId (const juce::String& buttonText);

    /** Shows the request's real dialog, whatever responder is installed (for a responder that
        answers some prompts itself and leaves the others to the user). Not for pop-up menus
        and asynchronous questions. */
    static Reply showToUser (const Request&);

private:
    static Reply ask (UsedAfter usedAfter, const Request&);
};

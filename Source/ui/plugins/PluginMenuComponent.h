#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PluginListTree;
class PluginTypeManager;
class RecentPluginsComp;

/** The one plug-in chooser of the program: a search field, "Sort by:" and "Show as:"
    selectors, the plug-in list (text rows or thumbnail grids) and the recently used plug-ins,
    shown in a call-out box. Whoever needs a plug-in asks showMenu with a callback, which gets
    at most one description per showing.

    There is one chooser for the whole run, so search text, sort and view survive from one
    showing to the next. getInstance binds the catalogue and the settings store it is given; the
    children are built for the catalogue (and built again when another catalogue comes). The
    catalogue is held by weak reference: a chooser whose catalogue is gone offers nothing and
    writes nothing. The settings store given with a catalogue outlives it (the program's store
    outlives every model).

    When a ModalPrompts responder is installed (tests), showMenu asks it first
    (ModalPrompts::answerPluginChooser) and shows itself only when the responder leaves the
    choice to the user.

    Settings (in the bound settings store): "PluginMenuViewType" (0 text, 1 thumbnails; default
    1) and "PluginMenuSortType" (0 folder, 1 name, 2 category, 3 vendor; default 3).

    Message thread only.
*/
class PluginMenuComponent final : public juce::Component,
                                  private juce::ComboBox::Listener,
                                  private juce::KeyListener
{
public:
    /** The one shared chooser, bound to that catalogue (null: it offers nothing) and that
        settings store. */
    static PluginMenuComponent& getInstance (PluginTypeManager* catalogue, juce::PropertiesFile& settings);

    ~PluginMenuComponent() override;

    /** The keyboard between the search field and the list: Return in the field picks the
        list's selected row or marked cell, Down takes the keyboard into the list (whose arrow
        keys then walk it, see PluginListTree), and a character typed in the list goes on into
        the field. */
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    /** 600 x 600. */
    virtual juce::Point<int> getPreferredSize() const    { return { 600, 600 }; }

    /** Shows the chooser in a call-out box pointing at the screen area. The callback is called
        at most once, on the message thread, with the chosen plug-in; nothing is called when the
        user dismisses the box. */
    void showMenu (juce::Rectangle<int> screenArea, std::function<void (juce::PluginDescription)> onChosen);

    /** Dismisses the call-out box holding the chooser, without a callback. */
    void closeIfShowing();

    /** At user-interface teardown: closes the box, deletes the children and forgets the
        catalogue and the settings store, so that nothing of the chooser outlives the main
        window. The next getInstance builds them again. */
    void teardown();

    /** What the empty catalogue's "Plugin Manager..." button does (the main content opens the
        plug-in manager); none hides the button. */
    void setPluginManagerAction (std::function<void()> action);

    /** True while the chooser stands in a call-out box. */
    bool isShowing() const;

    /** The children, null before they are built and after teardown (tests). */
    PluginListTree* getListTree() const noexcept          { return listTree.get(); }
    RecentPluginsComp* getRecentPanel() const noexcept    { return recentPanel.get(); }
    juce::TextEditor* getSearchField() const noexcept     { return searchField.get(); }
    juce::ComboBox* getSortSelector() const noexcept      { return sortSelector.get(); }
    juce::ComboBox* getViewSelector() const noexcept      { return viewSelector.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    PluginMenuComponent();

    void bind (PluginTypeManager* catalogue, juce::PropertiesFile& settings);
    void buildContent (PluginTypeManager& catalogue);
    void releaseContent();
    void comboBoxChanged (juce::ComboBox*) override;
    juce::CallOutBox* findBox() const;

    juce::WeakReference<PluginTypeManager> catalogue;
    juce::PropertiesFile* settings = nullptr;   // the bound store; null only while unbound
    std::function<void()> pluginManagerAction;

    std::unique_ptr<PluginListTree> listTree;
    std::unique_ptr<juce::TextEditor> searchField;
    std::unique_ptr<juce::Label> sortLabel;
    std::unique_ptr<RecentPluginsComp> recentPanel;
    std::unique_ptr<juce::ComboBox> sortSelector;
    std::unique_ptr<juce::Label> showLabel;
    std::unique_ptr<juce::ComboBox> viewSelector;

    class ShutdownRelease;
    ShutdownRelease* shutdownRelease = nullptr;   // owned by JUCE's DeletedAtShutdown list

    JUCE_DECLARE_NON_COPYABLE (PluginMenuComponent)
};

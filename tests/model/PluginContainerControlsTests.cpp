// The hosted plug-in node as a controller target and in the user interface: its parameter tree
// (at most 2500 plug-in parameters), values, names and texts by id, the plug-in window switch,
// the info and display texts, and the context menu driven through the prompt seam.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "control/ControllerTransformOptions.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/InternalPlugin.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "ui/plugins/PluginWindowManager.h"

using namespace velunor::test;

namespace
{
    /** One plain parameter of an in-process plug-in. */
    class PlainParameter final : public juce::AudioPluginInstance::HostedParameter
    {
    public:
        PlainParameter (juce::String i, juce::String n) : id (std::move (i)), name (std::move (n)) {}

        float getValue() const override                           { return value; }
        // Stores the value as it comes, without a range check. The clamped case below therefore
        // shows that the value was limited before it got here.
        void setValue (float newValue) override                   { value = newValue; }
        float getDefaultValue() const override                    { return 0.5f; }
        // Respects the length it is asked for, so the limit a caller passes can be seen in the
        // name it gets back.
        juce::String getName (int maximumLength) const override   { return name.substring (0, maximumLength); }
        juce::String getLabel() const override                    { return {}; }
        float getValueForText (const juce::String& text) const override   { return text.getFloatValue(); }
        juce::String getParameterID() const override              { return id; }

    private:
        juce::String id, name;
        float value = 0.5f;
    };

    /** An in-process plug-in with as many parameters as asked, named "Parameter number i with a
        long name" (longer than 32 characters). */
    class ManyParameters final : public InternalPlugin
    {
    public:
        explicit ManyParameters (int count)
        {
            // The loop index is also the parameter's position in the plug-in, so the container's
            // id i refers to the parameter "p" followed by i.
            for (int i = 0; i < count; ++i)
                addHostedParameter (std::make_unique<PlainParameter> ("p" + juce::String (i),
                                                                      "Parameter number " + juce::String (i) + " with a long name"));
        }
    };

    // Wraps an instance without going through a processor manager, so the container has an id but
    // is not registered anywhere. Both the instance and the model may be null; a null instance
    // gives a container without a plug-in.
    std::shared_ptr<PluginContainer> hostDirectly (std::unique_ptr<juce::AudioPluginInstance> instance, DataModule* model, int id = 300100)
    {
        auto container = std::make_shared<PluginContainer> (std::move (instance), model);
        container->setProcessorId (id);
        return container;
    }

    /** The items of a menu as "id text [x] [-]" lines: x ticked, - disabled, "*" in place of the
        id for an item with an action; separators as "|". */
    juce::StringArray describeMenu (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;

        // The iterator stays on the top level of the menu and does not go into submenus.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            // A separator has neither a useful id nor a text, so it is handled before the line is
            // put together.
            if (item.isSeparator)
            {
                lines.add ("|");
                continue;
            }

            // An item with an action is told apart by the action, not by its id.
            auto line = (item.action ? juce::String ("*") : juce::String (item.itemID)) + " " + item.text;
            if (item.isTicked)     line << " [x]";
            if (! item.isEnabled)  line << " [-]";
            lines.add (line);
        }

        return lines;
    }
}

//==============================================================================
TEST (PluginContainerControls, ParametersAreOfferedToControllersUpTo2500)
{
    struct Case { int parameters; int offered; };
    // One count below the limit, one exactly at it and one above it.
    const Case cases[] = { { 3, 3 }, { 2500, 2500 }, { 2600, 2500 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameters);
        auto container = hostDirectly (std::make_unique<ManyParameters> (c.parameters), nullptr);
        juce::ValueTree root ("root");
        container->fillParameterTree (root);

        // The three groups have a fixed order, which the index lookups below and in the next test
        // rely on: processing state, plug-in window, plug-in parameters.
        ASSERT_EQ (root.getNumChildren(), 3);
        EXPECT_EQ (root.getChild (0)["ctrl_ParameterName"].toString(), "Processing State");

        const auto window = root.getChild (1);
        EXPECT_EQ (window["ctrl_ParameterName"].toString(), "Plugin Window");
        EXPECT_EQ ((int) window["ctrl_ParameterId"], -1);
        ASSERT_EQ (window.getNumChildren(), 1);
        EXPECT_EQ ((int) window.getChild (0)["ctrl_ParameterId"], 12320);
        EXPECT_EQ (window.getChild (0)["ctrl_ParameterName"].toString(), "Show/Hide Plugin Editor");

        const auto parameters = root.getChild (2);
        EXPECT_EQ (parameters["ctrl_ParameterName"].toString(), "Plugin Parameters");
        ASSERT_EQ (parameters.getNumChildren(), c.offered);
        // With 2600 parameters the last child offered has id 2499, so the list keeps the first
        // 2500 and drops the rest from the end.
        const auto last = parameters.getChild (c.offered - 1);
        EXPECT_EQ ((int) last["ctrl_ParameterId"], c.offered - 1);
        // The tree cuts names to 30 characters, while getParameterName in the next test allows 32.
        // "Parameter number 2499 with a long name" has 38 and becomes "Parameter number 2499 with
        // a l".
        EXPECT_EQ (last["ctrl_ParameterName"].toString(),
                   ("Parameter number " + juce::String (c.offered - 1) + " with a long name").substring (0, 30));
        EXPECT_EQ (last["ctrl_ControllableId"].toString(), "Processor300100");
    }
}

TEST (PluginContainerControls, PluginParametersAreSetReadAndNamedByIndex)
{
    auto container = hostDirectly (std::make_unique<ManyParameters> (4), nullptr);
    // Refers to the plug-in's own parameters, so that the values can be checked there as well as
    // through the container.
    auto& parameters = container->getPlugin()->getParameters();

    // Plain values, a reversed transform, clamping, and ids outside the list.
    ControllerTransformOptions reversed;
    reversed.setReverse (true);

    struct Case { const char* what; int id; float value; ControllerTransformOptions* transform; float expected; };
    // The reversed transform turns 0.25 into 1 - 0.25 = 0.75. The value 7.0 goes in without a
    // transform and is limited to 1.0.
    const Case cases[] = {
        { "plain",       1, 0.25f, nullptr,   0.25f },
        { "reversed",    2, 0.25f, &reversed, 0.75f },
        { "clamped",     3, 7.0f,  nullptr,   1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (container->setParameterValue (c.id, c.value, c.transform, nullptr));
        EXPECT_FLOAT_EQ (parameters[c.id]->getValue(), c.expected);
        EXPECT_FLOAT_EQ (container->getParameterValue (c.id), c.expected);
    }

    // A copy of the values from before, to show that the two ids outside the list are accepted
    // without changing a parameter.
    const auto before = parameterValues (*container->getPlugin());
    EXPECT_TRUE (container->setParameterValue (4, 1.0f, nullptr, nullptr)) << "every id counts as handled";
    EXPECT_TRUE (container->setParameterValue (12000, 1.0f, nullptr, nullptr));
    EXPECT_EQ (parameterValues (*container->getPlugin()), before);

    // The full name has 35 characters, so the limit of 32 really cuts it, to "Parameter number 1
    // with a long n".
    EXPECT_EQ (container->getParameterName (1), juce::String ("Parameter number 1 with a long name").substring (0, 32));
    EXPECT_EQ (container->getParameterText (1), parameters[1]->getCurrentValueAsText());
    // There are four parameters, so 4 is the first index past the end. It and -1 give empty texts
    // instead of an access outside the list.
    EXPECT_TRUE (container->getParameterName (4).isEmpty());
    EXPECT_TRUE (container->getParameterText (4).isEmpty());
    EXPECT_TRUE (container->getParameterName (-1).isEmpty());

    // The processing state ids stay the processor base's.
    EXPECT_TRUE (container->setParameterValue (12290, 1.0f, nullptr, nullptr));
    EXPECT_TRUE (container->isAudioMuted());
    EXPECT_FLOAT_EQ (container->getParameterValue (12290), 1.0f);
    EXPECT_EQ (container->getControllableType(), "plugin-UID" + juce::String (container->getPluginDescription().uniqueId));

    // Without an instance: no plug-in parameters, no texts, "no plugin".
    auto empty = hostDirectly (nullptr, nullptr);
    juce::ValueTree root ("root");
    empty->fillParameterTree (root);
    // The group for the plug-in parameters is still there without an instance, just empty, so the
    // positions in the tree do not shift.
    EXPECT_EQ (root.getChild (2).getNumChildren(), 0);
    EXPECT_EQ (empty->getControllableType(), "no plugin");
    EXPECT_TRUE (empty->getParameterName (0).isEmpty());
    EXPECT_TRUE (empty->getInfoText().isEmpty());
    EXPECT_TRUE (empty->setParameterValue (0, 1.0f, nullptr, nullptr));
}

TEST (PluginContainerControls, AToggleControlShowsAndHidesThePluginWindow)
{
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    // Declared after the model and therefore destroyed before it, so the model it was given is
    // still there while it goes away.
    UiComponent ui (model.get());

    // A plug-in of the processor manager (a window is made only for one): a placeholder.
    juce::PluginDescription unknown;
    unknown.pluginFormatName = "VST3";
    unknown.name = unknown.descriptiveName = "Not Installed";
    unknown.fileOrIdentifier = "/nowhere/Not Installed.vst3";
    auto container = model->getProcessorManager()->createPlugin (unknown, 300100, nullptr, true);
    ASSERT_NE (container, nullptr);

    ControllerTransformOptions toggle;
    toggle.setToggle (true);

    struct Case { float value; bool open; };
    // With a toggle transform a 1 switches the window and a 0, the release of the button, leaves
    // it as it is. The last two presses have no 0 between them and still switch twice, so each 1
    // counts as a press and not only a change from 0 to 1.
    const Case presses[] = { { 1.0f, true }, { 0.0f, true }, { 1.0f, false }, { 1.0f, true } };

    for (const auto& press : presses)
    {
        EXPECT_TRUE (container->setParameterValue (PluginContainer::pluginWindowId, press.value, &toggle, nullptr));
        EXPECT_EQ (model->isPluginWindowOpen (300100), press.open);
    }

    // Without a transform: above 0 shows, 0 hides.
    container->setParameterValue (PluginContainer::pluginWindowId, 0.0f, nullptr, nullptr);
    // The last press had left the window open, so it is the plain 0 that closed it.
    EXPECT_FALSE (model->isPluginWindowOpen (300100));
}

//==============================================================================
TEST (PluginContainerControls, InfoTextNamesTypeMakerFormatAndLatency)
{
    struct Case
    {
        const char* what;
        juce::String manufacturer, format;
        double sampleRate;
        int latency;
        juce::String expected;
    };

    // The latency is samples divided by sample rate, in milliseconds with one decimal: 480 / 48000
    // gives 10.0 and 100 / 48000 gives 2.083, shown as 2.1. A maker name of more than ten
    // characters is cut to ten and gets a full stop. Without a sample rate the latency part is
    // left out, and the space after the format stays at the end of the text.
    const Case cases[] = {
        { "ten characters whole",    "Abcdefghij",  "VST3",      48000.0, 480, "Reverb by Abcdefghij (VST3)  Latency: 10.0ms" },
        { "eleven cut to ten",       "Abcdefghijk", "VST",       48000.0, 0,   "Reverb by Abcdefghij. (VST)  Latency: 0.0ms" },
        { "AudioUnit shown as AU",   "Maker",       "AudioUnit", 44100.0, 441, "Reverb by Maker (AU)  Latency: 10.0ms" },
        { "no sample rate yet",      "Maker",       "VST3",      0.0,     480, "Reverb by Maker (VST3) " },
        { "one decimal",             "Maker",       "VST3",      48000.0, 100, "Reverb by Maker (VST3)  Latency: 2.1ms" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::PluginDescription description;
        description.descriptiveName = "Reverb";
        description.manufacturerName = c.manufacturer;
        description.pluginFormatName = c.format;

        auto instance = std::make_unique<DummyPlugin> (description);
        instance->setLatencySamples (c.latency);

        // For the case without a sample rate the instance keeps its initial rate of 0. Its latency
        // of 480 samples is set all the same, so the missing text is due to the rate.
        if (c.sampleRate > 0.0)
            instance->setRateAndBufferSizeDetails (c.sampleRate, 512);

        auto container = hostDirectly (std::move (instance), nullptr);
        EXPECT_EQ (container->getInfoText(), c.expected);
    }
}

TEST (PluginContainerControls, DisplayNameIsTheNameOrTypeAndInsideAChainPrefixedWithTheChain)
{
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    juce::PluginDescription description;
    description.descriptiveName = "Reverb";
    auto container = hostDirectly (std::make_unique<DummyPlugin> (description), model.get());

    // No name has been given yet, so the descriptive name of the type is shown. The name set next
    // takes its place, and inside the chain the chain's name goes in front of it.
    EXPECT_EQ (container->getDisplayName(), "Reverb");
    container->setName ("Hall", false);
    EXPECT_EQ (container->getDisplayName(), "Hall");

    auto chain = std::make_shared<ProcessorChain> (model.get());
    chain->setName ("Vocals", false);
    chain->insertPlugin (container, 0);
    EXPECT_EQ (container->getDisplayName(), "Vocals - Hall");
    chain->removePlugin (container);
}

//==============================================================================
TEST (PluginContainerControls, ContextMenuOffersItsItemsAndRunsTheChosenOne)
{
    ManagerFixture f;
    UiComponent ui (f.model.get());
    auto& prompts = ScriptedPrompts::current();
    auto& windows = ui.getPluginWindowManager();
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    auto plugin = f.create (eq);
    const auto id = plugin->getProcessorId();
    plugin->setName ("Lead EQ", false);

    juce::StringArray shown;
    // Each menu shown overwrites the list, and it is recorded before the chosen item has had its
    // effect. That is why the checks for a changed tick or a newly enabled item first open the
    // menu once more with choose (0).
    prompts.onMenu = [&shown] (const juce::PopupMenu& menu) { shown = describeMenu (menu); };

    // The menu's answer first, then the answers of what the chosen item asks.
    const auto choose = [&] (int item, std::function<void()> thenExpect = {})
    {
        prompts.expectMenuItem (item);

        if (thenExpect)
            thenExpect();

        plugin->showContextMenu (nullptr);
    };

    choose (0);   // dismissed: nothing happens
    const juce::StringArray expectedItems {
        "1 Rename plugin", "5 Replace plugin", "6 Duplicate Plugin", "2 Remove plugin from project", "|",
        "7 Show buttons in plugin window [x]", "9 Center plugin window on screen", "14 Update thumbnail image", "15 I/O Configuration", "|",
        "10 Export settings to file", "11 Import settings from file", "12 Copy settings", "13 Paste settings [-]",
        "* Plugin is not High-DPI aware" };
    // Joined into one string, so a failure prints both menus as a whole.
    EXPECT_EQ (shown.joinIntoString ("; "), expectedItems.joinIntoString ("; "));

    choose (PluginContainer::showButtonsItem);
    // The minimal view is the opposite of the tick: switching the buttons off turns it on and
    // removes the [x].
    EXPECT_TRUE (plugin->getUseMinimalView());
    choose (0);
    EXPECT_TRUE (shown.contains ("7 Show buttons in plugin window"));

    choose (PluginContainer::centreWindowItem);
    EXPECT_TRUE (windows.isWindowOpen (id));
    choose (PluginContainer::updateThumbnailItem);
    // Counts the requests since the start of the test, so choosing the item made exactly one and
    // the steps before made none.
    EXPECT_EQ (windows.getNumThumbnailRequests(), 1);

    choose (PluginContainer::copyItem);
    EXPECT_TRUE (f.manager().hasCopiedSettings());
    choose (0);
    EXPECT_TRUE (shown.contains ("13 Paste settings")) << "enabled once settings were copied";

    // Moves the parameter away from the copied state, so that the paste has something to undo. The
    // check only asks that 0.9 is gone and does not compare with the copied value.
    plugin->getPlugin()->getParameters()[0]->setValue (0.9f);
    choose (PluginContainer::pasteItem);
    EXPECT_NE (plugin->getPlugin()->getParameters()[0]->getValue(), 0.9f);

    choose (PluginContainer::renameItem, [&] { prompts.expect (ModalPrompts::Kind::renameBox, { 1, "Solo EQ", {} }); });
    EXPECT_EQ (plugin->getName(), "Solo EQ");

    // The same file serves both directions: the export creates it and the import then opens it.
    const auto file = TestEnvironment::getScratchFolder().getChildFile ("menu.xml");
    choose (PluginContainer::exportItem, [&] { prompts.expectFile (ModalPrompts::Kind::saveFile, file); });
    EXPECT_TRUE (file.existsAsFile());
    choose (PluginContainer::importItem, [&] { prompts.expectFile (ModalPrompts::Kind::openFile, file); });
    // The title of the latest request shows that the import asked for its file, and that it was
    // not another prompt that took the answer.
    EXPECT_EQ (prompts.getRequests().back().title, "Import plugin settings");

    choose (PluginContainer::duplicateItem);
    EXPECT_EQ (f.manager().getNumPlugins(), 2);

    // The HiDPI mark is an item with an action: the menu runs it, the catalogue keeps the mark.
    prompts.onMenu = [] (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "Plugin is not High-DPI aware")
                it.getItem().action();
    };
    choose (0);
    // Asked by description and through the hosted plug-in, so both have to give the new state.
    EXPECT_FALSE (f.catalogue().isHiDpiAware (eq));
    EXPECT_FALSE (plugin->isHiDpiAware());
    // Puts the recording callback back. With the other one still set, opening the menu again would
    // run the action a second time.
    prompts.onMenu = [&shown] (const juce::PopupMenu& menu) { shown = describeMenu (menu); };
    choose (0);
    EXPECT_TRUE (shown.contains ("* Plugin is not High-DPI aware [x]")) << shown.joinIntoString ("; ");

    // Replace through the chooser (the only type), then remove with confirmation.
    choose (PluginContainer::replaceItem, [&] { prompts.expectPlugin (eq.createIdentifierString()); });
    // The replacement takes over the id and the name but is another object. The local pointer
    // keeps the old container alive, so the new one cannot have the same address and the
    // comparison of the pointers means something.
    auto replacement = f.manager().getPluginById (id);
    ASSERT_NE (replacement, nullptr);
    EXPECT_NE (replacement, plugin);
    EXPECT_EQ (replacement->getName(), "Solo EQ");

    // Does not use choose, because that opens the menu of the container that has just been
    // replaced. The second answer is for the confirmation that removing asks for.
    prompts.expectMenuItem (PluginContainer::removeItem);
    prompts.expectOk();
    replacement->showContextMenu (nullptr);
    EXPECT_EQ (f.manager().getPluginById (id), nullptr);
    EXPECT_EQ (prompts.numUnanswered(), 0);
}

TEST (PluginContainerControls, InsideAChainTheMenuOffersRemovalFromTheChain)
{
    ManagerFixture f;
    const auto eq = f.scan (TestPlugins::dpfThreeBandEq());
    auto chain = std::make_shared<ProcessorChain> (f.model.get());
    f.manager().getChainManager()->addChain (chain);
    auto plugin = f.manager().createPlugin (eq, 0, chain.get(), false);
    ASSERT_NE (plugin, nullptr);
    chain->insertPlugin (plugin, -1);

    juce::StringArray shown;
    ScriptedPrompts::current().onMenu = [&shown] (const juce::PopupMenu& menu) { shown = describeMenu (menu); };
    // Opening the menu once serves both parts of the test: the callback records the items, and the
    // queued answer then makes the copy.
    ScriptedPrompts::current().expectMenuItem (PluginContainer::duplicateItem);
    plugin->showContextMenu (nullptr);

    EXPECT_TRUE (shown.contains ("2 Remove plugin from chain"));
    EXPECT_TRUE (shown.contains ("15 I/O Configuration [-]")) << "a chain sets its plug-ins' buses";
    ASSERT_EQ (chain->getNumPlugins(), 2) << "the copy goes to the end of the same chain";
    // The original stays at index 0 and the copy follows at index 1, with the chain as its parent.
    // It has no node of its own in the router, since a plug-in inside a chain is reached through
    // the chain.
    EXPECT_EQ (chain->getPlugin (1)->getParentChain(), chain.get());
    EXPECT_FALSE (f.router().hasNode (chain->getPlugin (1)->getProcessorId()));
}

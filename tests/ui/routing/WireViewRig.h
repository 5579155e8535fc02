#pragma once

#include <gtest/gtest.h>

#include "services/SettingsKeys.h"
#include "engine/AudioCore.h"
#include "engine/Router.h"
#include "engine/RoutingTestHelpers.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/MessagePump.h"
#include "rig/ShownComponent.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/GraphView.h"
#include "ui/routing/ProcessorView.h"
#include "ui/routing/WireView.h"

#include <optional>

namespace velunor::test
{
    /** The wire view on a real model: a catalogue that scans the plug-ins a test asks for, the
        window manager with its selection, and the view (1200 x 760), shown on the display when a
        test asks for it. Test processors join the router under ids from 300. */
    struct WireViewRig : ManagerFixture
    {
        WireViewRig()
        {
            if (auto* settings = model->getSettings())
                settings->setValue (SettingsKeys::openPluginWindowWhenAdding.toString(), false);

            // The view's buttons run their commands through the test's command manager when it set
            // one (ScopedCommandManager), else through the rig's own.
            auto* commandManager = model->getContext().commandManager;
            view.emplace (*model, windows, commandManager != nullptr ? *commandManager : ownCommands, TestAppContext::settings());
            view->setSize (1200, 760);
        }

        ~WireViewRig()
        {
            shown.reset();
            view.reset();
        }

        GraphView& graph() const   { return view->getGraphView(); }

        /** Shows the view at the screen's top left. */
        void show()
        {
            shown.emplace (*view, juce::Point<int> (0, 0), "Wire view");
        }

        /** A test processor in the router under the id, with its node in the graph. */
        std::shared_ptr<RoutingTestProcessor> addNode (int id, const juce::String& name, int inputs, int outputs,
                                                       bool midiIn = false, bool midiOut = false)
        {
            auto processor = addProcessor (router(), id, name, inputs, outputs, midiIn, midiOut);
            graph().updateNodes();
            EXPECT_NE (graph().getNodeForId (id), nullptr) << name;
            return processor;
        }

        ProcessorView* processorView (int id) const   { return dynamic_cast<ProcessorView*> (graph().getNodeForId (id)); }

        /** The screen position of a pin's centre. */
        juce::Point<int> pinOnScreen (int nodeId, int channel, bool isInput) const
        {
            auto* node = graph().getNodeForId (nodeId);
            auto* pin = node != nullptr ? node->getPin (channel, isInput) : nullptr;
            EXPECT_NE (pin, nullptr) << nodeId << (isInput ? " in " : " out ") << channel;
            return pin != nullptr ? pin->getScreenBounds().getCentre() : juce::Point<int>();
        }

        /** A graph point on the screen. */
        juce::Point<int> graphOnScreen (juce::Point<int> p) const   { return graph().localPointToGlobal (p); }

        /** The router's connections as (source, channel, destination, channel), sorted. */
        std::vector<Route> routes() const   { return routesOf (router()); }

        /** The wires as (source, channel, destination, channel), sorted. */
        std::vector<Route> wireRoutes() const
        {
            std::vector<Route> result;

            for (int i = 0; i < graph().getNumConnectors(); ++i)
            {
                auto* w = graph().getConnector (i);
                result.emplace_back (w->getSourceNode(), w->getSourceChannel(), w->getDestinationNode(), w->getDestinationChannel());
            }

            return sorted (result);
        }

        /** A left press (with modifiers) at a local position of the component. */
        static juce::MouseEvent pressOn (juce::Component& c, juce::Point<float> at,
                                         juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
        {
            return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                     &c, &c, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), clicks, false };
        }

        PluginWindowManager windows { model.get(), *model->getContext().settings };
        juce::ApplicationCommandManager ownCommands;
        mutable std::optional<WireView> view;
        std::optional<ShownComponent> shown;
    };
}

// JUCE's X11 window system is declared with this switch only. This file therefore compiles on its
// own, without the precompiled JUCE headers and outside the batches (X11's macros would reach
// the files beside it): see velunor_add_core in cmake/VelunorCore.cmake.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/ImmediateRepaint.h"

namespace
{
   #if JUCE_LINUX || JUCE_BSD
    enum class WaitFor { pendingPaints, everything };

    /** Waits until the server has handled every request sent so far (a window image among
        them), then takes the window's "copied" notices from the queue. With
        WaitFor::pendingPaints it waits only when JUCE holds back the window's next paint. */
    void waitForServer (::Window window, WaitFor what)
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

        if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
            return;

        if (what == WaitFor::pendingPaints && windowSystem->getNumPaintsPendingForWindow (window) <= 0)
            return;

        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            juce::X11Symbols::getInstance()->xSync (windowSystem->getDisplay(), False);
        }

        windowSystem->processPendingPaintsForWindow (window);
    }
   #endif
}

void ImmediateRepaint::paintWindowOf (juce::Component& component)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* peer = component.getPeer();

    if (peer == nullptr)
        return;

   #if JUCE_LINUX || JUCE_BSD
    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    waitForServer (window, WaitFor::pendingPaints);
    peer->performAnyPendingRepaintsNow();
    waitForServer (window, WaitFor::everything);
   #else
    peer->performAnyPendingRepaintsNow();
   #endif
}

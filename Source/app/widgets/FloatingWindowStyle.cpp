/*
 * Puts a component on the desktop as a child of the host's native window, then adds the style that
 * JUCE's flags do not cover. putOnDesktop() brings the other two functions together, and its order
 * matters: the native window that applyToolWindowStyle() changes exists only after addToDesktop().
 */
#include "app/widgets/FloatingWindowStyle.h"

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace FloatingWindowStyle
{
    int getStyleFlags() noexcept
    {
       #if JUCE_WINDOWS
        return juce::ComponentPeer::windowAppearsOnTaskbar
             | juce::ComponentPeer::windowIsTemporary
             | juce::ComponentPeer::windowIsSemiTransparent;
       #else
        return juce::ComponentPeer::windowIsSemiTransparent;
       #endif
    }

    void applyToolWindowStyle (juce::ComponentPeer& peer)
    {
       #if JUCE_WINDOWS
        // The bit is added to the extended style read back from the window, so that the bits
        // already set there are kept.
        if (auto handle = (HWND) peer.getNativeHandle())
            SetWindowLongPtr (handle, GWL_EXSTYLE, GetWindowLongPtr (handle, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
       #else
        juce::ignoreUnused (peer);
       #endif
    }

    void putOnDesktop (juce::Component& window, juce::Component* host)
    {
        void* parentWindow = nullptr;

        // A host that is not on the desktop has no peer; the parent then stays null, as it does
        // without a host.
        if (host != nullptr)
            if (auto* peer = host->getTopLevelComponent()->getPeer())
                parentWindow = peer->getNativeHandle();

        window.addToDesktop (getStyleFlags(), parentWindow);

        if (auto* peer = window.getPeer())
            applyToolWindowStyle (*peer);
    }
}

// JUCE's X11 window system is declared with this switch only. This file therefore compiles on its
// own, without the precompiled JUCE headers and outside the batches (X11's macros would reach
// the files beside it): see velunor_add_core in cmake/VelunorCore.cmake.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/widgets/WindowStacking.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xatom.h>
#endif

namespace
{
   #if JUCE_LINUX || JUCE_BSD
    ::Display* getDisplay()
    {
        // Does not create the window system: a question about stacking must not open an X
        // connection. Callers treat null as nothing to ask or tell.
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }

    /** The X window of the component's own desktop window (not a parent's), 0 when it has none. */
    ::Window windowOf (const juce::Component* component)
    {
        // For a component inside a window getPeer would return the enclosing window's peer, so the
        // desktop check comes first.
        if (component == nullptr || ! component->isOnDesktop())
            return 0;

        if (auto* peer = component->getPeer())
            return (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());

        return 0;
    }

    /** The child of the root window that holds the window: the window manager's frame around
        it, or the window itself without a window manager. */
    ::Window findRootChild (::Display* display, ::Window window)
    {
        // Climbs from parent to parent until the parent is the root. With window W inside frame F,
        // the first query gives F and the second the root, so F is returned. A failed query, or 32
        // levels without reaching the root, gives 0.
        auto* x = juce::X11Symbols::getInstance();

        for (int depth = 0; window != 0 && depth < 32; ++depth)
        {
            ::Window root = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int numChildren = 0;

            if (x->xQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
                return 0;

            if (children != nullptr)
                x->xFree (children);

            if (parent == root || parent == 0)
                return window;

            window = parent;
        }

        return 0;
    }

    // Position and size as the window's parent sees them, so two areas compare only between
    // siblings; isCovered passes children of the root alone. The border lies outside width and
    // height: 200 wide with a border of 1 covers 202.
    juce::Rectangle<int> areaOf (::Display* display, ::Window window, bool& viewable)
    {
        XWindowAttributes attributes;

        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0)
        {
            viewable = false;
            return {};
        }

        // An InputOnly window can be mapped but draws nothing, so it cannot cover another.
        viewable = attributes.map_state == IsViewable && attributes.c_class == InputOutput;
        const auto border = attributes.border_width;
        return { attributes.x, attributes.y, attributes.width + 2 * border, attributes.height + 2 * border };
    }
   #endif
}

//==============================================================================
namespace
{
    // Message thread only.
    bool followingOwner = false;
    // The living Ownership objects, entered by the constructor and taken out by the destructor, so
    // the raw pointers stay valid.
    juce::Array<WindowStacking::Ownership*> ownerships;

    // Index in JUCE's desktop order, where a higher index stands further to the front; -1 for a
    // component not on the desktop, which thus compares as behind those that are.
    int desktopPlaceOf (const juce::Component* component)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i) == component)
                return i;

        return -1;
    }
}

bool WindowStacking::isFollowingOwner() noexcept
{
    return followingOwner;
}

WindowStacking::Ownership::Ownership (juce::Component& ownedWindow, juce::Component* newOwner)
    : window (ownedWindow)
{
    ownerships.add (this);
    window.addComponentListener (this);
    setOwner (newOwner);
}

WindowStacking::Ownership::~Ownership()
{
    ownerships.removeFirstMatchingValue (this);
    window.removeComponentListener (this);

    if (auto* o = owner.getComponent())
        o->removeComponentListener (this);
}

void WindowStacking::Ownership::setOwner (juce::Component* newOwner)
{
    if (newOwner != nullptr)
        newOwner = newOwner->getTopLevelComponent();

    // A window cannot be its own owner; this comes up when the given component lies inside the
    // owned window.
    if (newOwner == &window)
        newOwner = nullptr;

    if (auto* old = owner.getComponent(); old != newOwner)
    {
        if (old != nullptr)
            old->removeComponentListener (this);

        if (newOwner != nullptr)
            newOwner->addComponentListener (this);

        owner = newOwner;
    }

    apply();
}

void WindowStacking::Ownership::componentParentHierarchyChanged (juce::Component&)
{
    // The window or its owner has a new native window (or none).
    apply();
}

void WindowStacking::Ownership::componentBroughtToFront (juce::Component& component)
{
    auto* ownerWindow = owner.getComponent();

    // News of the window itself needs no action. The flag stops a second pass when a follower
    // raised below is an owner too, or raises the owner again.
    if (&component != ownerWindow || followingOwner)
        return;

    // The first of the owner's windows to hear of it brings all those now behind it along, in
    // the order they stand in (the others then find themselves in front already).
    const auto ownerPlace = desktopPlaceOf (ownerWindow);

    // With the order A, B, main after a click on main, the first Ownership told raises A and then
    // B, giving main, A, B; the second finds its window at a higher place than the owner and
    // returns.
    if (desktopPlaceOf (&window) > ownerPlace)
        return;

    // Gathered before raising, since a raise reorders the list indexed here. Safe pointers,
    // because one window's broughtToFront may delete another.
    juce::Array<juce::Component::SafePointer<juce::Component>> behind;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < ownerPlace; ++i)
    {
        auto* candidate = desktop.getComponent (i);

        for (auto* other : ownerships)
            if (&other->window == candidate && other->owner.getComponent() == ownerWindow && candidate->isVisible())
                behind.add (candidate);
    }

    const juce::ScopedValueSetter<bool> following (followingOwner, true);

    for (auto& follower : behind)
        if (auto* peer = follower != nullptr ? follower->getPeer() : nullptr)
            peer->handleBroughtToFront();
}

void WindowStacking::Ownership::componentBeingDeleted (juce::Component& component)
{
    if (&component == owner.getComponent())
    {
        component.removeComponentListener (this);
        // The safe pointer still yields the dying component during this call, so it is cleared by
        // hand; apply then sees no owner and removes the property.
        owner = nullptr;
        apply();
    }
}

void WindowStacking::Ownership::apply()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* display = getDisplay();
    const auto handle = windowOf (&window);

    // Without a native window there is nothing to mark; componentParentHierarchyChanged calls
    // again once there is one.
    if (display == nullptr || handle == 0)
        return;

    const auto ownerHandle = windowOf (owner.getComponent());
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    if (ownerHandle != 0 && ownerHandle != handle)
    {
        // Format 32 properties are handed to Xlib as longs.
        long value = (long) ownerHandle;
        x->xChangeProperty (display, handle, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*> (&value), 1);
    }
    else
    {
        x->xDeleteProperty (display, handle, XA_WM_TRANSIENT_FOR);
    }

    // Xlib buffers requests: without the flush the window manager might learn of the change only
    // with some later request.
    x->xFlush (display);
   #endif
}

//==============================================================================
bool WindowStacking::isOwnedOnDesktop (const juce::Component& window, const juce::Component& owner)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* display = getDisplay();
    const auto handle = windowOf (&window);
    const auto ownerHandle = windowOf (owner.getTopLevelComponent());

    if (display == nullptr || handle == 0 || ownerHandle == 0)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    Atom type = 0;
    int format = 0;
    unsigned long numItems = 0, bytesLeft = 0;
    unsigned char* data = nullptr;
    bool owned = false;

    // The length of 1 counts 32-bit units, which is one window id. A property of another type also
    // returns Success, with its actual type filled in, hence the checks inside.
    if (x->xGetWindowProperty (display, handle, XA_WM_TRANSIENT_FOR, 0, 1, False, XA_WINDOW,
                               &type, &format, &numItems, &bytesLeft, &data) == Success
        && data != nullptr)
    {
        owned = type == XA_WINDOW && format == 32 && numItems == 1
                && (::Window) *reinterpret_cast<const unsigned long*> (data) == ownerHandle;
    }

    if (data != nullptr)
        x->xFree (data);

    return owned;
   #else
    juce::ignoreUnused (window, owner);
    return false;
   #endif
}

bool WindowStacking::isCovered (const juce::Component& component)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* display = getDisplay();
    const auto handle = windowOf (component.getTopLevelComponent());

    if (display == nullptr || handle == 0)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // A window manager that reparents puts the window into its frame, and then only the frame is a
    // sibling of the other programs' windows.
    const auto frame = findRootChild (display, handle);

    if (frame == 0)
        return false;

    bool viewable = false;
    const auto area = areaOf (display, frame, viewable);

    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    if (x->xQueryTree (display, x->xRootWindow (display, x->xDefaultScreen (display)), &root, &parent, &children, &numChildren) == 0)
        return false;

    // The root's children come bottom first: every viewable one after the frame stands above it.
    bool covered = false, above = false;

    // Stops at the first window that overlaps. For a frame at 0, 0 of 800 by 600, a viewable panel
    // at y 1000 is passed over, while a viewable tooltip at 100, 100 makes the answer true;
    // windows listed before the frame are not examined.
    for (unsigned int i = 0; i < numChildren && ! covered; ++i)
    {
        if (children[i] == frame)
        {
            above = true;
            continue;
        }

        if (! above)
            continue;

        bool otherViewable = false;
        const auto otherArea = areaOf (display, children[i], otherViewable);
        covered = otherViewable && otherArea.intersects (area);
    }

    if (children != nullptr)
        x->xFree (children);

    return covered;
   #else
    juce::ignoreUnused (component);
    return false;
   #endif
}

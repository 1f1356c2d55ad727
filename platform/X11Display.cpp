/*
 * Puts questions to the X server over the connection Qt already holds, waits for the reply and
 * turns it into plain or Qt values. Without that connection, or when a reply needed for the answer
 * fails, the caller gets false or nothing. Requests pass through one counter shared by the whole
 * file. The frame watch finds the frame by the same climb as the geometry query, then relies on
 * events that Qt's native event filter hands it.
 */
#include "platform/X11Display.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace orvx11 {

namespace {

// Relaxed order is enough: the count stands alone and no other data is published through it.
std::atomic<uint64_t> Requests{0};

// Counts a request on its way to the server.
template <typename Cookie> Cookie Sent(Cookie cookie)
{
    Requests.fetch_add(1, std::memory_order_relaxed);
    return cookie;
}

xcb_connection_t* Connection()
{
    if (!OnX11())
        return nullptr;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// xcb hands out replies allocated with malloc and owned by the caller, so they need free, not
// delete.
struct TFree
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree>;

xcb_window_t RootOf(xcb_connection_t* c)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem > 0 ? it.data->root : XCB_NONE;
}

} // namespace

bool OnX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool CompositorRunning()
{
    xcb_connection_t* c = Connection();
    if (!c)
        return false;
    // The first screen's selection: the program shows on that one.
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    // The 1 means "only if it exists": a name nobody has interned comes back as XCB_NONE and is
    // not created.
    TReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, Sent(xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData())), nullptr));
    if (!atom || atom->atom == XCB_NONE)
        return false;
    TReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, Sent(xcb_get_selection_owner(c, atom->atom)), nullptr));
    return owner && owner->owner != XCB_NONE;
}

namespace {

// The window manager reparents the window into its frame: the frame is the
// ancestor just below the root (the window itself while it is not framed).
std::optional<xcb_window_t> FrameOf(xcb_connection_t* c, QWindow* window)
{
    const xcb_window_t root = RootOf(c);
    xcb_window_t frame = xcb_window_t(window->winId());
    // Each step is a round trip, so the climb is bounded. With root > A > B > window, it moves
    // from the window to B, then to A, and stops there because A's parent is the root.
    for (int depth = 0; depth < 16; ++depth) {
        TReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, Sent(xcb_query_tree(c, frame)), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == root || tree->parent == XCB_NONE)
            break;
        frame = tree->parent;
    }
    return frame;
}

} // namespace

std::optional<QRect> FrameGeometry(QWindow* window)
{
    xcb_connection_t* c = Connection();
    // winId() would create a native window where none exists yet; testing handle() first avoids
    // that side effect.
    if (!c || !window || !window->handle())
        return std::nullopt;
    const xcb_window_t root = RootOf(c);
    const std::optional<xcb_window_t> found = FrameOf(c, window);
    if (!found)
        return std::nullopt;
    const xcb_window_t frame = *found;
    TReply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, Sent(xcb_get_geometry(c, frame)), nullptr));
    TReply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, Sent(xcb_translate_coordinates(c, frame, root, 0, 0)), nullptr));
    if (!size || !at)
        return std::nullopt;
    return QRect(at->dst_x, at->dst_y, size->width + 2 * size->border_width, size->height + 2 * size->border_width);
}

std::optional<TPointer> QueryPointer()
{
    xcb_connection_t* c = Connection();
    if (!c)
        return std::nullopt;
    TReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, Sent(xcb_query_pointer(c, RootOf(c))), nullptr));
    if (!pointer)
        return std::nullopt;
    return TPointer{QPoint(pointer->root_x, pointer->root_y), (pointer->mask & XCB_BUTTON_MASK_1) != 0};
}

uint64_t RequestCount()
{
    return Requests.load(std::memory_order_relaxed);
}

std::optional<uint32_t> ConnectionSequence()
{
    xcb_connection_t* c = Connection();
    if (!c)
        return std::nullopt;
    // A request's number is how many went before it on the connection, this one included.
    const xcb_get_input_focus_cookie_t cookie = Sent(xcb_get_input_focus(c));
    // The reply's content is unused; collecting it keeps it from piling up in xcb. Results of 100
    // and then 104 mean three requests in between, the fourth being this one.
    TReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, cookie, nullptr));
    return cookie.sequence;
}

TFrameMoveWatch::TFrameMoveWatch(std::function<void()> moved) : FMoved(std::move(moved)) {}

TFrameMoveWatch::~TFrameMoveWatch()
{
    if (FInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// May be called repeatedly: an unchanged frame returns early, a new one replaces the old, and the
// filter is installed once.
void TFrameMoveWatch::Watch(QWindow* window)
{
    xcb_connection_t* c = Connection();
    if (!c || !window || !window->handle())
        return;
    const std::optional<xcb_window_t> frame = FrameOf(c, window);
    // Not framed yet: a later look finds the frame.
    if (!frame || *frame == xcb_window_t(window->winId()) || *frame == FFrame)
        return;
    // This program's own choice of the frame's notices; the window manager's stays as it is.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    Sent(xcb_change_window_attributes(c, *frame, XCB_CW_EVENT_MASK, &mask));
    // No reply is awaited here, so without the flush the request could linger in xcb's output
    // buffer.
    xcb_flush(c);
    FFrame = *frame;
    if (!FInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        FInstalled = true;
    }
}

bool TFrameMoveWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (FFrame == 0 || eventType != QByteArrayLiteral("xcb_generic_event_t") || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client: 150 becomes 22, XCB_CONFIGURE_NOTIFY,
    // either way.
    if ((event->response_type & ~0x80) != XCB_CONFIGURE_NOTIFY)
        return false;
    const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
    if (configure->window == FFrame && configure->event == FFrame && FMoved)
        FMoved();
    // False lets Qt go on handling the event.
    return false;
}

} // namespace orvx11

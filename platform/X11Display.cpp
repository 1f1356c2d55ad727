#include "platform/X11Display.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace orvx11 {

namespace {

xcb_connection_t* Connection()
{
    if (!OnX11())
        return nullptr;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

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
    TReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr));
    if (!atom || atom->atom == XCB_NONE)
        return false;
    TReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE;
}

std::optional<QRect> FrameGeometry(QWindow* window)
{
    xcb_connection_t* c = Connection();
    if (!c || !window || !window->handle())
        return std::nullopt;
    const xcb_window_t root = RootOf(c);
    // The window manager reparents the window into its frame: the frame is
    // the ancestor just below the root.
    xcb_window_t frame = xcb_window_t(window->winId());
    for (int depth = 0; depth < 16; ++depth) {
        TReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == root || tree->parent == XCB_NONE)
            break;
        frame = tree->parent;
    }
    TReply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr));
    TReply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, frame, root, 0, 0), nullptr));
    if (!size || !at)
        return std::nullopt;
    return QRect(at->dst_x, at->dst_y, size->width + 2 * size->border_width, size->height + 2 * size->border_width);
}

std::optional<TPointer> QueryPointer()
{
    xcb_connection_t* c = Connection();
    if (!c)
        return std::nullopt;
    TReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, RootOf(c)), nullptr));
    if (!pointer)
        return std::nullopt;
    return TPointer{QPoint(pointer->root_x, pointer->root_y), (pointer->mask & XCB_BUTTON_MASK_1) != 0};
}

} // namespace orvx11

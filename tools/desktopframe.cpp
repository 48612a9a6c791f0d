/*
 * Asks the X server, over the XCB connection Qt already holds, where a Qt window and its
 * window-manager frame sit on the screen. DesktopFrame climbs the native window tree from the
 * widget's window to the ancestor directly under the root and measures that ancestor.
 * DesktopClient measures the widget's own native window. Both measure through ServerRect, which
 * fetches the geometry and then translates the window's origin into root coordinates. Both fall
 * back on Qt's own geometry when there is no X11 connection or the server gives no reply.
 */
#include "desktopframe.h"

#include <QGuiApplication>
#include <QWidget>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// Returns nullptr when the application is not running on Qt's X11 platform.
xcb_connection_t* X11Connection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// XCB replies are allocated by the library for the caller to release, so they are freed with
// std::free.
template <class Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// Where an X window is on the screen, its border included; nullopt when the
// server does not say.
std::optional<QRect> ServerRect(xcb_connection_t* connection, xcb_window_t id) {
  XcbReply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
  if (!geometry) return std::nullopt;
  XcbReply<xcb_translate_coordinates_reply_t> origin(
      xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0),
                                      nullptr),
      &std::free);
  if (!origin) return std::nullopt;
  // The border lies outside width and height. For example, a 100x50 window with border 2 and
  // origin (10,10) gives QRect(8,8,104,54).
  const int border = geometry->border_width;
  return QRect(origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
               geometry->height + 2 * border);
}

}  // namespace

QRect DesktopFrame(const QWidget& window) {
  xcb_connection_t* connection = X11Connection();
  // Without X11, Qt's frame geometry is used only if it encloses the client geometry.
  if (!connection)
    return window.frameGeometry().contains(window.geometry()) ? window.frameGeometry() : window.geometry();
  // The frame is the ancestor that is a child of the root window.
  xcb_window_t top = static_cast<xcb_window_t>(window.winId());
  for (;;) {
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr),
                                          &std::free);
    // The climb stops on a failed query, at a window whose parent is the root, or at a window with
    // no parent.
    if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) break;
    top = tree->parent;
  }
  return ServerRect(connection, top).value_or(window.geometry());
}

QRect DesktopClient(const QWidget& window) {
  xcb_connection_t* connection = X11Connection();
  if (!connection) return window.geometry();
  return ServerRect(connection, static_cast<xcb_window_t>(window.winId())).value_or(window.geometry());
}

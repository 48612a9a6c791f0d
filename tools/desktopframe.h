// Where the desktop has put a shown top-level window: its frame (the window
// manager's border and title bar) and its client area, in screen
// coordinates. On X11 both are asked of the X server, since Qt's own idea
// of the frame may lag behind the window manager or miss a frame that came
// after Qt asked; elsewhere Qt's idea serves.
#pragma once

#include <QRect>

class QWidget;

QRect DesktopFrame(const QWidget& window);
QRect DesktopClient(const QWidget& window);

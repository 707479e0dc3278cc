// Windows whose client area is a widget of the host toolkit (the embedded browser's view, a
// native view container). Widgets travel as untyped pointers (QWidget*) so that this header stays
// free of Qt; only code that already uses Qt passes them in.
#pragma once

#include "base/WinTypes.h"

namespace win {

// Shows 'widget' as the client area of 'hwnd'. The window keeps its part in placement,
// visibility, focus and z-order; the widget paints and handles its own input. The caller keeps
// ownership: the widget is detached (left without parent, hidden) when the window is destroyed
// or another widget (or nullptr) is embedded. Fails when the window has no host widget (no
// QApplication, or a window of a thread other than Qt's).
bool EmbedHostWidget(HWND hwnd, void* widget);
void* EmbeddedHostWidget(HWND hwnd);

// The widget that shows a window, for parenting toolkit windows to it; nullptr without a host.
void* HostWidgetOf(HWND hwnd);

} // namespace win

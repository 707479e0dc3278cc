// The Qt host's side of drags crossing the program's edge (win/HostDragDrop.h).
#pragma once

#include "base/WinTypes.h"

class QEvent;
class QWidget;

namespace win::core::host {

// Drag events of the host widget of top-level window 'top'; true when handled.
bool HandleDragEvent(HWND top, QWidget* widget, QEvent* e);

} // namespace win::core::host

// Drags that cross the program's edge. Other programs' drags over our windows reach a drop
// sink (the drag-and-drop layer installs one and offers them to its registered targets); a
// drag of ours whose pointer leaves our windows is handed to the desktop's drag. Both speak
// the desktop's terms: local files by host path, plain text, HTML and our private formats by
// name. Effects are DROPEFFECT bits (1 copy, 2 move, 4 link).
#pragma once

#include "base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace win {

struct HostDragData {
    std::vector<std::string> files; // host paths, UTF-8
    bool hasText = false;
    std::u16string text;
    bool hasHtml = false;
    std::string html; // a UTF-8 fragment
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> custom; // private formats by name
    // What shows under the pointer while the desktop carries the drag (premultiplied 0xAARRGGBB
    // rows), with the pointer's place in it; empty for the desktop's own look.
    std::vector<uint32_t> image;
    int imageWidth = 0, imageHeight = 0;
    POINT hotSpot{0, 0};
    bool Empty() const { return files.empty() && !hasText && !hasHtml && custom.empty(); }
};

// Receives other programs' drags over our top-level windows. Points are screen coordinates,
// key states MK_* flags; each call answers the effect taken there (0 refuses).
class HostDropSink {
public:
    virtual ~HostDropSink() = default;
    virtual DWORD DragEnter(const HostDragData& data, POINT screen, DWORD keys, DWORD allowed) = 0;
    virtual DWORD DragOver(POINT screen, DWORD keys, DWORD allowed) = 0;
    virtual void DragLeave() = 0;
    virtual DWORD Drop(const HostDragData& data, POINT screen, DWORD keys, DWORD allowed) = 0;
};
void SetHostDropSink(HostDropSink* sink);
HostDropSink* CurrentHostDropSink();

// Runs the desktop's drag of 'data' from the top-level window of 'source' until it is dropped
// or cancelled; *effect is what the other side took (0 when cancelled or refused). False when
// there is no desktop to hand the drag to (no host, or the offscreen platform) and no runner.
bool RunHostDrag(HWND source, const HostDragData& data, DWORD allowed, DWORD* effect);
// Whether RunHostDrag has a desktop (or a runner) to hand a drag to, without making the data.
bool CanRunHostDrag();

// Replaces the desktop's drag loop (tests: nothing on the offscreen platform can play the other
// program). Receives the data as the desktop would see it (a QMimeData*) and answers the effect.
using HostDragRunner = std::function<DWORD(const HostDragData& data, const void* mimeData, DWORD allowed)>;
void SetHostDragRunner(HostDragRunner runner);

} // namespace win

#pragma once
// Shows the memory screen in the program's native window. Writes to the
// primary surface only mark the screen changed; the window's next poll
// presents it: in a window, the part of the screen under the client area;
// in full screen, the whole screen, scaled to the window by its backend.

namespace platform {
class NativeWindow;
}

namespace platform::gfx {

/// The window that shows the screen (null: none). The window is not owned;
/// it must leave (setScreenViewer(nullptr, ...)) before it is destroyed.
void setScreenViewer(NativeWindow* window, bool fullScreen);
NativeWindow* screenViewer();
/// Presents the screen to the viewer when it changed since the last
/// present; true when it presented.
bool presentScreenChanges();

}  // namespace platform::gfx

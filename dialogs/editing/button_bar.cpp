#include "dialogs/editing/dialogs.h"
#include "model/program.h"
#include "platform/dialog.h"

// The track button bar: a button per track and one for all tracks, each opening its area
// dialog at once, owned by the main window.

namespace {

constexpr int FirstTrackButton = 1237;  // track t has the button 1236 + t
constexpr int AllTracksButton = 1263;

// Buttons of tracks above TrackCount exist but do nothing.
intptr_t OnCommand(Window* bar, int id) {
    Window* owner = GetParent(bar);
    if (id == AllTracksButton) {
        DialogBox("DLG_NOCKENEDITALLE", owner, NOCKENEDITALLEDLGPROC);
    } else if (id >= FirstTrackButton && id < FirstTrackButton + Program.TrackCount &&
               id < FirstTrackButton + static_cast<int>(MaxTracks)) {
        Program.SelectedTrack = static_cast<uint8_t>(id - FirstTrackButton + 1);
        DialogBox("DLG_NOCKENEDIT", owner, NOCKENEDITDLGPROC);
    } else {
        return 0;
    }
    RedrawDiagramAndStatus();
    return 0;
}

}  // namespace

intptr_t BUTTONWINDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_COMMAND:
            return OnCommand(window, static_cast<int>(wParam & 0xFFFF));
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

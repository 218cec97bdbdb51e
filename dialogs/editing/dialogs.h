#pragma once

#include <cstdint>

#include "platform/window.h"

// The dialog procedures of the editing dialogs and the track button bar. Each dialog changes
// the program in place; whoever opened it redraws the windows that show the result.

// The windows some dialogs redraw themselves: the track diagram and the status panel. The shell
// names them once they exist; until then nothing is redrawn.
void SetEditorWindows(Window* diagram, Window* status);
// Invalidates both without erasing and updates them at once.
void RedrawDiagramAndStatus();
// Invalidates the track diagram without erasing.
void InvalidateDiagram();

// "BAHNWAHL_DLG": one track or all; opens "DLG_NOCKENEDIT" or "DLG_NOCKENEDITALLE".
intptr_t BAHNWAHLDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
// "DLG_NOCKENEDIT": the active areas and the description of the SelectedTrack.
intptr_t NOCKENEDITDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
// "DLG_NOCKENEDITALLE": runs of whole track words across all tracks.
intptr_t NOCKENEDITALLEDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

// "COPYBAHNEN_DLG", "NBVERSCHIEBEN_DLG", "DLG_SPURINVERTIEREN", "DLG_BEREICHWIEDERHOLEN".
intptr_t COPYBAHNENDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t NBVERSCHIEBENDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t SPURINVERTIERENDLGPROC(Window* dialog, unsigned message, uintptr_t wParam,
                                intptr_t lParam);
intptr_t BEREICHWIEDERHOLENDLGPROC(Window* dialog, unsigned message, uintptr_t wParam,
                                   intptr_t lParam);

// "DLG_CODEBERECHNEN": a position code onto adjacent tracks.
intptr_t CODEBERECHNENDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

// "DLG_RASTER", "DLG_CODESCHEIBE_KMT", "DLG_BEREICH", "CODEANSTIEG_DLG".
intptr_t RASTERDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t CODESCHEIBEDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t BEREICHDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t CODEANSTIEGDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

// The code disc dialog of the test-tower variant, owned by owner; New calls it.
void ChooseCodeDisc(Window* owner);

// The track button bar ("KMGBUTTON"): its buttons open the area dialogs directly.
intptr_t BUTTONWINDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam);

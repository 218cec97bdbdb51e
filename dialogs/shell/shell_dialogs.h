#pragma once

#include "platform/window.h"

// The shell's own dialogs, and the stand-in for editing and device dialogs still to come.

// "ABOUT": version and build date; OK or Cancel end it with 1.
intptr_t ABOUTDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
// The build date as the About box shows it, "Sep 23 1998".
const char* BuildDate();

// "KMRMONITOR_DLG": whether the position monitor comes up at the next start.
intptr_t KMRMONITORDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

// Opens a dialog's template and changes nothing: OK ends it with 1, Cancel with 0. Stands for
// the procedure of a dialog that has not landed yet, so that its command can be used safely.
intptr_t PendingDialogProc(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

#pragma once

#include <string_view>

#include "platform/window.h"
#include "resources/dialog_template.h"

// Modal dialogs built from the templates, and the calls a dialog procedure makes on its
// controls. A dialog procedure returns nonzero for a message it handled; for WM_INITDIALOG,
// nonzero lets the dialog put the focus on its first tab stop.

using DialogProc = WindowProc;

// Runs the dialog until EndDialog and returns its result; −1 when there is no such template.
intptr_t DialogBox(std::string_view templateName, Window* owner, DialogProc proc);
intptr_t DialogBoxFromTemplate(const DialogTemplate& dialogTemplate, Window* owner,
                               DialogProc proc);
int EndDialog(Window* dialog, intptr_t result);

// Dialog units: the base units of a font are its average letter width (rounded) and its
// height; x pixels = du × baseX / 4, y pixels = du × baseY / 8, each rounded.
struct BaseUnits {
    int x, y;
};
int DialogUnitsToPixelsX(int units, BaseUnits base);
int DialogUnitsToPixelsY(int units, BaseUnits base);
// Converts a rectangle of the dialog from dialog units to pixels.
int MapDialogRect(Window* dialog, Rect* rect);

// Controls. GetDlgItemText copies at most size − 1 characters and returns their number.
int GetDlgItemText(Window* dialog, int id, char* buffer, int size);
int SetDlgItemText(Window* dialog, int id, std::string_view text);
// A whole number, blanks around it allowed; translated is 0 (and the result 0) otherwise.
int GetDlgItemInt(Window* dialog, int id, int* translated, int isSigned);
int SetDlgItemInt(Window* dialog, int id, int value, int isSigned);
// A push button's key ("Ctrl+1"), which presses it wherever the focus is in the dialog, and
// the tip shown while the mouse rests on it. 0 when the control is no push button.
int SetDlgItemKey(Window* dialog, int id, std::string_view key, std::string_view tip);
int CheckDlgButton(Window* dialog, int id, unsigned check);
unsigned IsDlgButtonChecked(Window* dialog, int id);
int CheckRadioButton(Window* dialog, int firstId, int lastId, int checkId);
intptr_t SendDlgItemMessage(Window* dialog, int id, unsigned message, uintptr_t wParam,
                            intptr_t lParam);

// Scroll bars created as windows or from a template.
int SetScrollRange(Window* scrollBar, int bar, int minimum, int maximum, int redraw);
int SetScrollPos(Window* scrollBar, int bar, int position, int redraw);
int GetScrollPos(Window* scrollBar, int bar);

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_context.h"
#include "platform/window.h"

// Message boxes, beeps, tips at controls, cursors, the file and colour dialogs and help.

// MessageBox buttons, icons and default buttons.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_YESNOCANCEL = 0x0003;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_ICONSTOP = 0x0010;
inline constexpr unsigned MB_ICONHAND = MB_ICONSTOP;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr unsigned MB_ICONINFORMATION = 0x0040;
inline constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;
inline constexpr unsigned MB_DEFBUTTON1 = 0x0000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x0100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x0200;

// Returns IDOK, IDCANCEL, IDYES or IDNO.
int MessageBox(Window* owner, std::string_view text, std::string_view caption, unsigned flags);

// MessageBeep(0) and MessageBeep(0xFFFF) are the default beep, MB_ICONASTERISK the asterisk.
void MessageBeep(unsigned type);

// A tip beside a dialog's control that says why its entry was refused, so that a refusal shows
// also where no beep is heard. It goes when the user edits that field or clicks, after a while, and
// with its dialog. Neither the focus nor anything else changes.
void ShowDlgItemTip(Window* dialog, int id, std::string_view text);

// Cursors: the standard ones and the application's by resource number.
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_CROSS = 32515;
// Shared: the same number gives the same cursor for the whole run. nullptr for an unknown number.
Cursor LoadCursor(int id);
// Shows the cursor and returns the one shown before; nullptr gives the windows' own cursors
// back.
Cursor SetCursor(Cursor cursor);
// 0 for the cursor shown; a shared cursor stays valid after it.
int DestroyCursor(Cursor cursor);

// The file dialog. The filter is "description|pattern|" pairs; the default extension has no
// dot. Returns 1 with the chosen path in file, 0 when cancelled.
inline constexpr unsigned OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr unsigned OFN_HIDEREADONLY = 0x00000004;
inline constexpr unsigned OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr unsigned OFN_FILEMUSTEXIST = 0x00001000;
struct OpenFileName {
    Window* owner = nullptr;
    std::string_view filter;
    std::string_view defaultExtension;
    std::string_view title;
    unsigned flags = 0;
    std::string file;  // in: the initial name; out: the chosen path (the system's bytes)
};
int GetOpenFileName(OpenFileName* request);

// The colour dialog. Returns 1 with the chosen colour in result, 0 when cancelled.
struct ChooseColour {
    Window* owner = nullptr;
    ColorRef initial = RGB(0, 0, 0);
    ColorRef customColours[16] = {};
    ColorRef result = RGB(0, 0, 0);
};
int ChooseColor(ChooseColour* request);

// Help: contents, keyword search, a topic by context number, or closing the help window.
inline constexpr unsigned HELP_CONTEXT = 0x0001;
inline constexpr unsigned HELP_QUIT = 0x0002;
inline constexpr unsigned HELP_INDEX = 0x0003;
inline constexpr unsigned HELP_PARTIALKEY = 0x0105;
// The HTML of a help page: context 0 is the contents. Empty when there is no such page.
using HelpPageSource = std::string (*)(unsigned long context);
void SetHelpPageSource(HelpPageSource source);
// The keyword index of the help's search: each word with the title and address of its page
// ("help:N", with "#section" where it has one, for the page of context N).
struct HelpKeyword {
    std::string keyword, title, page;
};
// Asked for the keywords when the search first needs them: making them costs more than a start-up
// that never opens the search should pay. Sorted here, case aside.
using HelpKeywordSource = std::vector<HelpKeyword> (*)();
void SetHelpKeywordSource(HelpKeywordSource source);
int WinHelp(Window* owner, std::string_view helpFile, unsigned command, unsigned long data);

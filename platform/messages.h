/*
 * Names the numbers that windows, dialogs and controls exchange, and packs or splits two 16-bit
 * halves of one parameter. The message number decides how its parameters are read, so equal values
 * in different groups do not clash: 1 is IDOK, MK_LBUTTON and BST_CHECKED alike. Some groups hold
 * single values to compare, such as messages and scroll codes; others hold bits to combine with |
 * and test with &, such as window styles and mouse key state.
 */
#pragma once

#include <cstdint>

// Message, notification and flag numbers, with the values the window procedures expect.

// Window messages.
inline constexpr unsigned WM_CREATE = 0x0001;
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_SETFOCUS = 0x0007;
inline constexpr unsigned WM_KILLFOCUS = 0x0008;
inline constexpr unsigned WM_SETTEXT = 0x000C;
inline constexpr unsigned WM_GETTEXT = 0x000D;
inline constexpr unsigned WM_GETTEXTLENGTH = 0x000E;
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_QUIT = 0x0012;
inline constexpr unsigned WM_SHOWWINDOW = 0x0018;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_KEYUP = 0x0101;
inline constexpr unsigned WM_CHAR = 0x0102;
inline constexpr unsigned WM_SYSKEYDOWN = 0x0104;
inline constexpr unsigned WM_INITDIALOG = 0x0110;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_HSCROLL = 0x0114;
inline constexpr unsigned WM_VSCROLL = 0x0115;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_RBUTTONUP = 0x0205;
// Private messages start here, clear of the system numbers above; MSG_SHOW_POSITION, 2243, is
// WM_USER + 1219. A new one must also avoid the DM_ messages, which take the first two.
inline constexpr unsigned WM_USER = 0x0400;

// The editor's private message from the track diagram to the status panel.
inline constexpr unsigned MSG_SHOW_POSITION = 2243;

// System commands (WM_SYSCOMMAND word parameter).
inline constexpr uintptr_t SC_CLOSE = 0xF060;

// WM_SIZE word parameter.
inline constexpr uintptr_t SIZE_RESTORED = 0;

// Mouse key state (word parameter of mouse messages).
inline constexpr uintptr_t MK_LBUTTON = 0x0001;
// These are bits: a drag with the left button and Shift held gives 0x0005, so test one with &
// rather than ==.
inline constexpr uintptr_t MK_RBUTTON = 0x0002;
inline constexpr uintptr_t MK_SHIFT = 0x0004;
inline constexpr uintptr_t MK_CONTROL = 0x0008;

// Virtual keys.
inline constexpr uintptr_t VK_BACK = 0x08;
inline constexpr uintptr_t VK_TAB = 0x09;
inline constexpr uintptr_t VK_RETURN = 0x0D;
inline constexpr uintptr_t VK_ESCAPE = 0x1B;
inline constexpr uintptr_t VK_SPACE = 0x20;
inline constexpr uintptr_t VK_LEFT = 0x25;
inline constexpr uintptr_t VK_UP = 0x26;
inline constexpr uintptr_t VK_RIGHT = 0x27;
inline constexpr uintptr_t VK_DOWN = 0x28;
inline constexpr uintptr_t VK_F1 = 0x70;

// Command ids every dialog knows.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Button notifications, messages and styles.
inline constexpr unsigned BN_CLICKED = 0;
inline constexpr unsigned BM_GETCHECK = 0x00F0;
inline constexpr unsigned BM_SETCHECK = 0x00F1;
inline constexpr unsigned BM_SETSTYLE = 0x00F4;
inline constexpr uintptr_t BS_PUSHBUTTON = 0x0000;
// Sent as the word parameter of BM_SETSTYLE, these are whole values; BS_PUSHBUTTON is 0 and cannot
// be tested as a bit.
inline constexpr uintptr_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr unsigned BST_UNCHECKED = 0;
inline constexpr unsigned BST_CHECKED = 1;

// Edit notifications and messages.
inline constexpr unsigned EN_SETFOCUS = 0x0100;
inline constexpr unsigned EN_KILLFOCUS = 0x0200;
inline constexpr unsigned EN_CHANGE = 0x0300;
inline constexpr unsigned EM_GETSEL = 0x00B0;
inline constexpr unsigned EM_SETSEL = 0x00B1;
inline constexpr unsigned EM_LIMITTEXT = 0x00C5;

// List box notifications and messages.
inline constexpr unsigned LBN_SELCHANGE = 1;
inline constexpr unsigned LBN_DBLCLK = 2;
inline constexpr unsigned LBN_SETFOCUS = 4;
inline constexpr unsigned LBN_KILLFOCUS = 5;
inline constexpr unsigned LB_ADDSTRING = 0x0180;
inline constexpr unsigned LB_INSERTSTRING = 0x0181;
inline constexpr unsigned LB_DELETESTRING = 0x0182;
inline constexpr unsigned LB_RESETCONTENT = 0x0184;
inline constexpr unsigned LB_SETCURSEL = 0x0186;
inline constexpr unsigned LB_GETCURSEL = 0x0188;
inline constexpr unsigned LB_GETTEXT = 0x0189;
inline constexpr unsigned LB_GETTEXTLEN = 0x018A;
inline constexpr unsigned LB_GETCOUNT = 0x018B;
// A result, not a message. It is signed and negative so that it differs from every valid index, 0
// included; keep the result in a signed type before comparing.
inline constexpr intptr_t LB_ERR = -1;

// Dialog messages.
inline constexpr unsigned DM_GETDEFID = WM_USER + 0;
inline constexpr unsigned DM_SETDEFID = WM_USER + 1;

// Scroll codes (word parameter of WM_HSCROLL and WM_VSCROLL) and scroll bar selectors.
inline constexpr uintptr_t SB_LINEUP = 0;
// The horizontal names share the values of the vertical ones, so one handler can serve both bars,
// but a switch cannot list both names as separate cases.
inline constexpr uintptr_t SB_LINELEFT = 0;
inline constexpr uintptr_t SB_LINEDOWN = 1;
inline constexpr uintptr_t SB_LINERIGHT = 1;
inline constexpr uintptr_t SB_PAGEUP = 2;
inline constexpr uintptr_t SB_PAGELEFT = 2;
inline constexpr uintptr_t SB_PAGEDOWN = 3;
inline constexpr uintptr_t SB_PAGERIGHT = 3;
inline constexpr uintptr_t SB_THUMBPOSITION = 4;
inline constexpr uintptr_t SB_THUMBTRACK = 5;
inline constexpr uintptr_t SB_TOP = 6;
inline constexpr uintptr_t SB_BOTTOM = 7;
inline constexpr uintptr_t SB_ENDSCROLL = 8;
// Selects a scroll bar control rather than telling of a movement; that it equals SB_PAGEUP means
// nothing.
inline constexpr int SB_CTL = 2;

// Window styles.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
// Contains the WS_BORDER bit, so style & WS_CAPTION is nonzero for a window with only a border.
// Compare the masked value with WS_CAPTION to find a title bar.
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
// Comes to 0x00CF0000. WS_OVERLAPPED adds no bit, so it cannot be tested for.
inline constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr uint32_t SBS_HORZ = 0x0000;
// The SBS_ values use the low 16 bits, which the WS_ styles leave free, so both fit in one style
// word. SBS_HORZ is 0: a bar is horizontal when SBS_VERT is absent.
inline constexpr uint32_t SBS_VERT = 0x0001;
inline constexpr uint32_t SBS_BOTTOMALIGN = 0x0004;

// Class styles.
inline constexpr uint32_t CS_VREDRAW = 0x0001;
inline constexpr uint32_t CS_HREDRAW = 0x0002;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;

// Packing of two 16-bit values into a long parameter.
constexpr uint16_t LowWord(intptr_t value) {
    // The half comes back unsigned: a packed −5 reads as 65531, so a signed coordinate needs a
    // cast to int16_t.
    return static_cast<uint16_t>(value & 0xFFFF);
}
constexpr uint16_t HighWord(intptr_t value) {
    // The cast to unsigned makes the shift bring in zeros for a negative value, and the mask drops
    // what lies above bit 31.
    return static_cast<uint16_t>((static_cast<uintptr_t>(value) >> 16) & 0xFFFF);
}
constexpr intptr_t MakeLong(uint16_t low, uint16_t high) {
    // The high half is widened first, because a uint16_t would be promoted to int and 0x8000
    // shifted by 16 does not fit there. MakeLong(4, 3) gives 0x00030004, from which LowWord takes
    // 4 and HighWord 3. With a 64-bit intptr_t the result is not negative: two halves of 0xFFFF
    // give 4294967295, not −1.
    return static_cast<intptr_t>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}

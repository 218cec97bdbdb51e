// Templates of the editing dialogs: active areas, track operations, code calculation, grid, code
// disc, viewing range and code rise.

#include "resources/dialog_styles.h"

namespace {

using enum ControlKind;
using namespace DialogStyles;

// The first radio button opens a group and the StyleGroup on edit 101 ends it, so that choosing
// 1007 or 1008 clears the other. The caption of 1007 is also the label of the edit: it ends at 32
// + 64 = 96 and the edit starts at 97. Scroll bar 102 touches the edit's right side, 97 + 12 =
// 109, and has no tab stop, so Tab passes it by.
constexpr ControlTemplate BahnwahlControls[] = {
    {1007, AutoRadioButton, "Track (output):", 32, 13, 64, 9, FirstRadioStyle},
    {1008, AutoRadioButton, "All", 32, 28, 48, 9, RadioStyle},
    {101, Edit, "", 97, 11, 12, 12, EditStyle | StyleGroup},
    {102, VerticalScrollBar, "", 109, 11, 9, 12},
    {1, DefaultPushButton, "OK", 6, 52, 42, 14, ButtonStyle},
    {2, PushButton, "Cancel", 59, 53, 42, 14, ButtonStyle},
    {NoControlId, BlackFrame, "", 6, 5, 129, 40},
    {1037, PushButton, "Help", 111, 53, 24, 14, ButtonStyle},
};

// Tab follows the order of the rows: Start, End, New, Delete, the check box, Description, OK,
// Cancel, Help, then the two P buttons. Track field 102 is disabled, so it takes no input and Tab
// skips it. OK has the id 1020 here, not 1 as in BahnwahlControls, and the dialog's code has to
// know it by that number. The range text 1035 is a static text with an id, so that it can be
// looked up while the dialog is open.
constexpr ControlTemplate NockenEditControls[] = {
    {NoControlId, LeftText, "Active Areas :", 5, 14, 65, 8},
    {1005, ListBox, "", 6, 24, 66, 66, AreaListStyle},
    {NoControlId, GroupBox, "", 75, 20, 122, 70},
    {NoControlId, RightText, "Start :", 82, 32, 19, 8},
    {1003, Edit, "", 101, 30, 27, 13, EditStyle},
    {NoControlId, RightText, "End :", 139, 32, 22, 8},
    {1004, Edit, "", 164, 30, 27, 13, EditStyle},
    {2506, PushButton, "&New", 86, 48, 44, 14, ButtonStyle},
    {106, PushButton, "&Delete", 148, 48, 44, 14, ButtonStyle},
    {NoControlId, GreyFrame, "", 81, 65, 109, 1},
    {1033, AutoCheckBox, "Input in grid-positions", 82, 67, 109, 10, CheckBoxStyle},
    {1035, LeftText, "[ 1...4096 ]", 91, 77, 51, 8},
    {NoControlId, BlackFrame, "", 3, 7, 197, 91},
    {NoControlId, BlackFrame, "", 3, 103, 117, 43},
    {NoControlId, LeftText, "Track (output) :", 12, 111, 57, 8},
    {102, Edit, "", 87, 109, 12, 13, EditStyle | StyleReadOnly | StyleDisabled},
    {NoControlId, LeftText, "Description :", 12, 128, 50, 8},
    {2501, Edit, "", 63, 127, 36, 12, EditStyle},
    {1020, PushButton, "OK", 134, 101, 40, 14, ButtonStyle},
    {2, PushButton, "Cancel", 134, 118, 40, 14, ButtonStyle},
    {1037, PushButton, "Help", 149, 135, 24, 14, ButtonStyle},
    // Teach-in: the controller's position into Start or End; last, so that Tab goes its old way.
    {1041, PushButton, "P", 129, 30, 9, 13, ButtonStyle},
    {1042, PushButton, "P", 192, 30, 9, 13, ButtonStyle},
};

// Ids that also occur in NockenEditControls stand for the same control in both tables, so a change
// of one id concerns both. Only 1006 is new: its StyleUpperCase turns a typed ff into FF but does
// not keep out letters that are no hex digits. The first P button fills the gap between the Start
// edit, which ends at 122 + 27 = 149, and the End label, which starts at 160.
constexpr ControlTemplate NockenEditAlleControls[] = {
    {NoControlId, BlackFrame, "", 3, 7, 229, 110},
    {NoControlId, LeftText, "Active areas :", 5, 14, 65, 8},
    {1005, ListBox, "", 6, 24, 88, 91, AreaListStyle},
    {NoControlId, GroupBox, "", 96, 20, 125, 93},
    {NoControlId, RightText, "Start :", 97, 30, 23, 8},
    {1003, Edit, "", 122, 28, 27, 13, EditStyle},
    {NoControlId, RightText, "End :", 160, 30, 22, 8},
    {1004, Edit, "", 185, 28, 27, 13, EditStyle},
    {NoControlId, RightText, "Value (hex):", 122, 51, 57, 8},
    {1006, Edit, "", 185, 48, 27, 13, EditStyle | StyleUpperCase},
    {2506, PushButton, "&New", 107, 71, 44, 14, ButtonStyle},
    {106, PushButton, "&Delete", 170, 72, 44, 14, ButtonStyle},
    {NoControlId, GreyRectangle, "", 104, 91, 109, 1},
    {1033, AutoCheckBox, "Input in grid-positions", 105, 92, 109, 10, CheckBoxStyle},
    {1035, LeftText, "[ 1...4096 ]", 114, 102, 51, 8},
    {1020, PushButton, "OK", 96, 123, 44, 14, ButtonStyle},
    {2, PushButton, "Cancel", 152, 123, 44, 14, ButtonStyle},
    {1037, PushButton, "Help", 208, 123, 24, 14, ButtonStyle},
    // Teach-in: the controller's position into Start or End; last, so that Tab goes its old way.
    {1041, PushButton, "P", 150, 28, 9, 13, ButtonStyle},
    {1042, PushButton, "P", 213, 28, 9, 13, ButtonStyle},
};

// Each scroll bar starts where its edit ends, at 92 + 13 = 105, and has the id one below the
// edit's: 103 for 104 and 107 for 108. In BahnwahlControls and SpurInvertierenControls the bar's
// id is one above the edit's, so no single rule pairs them in every dialog.
constexpr ControlTemplate CopyBahnenControls[] = {
    {NoControlId, RightText, "Copy from Track:", 14, 13, 66, 8},
    {104, Edit, "", 92, 11, 13, 12, EditStyle},
    {103, VerticalScrollBar, "", 105, 11, 9, 12},
    {NoControlId, RightText, "Copy to Track:", 14, 31, 66, 8},
    {108, Edit, "", 92, 29, 13, 12, EditStyle},
    {107, VerticalScrollBar, "", 105, 29, 9, 12},
    {NoControlId, BlackFrame, "", 5, 4, 133, 44},
    {1, DefaultPushButton, "OK", 19, 57, 38, 14, ButtonStyle},
    {2, PushButton, "Cancel", 66, 57, 38, 14, ButtonStyle},
    {1037, PushButton, "Help", 113, 57, 24, 14, ButtonStyle},
};

// Both edits end at 107, where their scroll bars start: 92 + 15 for the track and 84 + 23 for the
// positions. No style bit limits an edit to digits or to a range, so the limits in text 1035 are
// only shown; the template does not enforce them.
constexpr ControlTemplate NbVerschiebenControls[] = {
    {NoControlId, RightText, "Track (output) :", 13, 14, 65, 10},
    {104, Edit, "", 92, 14, 15, 12, EditStyle},
    {103, VerticalScrollBar, "", 107, 14, 9, 12},
    {NoControlId, RightText, "Positions :", 12, 31, 66, 10},
    {106, Edit, "", 84, 31, 23, 12, EditStyle},
    {105, VerticalScrollBar, "", 107, 31, 9, 12},
    {NoControlId, BlackFrame, "", 10, 5, 130, 43},
    {1033, AutoCheckBox, "Input in grid-positions", 15, 56, 106, 10, CheckBoxStyle},
    {1035, LeftText, "[ 1...4096 ]", 25, 68, 51, 8},
    {NoControlId, GroupBox, "", 10, 50, 130, 33},
    {1, DefaultPushButton, "OK", 20, 90, 38, 14, ButtonStyle},
    {2, PushButton, "Cancel", 68, 90, 38, 14, ButtonStyle},
    {1037, PushButton, "Help", 116, 90, 24, 14, ButtonStyle},
};

// Edit 101 and scroll bar 102 have the same ids as in BahnwahlControls, but no radio button comes
// before them, so the edit is the first tab stop. The bar starts one unit after the edit's end, at
// 103 against 90 + 12 = 102.
constexpr ControlTemplate SpurInvertierenControls[] = {
    {NoControlId, LeftText, "Track (output):", 25, 15, 64, 9},
    {101, Edit, "", 90, 15, 12, 12, EditStyle},
    {102, VerticalScrollBar, "", 103, 15, 10, 12},
    {NoControlId, BlackFrame, "", 6, 5, 129, 30},
    {1, DefaultPushButton, "OK", 5, 40, 42, 14, ButtonStyle},
    {2, PushButton, "Cancel", 58, 41, 42, 14, ButtonStyle},
    {1037, PushButton, "Help", 110, 41, 24, 14, ButtonStyle},
};

// The rows go down the left box and then the right one, so Tab visits the range to repeat (1021 to
// 1023) before the position and number of the repetitions (1025 and 1026); 1024 is not used.
// "Repeat from" and "Position:" are two texts that together label edit 1025, which stands beside
// the second.
constexpr ControlTemplate BereichWiederholenControls[] = {
    {NoControlId, GroupBox, "", 1, 3, 97, 69},
    {NoControlId, LeftText, "Range:", 8, 13, 30, 12},
    {NoControlId, LeftText, "Track:", 8, 28, 30, 7},
    {1021, Edit, "", 58, 24, 13, 12, EditStyle},
    {NoControlId, LeftText, "From Position:", 8, 44, 48, 10},
    {1022, Edit, "", 58, 40, 22, 12, EditStyle},
    {NoControlId, LeftText, "To Position:", 8, 58, 47, 7},
    {1023, Edit, "", 58, 54, 22, 12, EditStyle},
    {NoControlId, GroupBox, "", 102, 3, 95, 69},
    {NoControlId, LeftText, "Repeat from ", 110, 12, 64, 8},
    {NoControlId, LeftText, "Position:", 110, 27, 30, 8},
    {1025, Edit, "", 171, 23, 22, 12, EditStyle},
    {NoControlId, LeftText, "Repetitions:", 110, 42, 55, 8},
    {1026, Edit, "", 171, 38, 22, 12, EditStyle},
    {NoControlId, GroupBox, "", 1, 72, 196, 25},
    {1033, AutoCheckBox, "Input in Grid-Positions", 9, 79, 106, 10, CheckBoxStyle},
    {1035, LeftText, "[ 1...4096 ]", 116, 81, 51, 8},
    {1, DefaultPushButton, "OK", 78, 100, 40, 14, ButtonStyle},
    {2, PushButton, "Cancel", 125, 100, 40, 14, ButtonStyle},
    {1037, PushButton, "Help", 172, 100, 24, 14, ButtonStyle},
};

// The parity buttons, the grid check box with its range text and the two track fields are
// hidden; their places only keep them inside the dialog, clear of the visible controls.
constexpr ControlTemplate CodeBerechnenControls[] = {
    {NoControlId, GroupBox, "", 5, 0, 195, 58},
    {1028, AutoRadioButton, "Gray-code", 11, 10, 49, 10, FirstRadioStyle},
    {1029, AutoRadioButton, "Binary-code", 11, 26, 49, 10, RadioStyle},
    {1030, AutoRadioButton, "BCD-Code", 11, 42, 49, 10, RadioStyle},
    {1031, AutoRadioButton, "Strobe", 70, 10, 35, 10, RadioStyle},
    {1036, AutoRadioButton, "gerade Parität", 120, 10, 75, 10, FirstRadioStyle | UnusedStyle},
    {1038, AutoRadioButton, "ungerade Parität", 120, 26, 75, 10, RadioStyle | UnusedStyle},
    {NoControlId, GroupBox, "", 5, 60, 195, 28, StyleGroup},
    {NoControlId, LeftText, "Resolution", 10, 70, 41, 11},
    {1032, Edit, "", 70, 70, 21, 12, EditStyle},
    {NoControlId, LeftText, "Pos.", 95, 70, 16, 10},
    {1034, AutoCheckBox, "Input in grid-positions", 120, 66, 75, 10, CheckBoxStyle | UnusedStyle},
    {1035, LeftText, "[ 1...4096 ]", 130, 76, 51, 8, UnusedStyle},
    {NoControlId, GroupBox, "", 5, 90, 195, 65},
    {NoControlId, LeftText, "Position width", 10, 100, 55, 8},
    {1033, Edit, "", 70, 100, 21, 12, EditStyle},
    {NoControlId, LeftText, "(0=auto)", 10, 110, 50, 8},
    {NoControlId, GroupBox, "", 120, 95, 70, 30},
    {1039, AutoRadioButton, "Left", 125, 100, 55, 10, FirstRadioStyle},
    {1040, AutoRadioButton, "Centered", 125, 110, 55, 10, RadioStyle},
    {NoControlId, LeftText, "Von Spur:", 10, 132, 40, 8, StyleGroup | UnusedStyle},
    {1041, Edit, "", 50, 130, 14, 12, EditStyle | UnusedStyle},
    {NoControlId, LeftText, "Bis Spur:", 75, 132, 40, 8, UnusedStyle},
    {1042, Edit, "", 115, 130, 14, 12, EditStyle | UnusedStyle},
    {NoControlId, GroupBox, "", 5, 160, 195, 24},
    {NoControlId, LeftText, "Start at / write to   track :", 10, 170, 120, 11},
    {1004, Edit, "", 130, 170, 14, 12, EditStyle},
    {1, DefaultPushButton, "OK", 5, 190, 40, 14, ButtonStyle},
    {2, PushButton, "Abbruch", 48, 190, 40, 14, ButtonStyle},
    {1037, PushButton, "Hilfe", 91, 190, 27, 14, ButtonStyle},
};

// Radio buttons 1009 to 1015 are one group, ended by the StyleGroup on edit 1017. Button 1015 has
// no text because the edit and the "Pos." after it take the place of a caption, for a count other
// than the six fixed ones. The ids do not contain the counts: 1012 stands for 1440. The resolution
// is 360° divided by the count, so 720 positions give 0,5°. StyleAutoHScroll lets the typed text
// run past the edit's 25 units.
constexpr ControlTemplate RasterControls[] = {
    {NoControlId, GroupBox, "", 7, 4, 120, 136},
    {1009, AutoRadioButton, "360 Pos. (1° Resolution)", 18, 12, 101, 10, FirstRadioStyle},
    {1010, AutoRadioButton, "720 Pos. (0,5° Resolution)", 18, 31, 101, 10, RadioStyle},
    {1011, AutoRadioButton, "1000 Pos.", 18, 48, 105, 10, RadioStyle},
    {1012, AutoRadioButton, "1440 Pos. ", 18, 66, 103, 10, RadioStyle},
    {1013, AutoRadioButton, "2000 Pos.", 18, 84, 105, 10, RadioStyle},
    {1014, AutoRadioButton, "4096 Pos. (max. Resolution)", 18, 102, 104, 10, RadioStyle},
    {1015, AutoRadioButton, "", 18, 120, 8, 10, RadioStyle},
    {1017, Edit, "", 30, 119, 25, 12, EditStyle | StyleAutoHScroll | StyleGroup},
    {NoControlId, LeftText, "Pos.", 58, 121, 30, 7},
    {NoControlId, GroupBox, "", 6, 142, 120, 28},
    {1018, AutoCheckBox, "Show grid", 19, 153, 74, 10, CheckBoxStyle},
    {1, DefaultPushButton, "OK", 137, 120, 40, 14, ButtonStyle},
    {2, PushButton, "Cancel", 137, 138, 40, 14, ButtonStyle},
    {1037, PushButton, "Help", 152, 156, 25, 14, ButtonStyle},
};

// Only the test-tower variant opens it; its controls sit where the grid dialog has them.
constexpr ControlTemplate CodeScheibeControls[] = {
    {NoControlId, GroupBox, "", 2, 4, 125, 136},
    {1009, AutoRadioButton, "360 Pos. (1° Auflösung)", 18, 12, 101, 10, FirstRadioStyle},
    {1010, AutoRadioButton, "720 Pos. (0,5° Auflösung)", 18, 31, 101, 10, RadioStyle},
    {1011, AutoRadioButton, "1000 Pos.", 18, 48, 105, 10, RadioStyle},
    {1012, AutoRadioButton, "1440 Pos. ", 18, 66, 103, 10, RadioStyle},
    {1013, AutoRadioButton, "2000 Pos.", 18, 84, 105, 10, RadioStyle},
    {1014, AutoRadioButton, "4096 Pos. (max. Auflösung)", 18, 102, 104, 10, RadioStyle},
    {1015, AutoRadioButton, "", 18, 120, 8, 10, RadioStyle},
    {1017, Edit, "", 30, 119, 25, 12, EditStyle | StyleGroup},
    {NoControlId, LeftText, "Pos.", 58, 121, 30, 7},
    {1, DefaultPushButton, "OK", 135, 126, 40, 14, ButtonStyle},
};

// Ids count only within their own template: 102 is the End edit here but a scroll bar in
// BahnwahlControls. OK is a plain push button, so the template marks no default button.
constexpr ControlTemplate BereichControls[] = {
    {NoControlId, GroupBox, "", 6, 4, 114, 43},
    {NoControlId, LeftText, "Viewing range:", 11, 12, 81, 8},
    {NoControlId, LeftText, "Start:", 11, 31, 16, 8},
    {101, Edit, "", 35, 29, 21, 12, EditStyle},
    {NoControlId, LeftText, "End:", 65, 31, 16, 8},
    {102, Edit, "", 92, 29, 21, 12, EditStyle},
    {1, PushButton, "OK", 6, 52, 40, 14, ButtonStyle},
    {2, PushButton, "Cancel", 51, 52, 40, 14, ButtonStyle},
    {1037, PushButton, "Help", 95, 52, 24, 14, ButtonStyle},
};

// OK carries StyleGroup because it directly follows the radio run; without it the three push
// buttons would belong to the group of 103 and 104.
constexpr ControlTemplate CodeAnstiegControls[] = {
    {NoControlId, BlackFrame, "", 7, 14, 139, 25},
    {NoControlId, LeftText, "Code rise :", 12, 16, 45, 8},
    {103, AutoRadioButton, "Left (CCW)", 12, 25, 62, 12, FirstRadioStyle},
    {104, AutoRadioButton, "Right (CW)", 82, 25, 57, 12, RadioStyle},
    {1, DefaultPushButton, "OK", 27, 49, 38, 14, ButtonStyle | StyleGroup},
    {2, PushButton, "Cancel", 74, 49, 38, 14, ButtonStyle},
    {1037, PushButton, "Help", 121, 49, 24, 14, ButtonStyle},
};

}  // namespace

namespace DialogTemplates {

// The extern declaration in dialog_styles.h gives this const object external linkage; without it
// the object would be local to this file and the table in dialogs.cpp could not link to it.
// constinit requires a value fixed at compile time, so the template is complete before any dynamic
// initialization runs. The number of controls is not written down, as the span takes it from the
// array. The same holds for the templates below.
constinit const DialogTemplate BAHNWAHL_DLG{"BAHNWAHL_DLG", "Edit tracks...", 50, 50, 142, 74, 8,
                                            "System",       BahnwahlControls};
// The width of 205 has to hold the right P button, which ends at 192 + 9 = 201, and the height of
// 151 the Help button, which ends at 135 + 14 = 149.
constinit const DialogTemplate DLG_NOCKENEDIT{
    "DLG_NOCKENEDIT", "Edit tracks", 50, 50, 205, 151, 8, "System", NockenEditControls};
// The caption is the same as that of DLG_NOCKENEDIT, so only the name tells the two templates
// apart.
constinit const DialogTemplate DLG_NOCKENEDITALLE{
    "DLG_NOCKENEDITALLE", "Edit tracks", 50, 50, 237, 143, 8, "System", NockenEditAlleControls};
// The lookup compares the name and not the caption, so the caption can be reworded without
// touching the callers.
constinit const DialogTemplate COPYBAHNEN_DLG{
    "COPYBAHNEN_DLG", "Copy track", 50, 50, 142, 75, 8, "System", CopyBahnenControls};
// The button row ends at 90 + 14 = 104, within the height of 112.
constinit const DialogTemplate NBVERSCHIEBEN_DLG{
    "NBVERSCHIEBEN_DLG", "Move track", 50, 50, 150, 112, 8, "System", NbVerschiebenControls};
// Cancel and Help reach lowest, to 41 + 14 = 55 of the height of 60.
constinit const DialogTemplate DLG_SPURINVERTIEREN{
    "DLG_SPURINVERTIEREN", "Invert tracks", 50, 50, 142, 60, 8, "System", SpurInvertierenControls};
// The right box and the bottom box both end at 197, from 102 + 95 and 1 + 196, two units inside
// the width of 199.
constinit const DialogTemplate DLG_BEREICHWIEDERHOLEN{
    "DLG_BEREICHWIEDERHOLEN",  "Repeat area", 50, 50, 199, 118, 8, "System",
    BereichWiederholenControls};
// Some ids differ in meaning from the other editing dialogs: 1033 is the position width edit here,
// while the grid check box is 1034, and 1041 and 1042 are hidden edits instead of the P buttons.
// Code shared between dialogs must not take 1033 for the check box. The hidden parity buttons open
// a group of their own, so they stay apart from the four code buttons 1028 to 1031.
constinit const DialogTemplate DLG_CODEBERECHNEN{
    "DLG_CODEBERECHNEN", "Calculate code", 50, 50, 204, 210, 8, "System", CodeBerechnenControls};
// At 50,50 like the other dialogs, not over the menu bar.
constinit const DialogTemplate DLG_RASTER{"DLG_RASTER", "Grid",        50, 50, 185, 176, 8,
                                          "System",     RasterControls};
// At 50,50 like the other dialogs, not over the menu bar.
constinit const DialogTemplate DLG_CODESCHEIBE_KMT{
    "DLG_CODESCHEIBE_KMT", "Auswahl Codescheibe", 50, 50, 185, 147, 8, "System",
    CodeScheibeControls};
// The buttons end at 52 + 14 = 66 of the height of 72, so another row of controls needs a taller
// dialog.
constinit const DialogTemplate DLG_BEREICH{"DLG_BEREICH", "Range",        50, 50, 124, 72, 8,
                                           "System",      BereichControls};
// A further template needs the same three parts as this one: its object here, an extern
// declaration in dialog_styles.h and a row in the table of dialogs.cpp.
constinit const DialogTemplate CODEANSTIEG_DLG{
    "CODEANSTIEG_DLG", "Code rise direction", 50, 50, 151, 68, 8, "System", CodeAnstiegControls};

}  // namespace DialogTemplates

/*
 * Draws the bar and percentage of a transfer and holds the steps the send and receive dialogs
 * share. Paint draws and then posts the dialog's first command, Start lets that command through
 * once, and ShowProgress redraws as blocks go by. Fail shows the reason and leaves through End,
 * which stops further posting. The dialogs set TransferPercent and the drawing code reads it, so
 * it must be updated before ShowProgress is called.
 */
#include <string>

#include "dialogs/device/device_dialogs.h"
#include "dialogs/device/monitor.h"
#include "platform/device_context.h"
#include "platform/dialog.h"
#include "platform/services.h"
#include "resources/ids.h"
#include "resources/strings.h"

int16_t TransferPercent = 0;

namespace {

// The percentage, centred over the whole bar. Over the filled part it is written in the caption
// text colour: the window text colour cannot be read on the dark caption colour.
void DrawPercentText(DeviceContext* dc, int x, const std::string& label) {
    const Rect text{10, 150, 220, 240};
    // Clip regions are taken in device units while the drawing uses the mapped 220 by 400 units,
    // so the corners are converted first. Both regions meet at the converted x, and each glyph is
    // cut there into its two colours.
    Point corners[] = {{10, 150}, {x, 240}, {220, 240}};
    LPtoDP(dc, corners, 3);
    Region* filled = CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    Region* open = CreateRectRgn(corners[1].x, corners[0].y, corners[2].x + 1, corners[1].y);
    const struct {
        Region* region;
        ColorRef colour;
    } parts[] = {{open, GetSysColor(COLOR_WINDOWTEXT)}, {filled, GetSysColor(COLOR_CAPTIONTEXT)}};
    for (const auto& part : parts) {
        SelectClipRgn(dc, part.region);
        SetTextColor(dc, part.colour);
        DrawText(dc, label, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // Takes the clipping off again. The device context works with a copy of a region, so both
    // originals can be deleted here.
    SelectClipRgn(dc, nullptr);
    DeleteObject(filled);
    DeleteObject(open);
}

}  // namespace

void DrawTransferProgress(Window* dialog, int16_t percent) {
    DeviceContext* dc = GetDC(dialog);
    if (dc == nullptr) {
        return;
    }
    MapOntoClientArea(dialog, dc, 0, 0, 220, 400);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    Pen* pen = CreatePen(PS_SOLID, 0, GetSysColor(COLOR_WINDOWTEXT));
    Brush* done = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
    Brush* open = CreateSolidBrush(GetSysColor(COLOR_INACTIVECAPTION));
    Pen* oldPen = SelectObject(dc, pen);
    Brush* oldBrush = SelectObject(dc, done);

    // The bar is 200 units wide, two per percent: 0 gives x = 10, 50 gives 110 and 100 gives 210,
    // the right edge.
    const int x = 10 + 2 * percent;
    Rectangle(dc, 10, 150, x, 240);
    SelectObject(dc, open);
    Rectangle(dc, x, 150, 210, 240);
    DrawPercentText(dc, x, std::to_string(percent) + " %");

    // The old pen and brush go back first, because GDI objects must not be deleted while they are
    // selected.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(done);
    DeleteObject(open);
    ReleaseDC(dialog, dc);
}

// Each transfer dialog clears this when it opens. It is set once a send has closed properly or a
// read has been decoded into the program; a read for the monitor leaves it false. The dialog
// result cannot tell, as End passes 1 in every case.
bool TransferSucceeded = false;

void TransferRun::End(Window* dialog) {
    // Set before anything else, so that Post queues no further step for a closing dialog.
    ended = true;
    TellPortNotice();
    EndDialog(dialog, 1);
}

void TransferRun::Post(Window* dialog, int command) {
    if (!ended) {
        PostMessage(dialog, WM_COMMAND, static_cast<uintptr_t>(command), 0);
    }
}

intptr_t TransferRun::Paint(Window* dialog, int startCommand) {
    PaintStruct paint;
    // This pair only marks the window as painted, without which WM_PAINT would keep coming. The
    // drawing then uses its own device context.
    BeginPaint(dialog, &paint);
    EndPaint(dialog, &paint);
    DrawTransferProgress(dialog, TransferPercent);
    // The transfer starts after the first paint, so the bar is already visible, and later paints
    // do not start it again.
    if (!painted) {
        painted = true;
        Post(dialog, startCommand);
    }
    return 1;
}

bool TransferRun::Start(Window* dialog) {
    // The start command has the same number as the button, 102. A click on that button during the
    // transfer therefore arrives here as a second start and ends the dialog.
    if (started) {
        MessageBeep(0);
        End(dialog);
        return false;
    }
    started = true;
    return true;
}

void TransferRun::ShowProgress(Window* dialog) {
    // Several blocks can fall on the same whole percent; skipping those redraws avoids flicker and
    // spares time between blocks.
    if (TransferPercent != drawnPercent) {
        DrawTransferProgress(dialog, TransferPercent);
        drawnPercent = TransferPercent;
    }
}

void TransferRun::Fail(Window* dialog, const std::string& why) {
    MessageBeep(0);
    ShowTransmissionError(dialog, why);
    End(dialog);
}

void ShowTransmissionError(Window* dialog, const std::string& why) {
    std::string text(StringText(StringId::TransmissionErrorText));
    if (!why.empty()) {
        text += "\n\n" + why;
    }
    MessageBox(dialog, text, StringText(StringId::ErrorCaption), MB_OK | MB_ICONEXCLAMATION);
}

void SetDlgItemString(Window* dialog, int id, int stringId) {
    SetDlgItemText(dialog, id, StringText(stringId));
}

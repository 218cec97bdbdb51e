#pragma once

#include <cstdint>
#include <string>

#include "device/comm.h"
#include "device/port.h"
#include "platform/window.h"

// The device dialogs and the position monitor window.

// DLG_SEND: sends the program ('W'); DeviceImage becomes the program on success.
intptr_t SENDTABPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
// DLG_SEND: reads the controller's program ('R') into the program and DeviceImage.
intptr_t RECEIVETABPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
// DLG_SEND: the monitor's read of the controller's program, straight into DeviceImage.
intptr_t RECEIVEMONITORPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
// DLG_NPSEND: a new zero point typed in; only the program changes.
intptr_t NPSENDDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
// DLG_NULLJUSTAGE: the controller's live position taken over as the zero point and sent.
intptr_t NPJUSTDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

// Whether the last send or read-back took the program across: set when it has, cleared when
// the next one opens.
extern bool TransferSucceeded;

// The live position the adjustment dialog read last (0 at the start of the run).
extern uint16_t LivePosition;

// Waits for one byte while the dialog stays alive: CommOk, CommTimedOut, or CommCancelled with
// the default beep when the left button is released over one of the dialog's controls.
uint16_t CommReadByteInDialog(Window* dialog, uint8_t& b);

// The read primitive of a transfer dialog. A dialog closed while a byte is awaited (Esc, the
// system menu) ends the wait at once as cancelled, so that its chain goes no further.
class DialogReader : public ByteReader {
  public:
    DialogReader(Window* dialog, const bool& ended)
        : ByteReader(PortLink()), dialog(dialog), ended(ended) {}
    uint16_t Read(uint8_t& b) override;

  private:
    Window* dialog;
    const bool& ended;
};

// Progress of the running transfer, 0 to 100, shared by the transfer dialogs.
extern int16_t TransferPercent;
// The transfer progress bar, drawn onto the dialog's client area.
void DrawTransferProgress(Window* dialog, int16_t percent);

// One run of a transfer dialog, which goes on one posted command after the other: the chain
// stops once the dialog has ended.
struct TransferRun {
    int16_t drawnPercent = 0;
    int done = 0;  // bytes of the image sent or received
    int total = 0;
    bool started = false;
    bool painted = false;
    bool ended = false;

    void End(Window* dialog);
    void Post(Window* dialog, int command);
    // Paints the bar; the first paint posts startCommand.
    intptr_t Paint(Window* dialog, int startCommand);
    // A second start (the command is also a control's) ends the dialog with a beep: false then.
    bool Start(Window* dialog);
    // Draws TransferPercent when it moved.
    void ShowProgress(Window* dialog);
    // The beep and the error box (with why, when given, below its text), then the end.
    void Fail(Window* dialog, const std::string& why = {});
};

// The error box of a failed transfer or adjustment, owned by the dialog; why, when given, follows
// the text.
void ShowTransmissionError(Window* dialog, const std::string& why = {});
// Sets a control's text from the string table.
void SetDlgItemString(Window* dialog, int id, int stringId);

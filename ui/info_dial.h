#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/window.h"

// The info strip ("KMGINFO") and the dial ("KMGKREIS") that shows which part of the revolution
// the diagram's view holds.

intptr_t INFOWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t KREISWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam);

// After a send or a read, the strip says so: "Sent to COM2 (rfc2217://10.0.4.12:4001) at
// 14:02:11". The line stays, also through repaints, until the program changes or the strip
// shows another text.
enum class Transfer { Sent, Read };
std::string TransferLineText(Transfer transfer, std::string_view port, std::string_view device,
                             std::time_t at);
void ShowTransferLine(const std::string& text);
// The strip shows another text now: the transfer line is not drawn again.
void ForgetTransferLine();
// A remark over the whole strip, through a context of its own, in place of the transfer line.
void ShowInfoText(const std::string& text);
// Takes the transfer line away once the program is no longer the one that was transferred;
// the diagram's drawing calls it, as every change of the program redraws the diagram.
void EndTransferLineIfChanged();
// The transfer line on show, empty when none; for tests.
const std::string& ShownTransferLine();

// The dial without its frame, through a context of its own.
void DrawDial(Window* dial);

// The ends of the wedge on the circle of radius 50 around (0, 0), y pointing down: the end of
// the view (where the arc starts) and its first position.
struct DialPoints {
    int endX, endY, startX, startY;

    friend bool operator==(const DialPoints&, const DialPoints&) = default;
};
DialPoints WedgePoints(uint16_t first, uint16_t count, uint16_t positionCount);

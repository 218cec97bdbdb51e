// The position monitor window RIDOVUDOZWNDPROC: shown, it checks that the controller answers,
// reads its program into DeviceImage and paints it; while visible, the main loop's idle poll
// follows the controller's position.

#include "dialogs/device/monitor.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "device/device_busy.h"
#include "device/exchanges.h"
#include "device/link_clock.h"
#include "device/monitor_geometry.h"
#include "device/port.h"
#include "dialogs/device/device_dialogs.h"
#include "files/settings.h"
#include "model/gray.h"
#include "model/program.h"
#include "platform/dialog.h"
#include "platform/services.h"
#include "platform/sunken_frame.h"
#include "resources/ids.h"
#include "resources/strings.h"

namespace {

constexpr uint16_t NoPosition = 5000;
constexpr char WidthText[] = "XXXXXXXXXXXXXXXXXXXX";
constexpr int LampCount = 16;
// While the port is gone the idle poll asks again once a second: a re-plugged adapter is found
// soon, and the editor sleeps in between.
constexpr int RetryTimer = 1;
constexpr unsigned RetryMilliseconds = 1000;
// A 'P' exchange is eight bytes of ten bits each: a 9600 baud line carries 120 of them a second.
// A device server that answers at once would otherwise be asked thousands of times a second.
constexpr int PaceTimer = 2;
constexpr uint64_t PollMicroseconds = (1'000'000 + 119) / 120;
// What is shown while the controller does not answer: the last values, greyed.
constexpr ColorRef StaleText = RGB(128, 128, 128);
constexpr ColorRef StaleLampOn = RGB(208, 168, 168);
constexpr ColorRef StaleLampOff = RGB(176, 176, 176);

// The windows by their handles: a window that went away is then recognised without touching it.
struct MonitorLink {
    uint16_t monitorHandle = 0;
    uint16_t mainHandle = 0;
    Brush* red = nullptr;
    Brush* grey = nullptr;
    std::string caption;     // the window's own caption, without a mark
    std::string readMark;    // a damaged read
    std::string noticeMark;  // the line's remark
    Window* monitor() const { return WindowFromHandle(monitorHandle); }
    Window* main() const { return WindowFromHandle(mainHandle); }
};
MonitorLink monitorLink;

struct MonitorState {
    bool paintEnabled = false;
    uint16_t current = NoPosition;
    uint16_t drawn = NoPosition;
    bool retryPending = false;  // the port is gone; the retry timer has not fired yet
    bool polled = false;
    uint64_t lastPoll = 0;  // microseconds of the link's clock
    // The controller stopped answering or its line was lost: the values on show are from before,
    // the last answer came at lastAnswer (0: never).
    bool stale = false;
    std::time_t lastAnswer = 0;
    std::time_t staleSince = 0;
};
MonitorState state;
void (*noticeDisplay)(const std::string&) = nullptr;
void (*liveShaftDisplay)(std::optional<uint16_t>) = nullptr;
std::optional<uint16_t> reportedShaft;

std::optional<uint16_t> LiveShaft() {
    if (!state.paintEnabled || state.stale || state.drawn >= MaxPositions) {
        return std::nullopt;
    }
    return state.drawn;
}

// Tells the live shaft's display what the monitor now shows, when that changed.
void ReportLiveShaft() {
    const std::optional<uint16_t> shaft = LiveShaft();
    if (shaft == reportedShaft) {
        return;
    }
    reportedShaft = shaft;
    if (liveShaftDisplay != nullptr) {
        liveShaftDisplay(shaft);
    }
}

void UpdateCaption() {
    Window* monitor = monitorLink.monitor();
    if (monitor == nullptr) {
        return;
    }
    std::string caption = monitorLink.caption + monitorLink.readMark;
    if (state.stale) {
        char time[16] = {};
        std::tm local{};
        localtime_r(&state.staleSince, &local);
        std::strftime(time, sizeof time, "%H:%M:%S", &local);
        char mark[64];
        std::snprintf(mark, sizeof mark,
                      std::string(StringText(StringId::NoConnectionCaption)).c_str(), time);
        caption += mark;
    } else {
        caption += monitorLink.noticeMark;
    }
    SetWindowText(monitor, caption);
}

// The controller stopped answering: the caption says since when, the values are greyed. The
// line's remark belonged to the connection that is gone.
void MarkStale() {
    if (state.stale) {
        return;
    }
    state.stale = true;
    state.staleSince = state.lastAnswer != 0 ? state.lastAnswer : std::time(nullptr);
    monitorLink.noticeMark.clear();
    UpdateCaption();
    ReportLiveShaft();
}

void ClearStale() {
    state.stale = false;
    UpdateCaption();
}

// Loaded once: every load makes a new cursor.
Cursor WaitCursor() {
    static const Cursor wait = LoadCursor(IDC_WAIT);
    return wait;
}

// The position query. On a reply to ETX that is not ACK only the probe fails; the paint and the
// idle poll go on with the position they got. Busy: another exchange runs, nothing was asked.
enum class EtxRule { MustAcknowledge, Ignore };
enum class Query { Answered, Busy, Failed };
// Why the last query failed.
ExchangeResult queryFailure;

Query QueryPosition(EtxRule rule) {
    if (DeviceBusy != 0) {
        return Query::Busy;
    }
    PlainReader reader;
    const PositionReply reply = QueryPositionExchange(reader);
    TellPortNotice();
    if (!reply.result.ok()) {
        queryFailure = reply.result;
        return Query::Failed;
    }
    if (reply.raw < MaxPositions) {
        state.current = GrayDecode(reply.raw);
    }
    state.lastAnswer = std::time(nullptr);
    if (rule == EtxRule::MustAcknowledge && !reply.etxReply.ok()) {
        queryFailure = ExchangeResult(ExchangePhase::Closing, 0, reply.etxReply);
        return Query::Failed;
    }
    return Query::Answered;
}

MonitorSpace SetUpCoordinates(DeviceContext* dc, Window* window) {
    Rect client;
    GetClientRect(window, &client);
    const MonitorSpace space = MonitorSpaceOf(client.right, client.bottom);
    if (!space.drawable) {
        return space;
    }
    MapOntoClientArea(window, dc, -1000, -1000, space.X, 2000);
    SetBkMode(dc, TRANSPARENT);
    return space;
}

// The lamps at a position, bit s for lamp s + 1.
PositionWord LampsAt(uint16_t position) {
    const ProgramRecord& d = DeviceImage;
    return d.TrackTable[DisplayIndex(position, d.ZeroPoint, d.CodeRise)];
}

void DrawLamp(DeviceContext* dc, const MonitorSpace& space, PositionWord lamps, int s,
              Brush* on = nullptr, Brush* off = nullptr) {
    const LogicalRect r = LampRect(s, space.u);
    const bool lit = ((lamps >> s) & 1u) != 0;
    Brush* old = SelectObject(dc, lit ? (on != nullptr ? on : monitorLink.red)
                                      : (off != nullptr ? off : monitorLink.grey));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, old);
    SetTextColor(dc, RGB(0, 0, 0));
    const Rect text{r.left, r.top, r.right, r.bottom};
    DrawText(dc, std::to_string(s + 1), &text, DT_CENTER | DT_TOP | DT_SINGLELINE);
}

void DrawHand(DeviceContext* dc, uint16_t position) {
    if (position > MaxPositions) {
        return;
    }
    const LogicalPoint end = DialPoint(900, position);
    MoveTo(dc, 0, 0);
    LineTo(dc, end.x, end.y);
}

// The hands are drawn so that drawing one again removes it. A plain inversion would hide the
// hand over the grey rings (127 turns into 128); flipping the seven low bits of each channel
// turns that grey into black and still shows over red sectors and ring lines.
constexpr ColorRef HandXor = RGB(127, 127, 127);

struct HandDrawing {
    explicit HandDrawing(DeviceContext* context)
        : dc(context), pen(CreatePen(PS_SOLID, 1, HandXor)), old(SelectObject(dc, pen)) {
        SetROP2(dc, R2_XORPEN);
    }
    ~HandDrawing() {
        SetROP2(dc, R2_COPYPEN);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    HandDrawing(const HandDrawing&) = delete;
    HandDrawing& operator=(const HandDrawing&) = delete;

    DeviceContext* dc;
    Pen* pen;
    Pen* old;
};

// The rectangle of a value: right of the labels, to the right edge.
Rect ValueRect(DeviceContext* dc, const MonitorSpace& space, int top, int bottom) {
    const int w = GetTextExtent(dc, WidthText).x;
    return {1100 + w, top, space.X - 1000, bottom};
}

void DrawPositionValue(DeviceContext* dc, const MonitorSpace& space, uint16_t position,
                       ColorRef colour = RGB(255, 0, 0)) {
    const ProgramRecord& d = DeviceImage;
    const uint16_t index = DisplayIndex(position, d.ZeroPoint, d.CodeRise);
    SetTextColor(dc, colour);
    const Rect r = ValueRect(dc, space, -280, -50);
    DrawText(dc, MonitorPositionText(index, d.PositionCount), &r, DT_TOP | DT_SINGLELINE);
}

void DrawPanels(DeviceContext* dc, const MonitorSpace& space) {
    const int right = space.X - 1000;
    DrawSunkenFrame(dc, -1000, -1000, right, 1000);
    DrawSunkenFrame(dc, 1000, -1000, right, 1000);
    DrawSunkenFrame(dc, 1020, -20, space.X - 1020, 980);
    DrawSunkenFrame(dc, -980, -980, 980, 980);
    for (int s = 0; s < LampCount; ++s) {
        const LogicalRect r = LampPanelRect(s, space.u);
        DrawSunkenFrame(dc, r.left, r.top, r.right, r.bottom);
    }
    SetTextColor(dc, RGB(0, 0, 0));
    TextOut(dc, 1100, -860, StringText(StringId::ZeroPointLabel));
    TextOut(dc, 1100, -570, StringText(StringId::CodeRiseLabel));
    TextOut(dc, 1100, -280, StringText(StringId::PositionLabel));
    TextOut(dc, 1100, 0, StringText(StringId::TracksLabel));
}

bool Near(DeviceContext* dc, LogicalPoint a, LogicalPoint b) {
    Point points[2] = {{a.x, a.y}, {b.x, b.y}};
    LPtoDP(dc, points, 2);
    return std::abs(points[0].x - points[1].x) <= 2 && std::abs(points[0].y - points[1].y) <= 2;
}

void DrawRun(DeviceContext* dc, int first, int last) {
    const ProgramRecord& d = DeviceImage;
    const RunAngles q = RunDialPositions(first, last, d.ZeroPoint, d.CodeRise);
    const LogicalPoint s = DialPoint(900, q.q2);
    const LogicalPoint e = DialPoint(900, q.q1);
    if (q.q1 == q.q2 || Near(dc, s, e)) {
        MoveTo(dc, 0, 0);
        LineTo(dc, s.x, s.y);
        return;
    }
    Pie(dc, -900, -900, 900, 900, s.x, s.y, e.x, e.y);
}

Region* EllipseInDevice(DeviceContext* dc, int radius) {
    Point corners[2] = {{-radius, -radius}, {radius, radius}};
    LPtoDP(dc, corners, 2);
    return CreateEllipticRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
}

void DrawRing(DeviceContext* dc, int t, bool& warned) {
    Region* ring = EllipseInDevice(dc, 900 - 50 * t);
    Region* inner = EllipseInDevice(dc, 850 - 50 * t);
    CombineRgn(ring, ring, inner, RGN_DIFF);
    if (SelectClipRgn(dc, ring) == ERROR && !warned) {
        warned = true;
        MessageBeep(0xFFFF);
        MessageBox(monitorLink.monitor(), StringText(StringId::WindowTooLargeText),
                   StringText(StringId::ErrorCaption), MB_OK | MB_ICONSTOP);
    }
    // Runs of bit t over the program's positions; never beyond the table.
    const ProgramRecord& d = DeviceImage;
    const int n = d.PositionCount < MaxPositions ? d.PositionCount : static_cast<int>(MaxPositions);
    int first = -1;
    for (int p = 0; p <= n; ++p) {
        const bool on = p < n && ((d.TrackTable[static_cast<std::size_t>(p)] >> t) & 1u);
        if (on && first < 0) {
            first = p;
        } else if (!on && first >= 0) {
            DrawRun(dc, first, p - 1);
            first = -1;
        }
    }
    SelectClipRgn(dc, nullptr);
    DeleteObject(inner);
    DeleteObject(ring);
}

void DrawDial(DeviceContext* dc) {
    const ProgramRecord& d = DeviceImage;
    Brush* old = SelectObject(dc, monitorLink.grey);
    Ellipse(dc, -900, -900, 900, 900);
    SelectObject(dc, monitorLink.red);
    const int tracks = d.TrackCount < MaxTracks ? d.TrackCount : static_cast<int>(MaxTracks);
    bool warned = false;
    for (int t = 0; t < tracks; ++t) {
        DrawRing(dc, t, warned);
    }
    SelectObject(dc, GetStockBrush(NULL_BRUSH));
    for (int s = 0; s <= tracks; ++s) {
        Ellipse(dc, 50 * s - 900, 50 * s - 900, 900 - 50 * s, 900 - 50 * s);
    }
    if (d.ZeroPoint <= MaxPositions) {
        const LogicalPoint end = DialPoint(980, d.ZeroPoint);
        MoveTo(dc, 0, 0);
        LineTo(dc, end.x, end.y);
    }
    SelectObject(dc, old);
}

void DrawSettingValues(DeviceContext* dc, const MonitorSpace& space, ColorRef colour) {
    const ProgramRecord& d = DeviceImage;
    SetTextColor(dc, colour);
    const Rect rise = ValueRect(dc, space, -570, -340);
    DrawText(
        dc,
        StringText(d.CodeRise == '1' ? StringId::CounterClockwiseText : StringId::ClockwiseText),
        &rise, DT_TOP | DT_SINGLELINE);
    const Rect zero = ValueRect(dc, space, -860, -630);
    DrawText(dc, std::to_string(d.ZeroPoint + 1), &zero, DT_TOP | DT_SINGLELINE);
}

void DrawPositionPart(DeviceContext* dc, const MonitorSpace& space) {
    const uint16_t p = state.current;
    {
        const HandDrawing hand(dc);
        DrawHand(dc, p);
    }
    const PositionWord lamps = LampsAt(p);
    for (int s = 0; s < LampCount; ++s) {
        DrawLamp(dc, space, lamps, s);
    }
    DrawPositionValue(dc, space, p);
    DrawSettingValues(dc, space, RGB(255, 0, 0));
}

// While the controller does not answer no hand shows a position, and the lamps and values
// of the last answer are greyed, so that nothing looks current.
void DrawStalePart(DeviceContext* dc, const MonitorSpace& space) {
    Brush* on = CreateSolidBrush(StaleLampOn);
    Brush* off = CreateSolidBrush(StaleLampOff);
    const bool known = state.current < MaxPositions;
    const PositionWord lamps = known ? LampsAt(state.current) : PositionWord{0};
    for (int s = 0; s < LampCount; ++s) {
        DrawLamp(dc, space, lamps, s, on, off);
    }
    if (known) {
        DrawPositionValue(dc, space, state.current, StaleText);
    } else {
        SetTextColor(dc, StaleText);
        const Rect r = ValueRect(dc, space, -280, -50);
        DrawText(dc, StringText(StringId::NoConnectionText), &r, DT_TOP | DT_SINGLELINE);
    }
    DrawSettingValues(dc, space, StaleText);
    DeleteObject(on);
    DeleteObject(off);
    state.drawn = NoPosition;
}

intptr_t OnPaint(Window* window) {
    PaintStruct paint;
    if (!state.paintEnabled) {
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    const Cursor previous = SetCursor(WaitCursor());
    DeviceContext* dc = BeginPaint(window, &paint);
    const MonitorSpace space = SetUpCoordinates(dc, window);
    if (space.drawable) {
        DrawPanels(dc, space);
        DrawDial(dc);
        // A controller that stopped answering is asked again by the idle poll, not here.
        const Query query = state.stale ? Query::Failed : QueryPosition(EtxRule::Ignore);
        if (query == Query::Answered) {
            DrawPositionPart(dc, space);
            state.drawn = state.current;
        } else if (query == Query::Failed) {
            MarkStale();
            DrawStalePart(dc, space);
        }
    }
    EndPaint(window, &paint);
    SetCursor(previous);
    ReportLiveShaft();
    return 0;
}

void OnShown() {
    const Cursor previous = SetCursor(WaitCursor());
    const Query probe = QueryPosition(EtxRule::MustAcknowledge);
    if (probe != Query::Answered) {
        const std::string why =
            probe == Query::Failed ? "\n\n" + DescribePortFailure(queryFailure) : std::string();
        MessageBox(monitorLink.main(), std::string(StringText(StringId::NoKmrConnectionText)) + why,
                   StringText(StringId::ErrorCaption), MB_OK | MB_ICONEXCLAMATION);
        PostMessage(monitorLink.main(), WM_COMMAND, MenuCommand::Monitor, 0);
        SetCursor(previous);
        return;
    }
    DeviceBusy = 1;
    MonitorVisible = 1;
    DialogBox("DLG_SEND", monitorLink.main(), RECEIVEMONITORPROC);
    DeviceBusy = 0;
    SetCursor(previous);
    if (state.stale) {
        ClearStale();
    }
    state.paintEnabled = true;
    // The paints during the read only validated the window.
    InvalidateRect(monitorLink.monitor(), nullptr, 0);
}

intptr_t OnShowWindow(Window* window, uintptr_t shown, intptr_t lParam) {
    state.paintEnabled = false;
    ReportLiveShaft();
    if (shown != 0) {
        OnShown();
        return 0;
    }
    return DefWindowProc(window, WM_SHOWWINDOW, shown, lParam);
}

}  // namespace

void ConnectMonitor(Window* monitor, Window* main, Brush* red, Brush* grey) {
    char caption[64] = {};
    GetWindowText(monitor, caption, sizeof caption);
    monitorLink = {WindowHandle(monitor), WindowHandle(main), red, grey, caption, {}, {}};
    // A retry timer of an earlier window will not fire.
    state.retryPending = false;
}

void InvalidateMonitor() {
    if (Window* monitor = monitorLink.monitor()) {
        MarkMonitorRead(0, 0);
        InvalidateRect(monitor, nullptr, 0);
    }
}

void MarkMonitorRead(int damagedBlocks, int blocks) {
    monitorLink.readMark.clear();
    if (damagedBlocks != 0) {
        char mark[128];
        std::snprintf(mark, sizeof mark,
                      std::string(StringText(StringId::DamagedReadCaption)).c_str(), damagedBlocks,
                      blocks);
        monitorLink.readMark = mark;
    }
    UpdateCaption();
}

void SetPortNoticeDisplay(void (*display)(const std::string& notice)) {
    noticeDisplay = display;
}

void TellPortNotice() {
    const std::string notice = TakePortNotice();
    if (notice.empty()) {
        return;
    }
    if (MonitorVisible == 1 && monitorLink.monitor() != nullptr) {
        monitorLink.noticeMark = "  -  " + notice;
        UpdateCaption();
    } else if (noticeDisplay != nullptr) {
        noticeDisplay(notice);
    }
}

uint16_t MonitorCurrentPosition() {
    return state.current;
}

uint16_t MonitorDrawnPosition() {
    return state.drawn;
}

void ResetMonitorState() {
    state = MonitorState{};
    monitorLink.readMark.clear();
    monitorLink.noticeMark.clear();
    ReportLiveShaft();
}

void SetLiveShaftDisplay(void (*display)(std::optional<uint16_t> position)) {
    liveShaftDisplay = display;
    reportedShaft.reset();
}

std::optional<uint16_t> LiveShaftPosition() {
    return LiveShaft();
}

std::optional<uint16_t> AskControllerPosition() {
    if (const std::optional<uint16_t> shaft = LiveShaft()) {
        return shaft;
    }
    if (DeviceBusy != 0) {
        return std::nullopt;
    }
    // The monitor's own state stays as it is: this answer is the dialog's.
    PlainReader reader;
    const PositionReply reply = QueryPositionExchange(reader);
    TellPortNotice();
    if (!reply.result.ok() || reply.raw >= MaxPositions) {
        return std::nullopt;
    }
    return GrayDecode(reply.raw);
}

namespace {

// A failed query on a port that is gone (its line lost, or opening it again failed) ends at once;
// asked again at once, it would keep a core busy.
void AwaitRetry(Window* monitor) {
    state.retryPending = true;
    SetTimer(monitor, RetryTimer, RetryMilliseconds);
}

void OnRetryTimer(Window* window) {
    KillTimer(window, RetryTimer);
    state.retryPending = false;
}

// True when the last poll began long enough ago; otherwise the pace timer wakes the loop when
// it is. In the virtual time of tests and benchmarks the link's clock sleeps until then instead.
bool PollDue(Window* monitor) {
    LinkClock& clock = ActiveLinkClock();
    uint64_t now = clock.Microseconds();
    if (state.polled && now - state.lastPoll < PollMicroseconds) {
        if (&clock != &SystemLinkClock()) {
            clock.SleepUntil(state.lastPoll + PollMicroseconds);
            now = clock.Microseconds();
        } else {
            const uint64_t wait = (PollMicroseconds - (now - state.lastPoll) + 999) / 1000;
            SetTimer(monitor, PaceTimer, static_cast<unsigned>(wait));
            return false;
        }
    }
    state.polled = true;
    state.lastPoll = now;
    return true;
}

}  // namespace

bool RunMonitorIdlePoll() {
    Window* monitor = monitorLink.monitor();
    if (monitor == nullptr || state.retryPending || !PollDue(monitor)) {
        return false;
    }
    const Query query = QueryPosition(EtxRule::Ignore);
    if (query == Query::Busy) {
        return true;
    }
    if (query == Query::Failed) {
        if (!state.stale) {
            MarkStale();
            InvalidateRect(monitor, nullptr, 0);
        }
        if (PortLine() == nullptr) {
            AwaitRetry(monitor);
            return false;
        }
        return true;
    }
    if (state.stale) {
        // Answering again: the full paint shows everything current.
        ClearStale();
        InvalidateRect(monitor, nullptr, 0);
        return true;
    }
    if (state.current == state.drawn) {
        return true;
    }
    DeviceContext* dc = GetDC(monitor);
    if (dc == nullptr) {
        return true;
    }
    const MonitorSpace space = SetUpCoordinates(dc, monitor);
    if (space.drawable) {
        {
            const HandDrawing hand(dc);
            DrawHand(dc, state.drawn);
            DrawHand(dc, state.current);
        }
        // Only the lamps that changed; after a position that was never drawn, all of them.
        const PositionWord lamps = LampsAt(state.current);
        const PositionWord changed =
            state.drawn > MaxPositions ? PositionWord{0xFFFF} : (LampsAt(state.drawn) ^ lamps);
        for (int s = 0; s < LampCount; ++s) {
            if (((changed >> s) & 1u) != 0) {
                DrawLamp(dc, space, lamps, s);
            }
        }
        const Rect r = ValueRect(dc, space, -280, -50);
        FillRect(dc, &r, GetStockBrush(LTGRAY_BRUSH));
        DrawPositionValue(dc, space, state.current);
        state.drawn = state.current;
    }
    ReleaseDC(monitor, dc);
    ReportLiveShaft();
    return true;
}

intptr_t RIDOVUDOZWNDPROC(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_PAINT:
            return OnPaint(window);
        case WM_SHOWWINDOW:
            return OnShowWindow(window, wParam, lParam);
        case WM_SYSKEYDOWN:
            SetFocus(monitorLink.main());
            return 0;
        case WM_TIMER:
            if (wParam == RetryTimer) {
                OnRetryTimer(window);
                return 0;
            }
            if (wParam == PaceTimer) {
                KillTimer(window, PaceTimer);
                return 0;
            }
            return DefWindowProc(window, message, wParam, lParam);
        case WM_SYSCOMMAND:
            // Without a system menu only a close request of the desktop comes here; it hides
            // the monitor through the main window, so that the window lives for the whole run.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                PostMessage(monitorLink.main(), WM_COMMAND, MenuCommand::Monitor, 0);
                return 0;
            }
            return DefWindowProc(window, message, wParam, lParam);
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

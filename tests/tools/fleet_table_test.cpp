#include "tools/kmrtool/fleet_table.h"

#include "tools/kmrtool/fleet_progress.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

namespace {

ControllerResult Ran(int status, std::string reason, bool written = false,
                     bool interrupted = false) {
    ControllerResult r;
    r.port = {"/dev/pts/3", "", 0};
    r.started = true;
    r.status = status;
    r.written = written;
    r.interrupted = interrupted;
    r.reason = std::move(reason);
    return r;
}

ControllerResult Overdue(ControllerResult r, double bound) {
    r.overdue = true;
    r.boundSeconds = bound;
    return r;
}

TEST(FleetTable, ResultSaysHowEachControllerEnded) {
    const FleetJob send{"send", true, "", false, "", {}};
    const FleetJob position{"position", false, "position", false, "", {}};
    ControllerResult killed = Ran(1, "", true);
    killed.signal = SIGKILL;
    ControllerResult interruptedKilled = Ran(1, "", false, true);
    interruptedKilled.signal = SIGKILL;
    ControllerResult notStarted;
    notStarted.reason = "no process: Resource temporarily unavailable";
    ControllerResult at1234 = Ran(0, "");
    at1234.output = "1234";
    const FleetJob compare{"compare", false, "", true, "A.KMZ", {}};
    ControllerResult equal = Ran(0, "");
    equal.output = R"({"equal": true, "header": [], "tracks": []})";
    ControllerResult different = Ran(1, "");
    different.output =
        R"({"equal": false, "header": [{"field": "zeroPoint"}, {"field": "codeRise"}],
            "descriptions": [{"track": 1}, {"track": 2}], "tracksComparable": false,
            "tracks": []})";
    ControllerResult tracks = Ran(1, "");
    tracks.output = R"({"equal": false, "tracks": [{"track": 3}, {"track": 5}]})";
    struct Case {
        const char* what;
        ControllerResult result;
        const FleetJob& job;
        std::string text;
    };
    const Case cases[] = {
        {"done", Ran(0, "", true), send, "done"},
        {"failed", Ran(1, "send failed: no answer at block 4"), send,
         "send failed: no answer at block 4"},
        {"written, then the verify failed", Ran(1, "verify failed: track 2", true), send,
         "written, verify failed: track 2"},
        {"interrupted before the end", Ran(1, "send failed: cancelled at block 57", false, true),
         send, "interrupted, not written: send failed: cancelled at block 57"},
        {"interrupted, then killed", interruptedKilled, send,
         "interrupted, not written: ended by signal SIGKILL"},
        {"past its bound, stopped at a block",
         Overdue(Ran(1, "send failed: cancelled at block 12"), 23.84), send,
         "no result within 23.8 s; stopped, not written: send failed: cancelled at block 12"},
        {"past its bound, killed", Overdue(Ran(1, ""), 0.5), position,
         "no result within 0.5 s; stopped"},
        {"interrupted but it finished", Ran(0, "", true, true), send, "done"},
        {"killed after the write", killed, send, "ended by signal SIGKILL, written"},
        {"a reason-less failure", Ran(1, ""), position, "failed (status 1)"},
        {"never started", notStarted, send,
         "not started: no process: Resource temporarily unavailable"},
        {"an output", at1234, position, "done, position 1234"},
        {"equal", equal, compare, "equal"},
        {"different", different, compare,
         "different: zeroPoint, codeRise; descriptions of tracks 1, 2; tracks not comparable"},
        {"different tracks", tracks, compare, "different: tracks 3, 5"},
        {"a controller that could not be read",
         Ran(2, "compare failed: reading the controller's program: no answer"), compare,
         "compare failed: reading the controller's program: no answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ResultText(c.result, c.job), c.text);
    }
    EXPECT_EQ(SignalName(SIGSEGV), "SIGSEGV");
    EXPECT_EQ(SignalName(64), "signal 64");
}

// The columns line up by characters, names are made safe for the terminal, and a port without a
// name is shown by its safe form.
TEST(FleetTable, ColumnsLineUp) {
    ControllerResult a = Ran(0, "");
    a.port = {"/dev/pts/3",
              "Presse S\xc3\xbc"
              "d",
              1};
    a.seconds = 4.714;
    ControllerResult b = Ran(1, "send failed: no answer at the opening handshake");
    b.port = {"tcp://10.0.0.5:4001", "", 0};
    b.seconds = 3.65;
    ControllerResult c = Ran(0, "");
    c.port = {"/dev/pts/4", "bell\x07", 2};
    const std::string table = FleetTable({a, b, c}, {"send", true, "", false, "", {}});
    const std::string result = "send failed: no answer at the opening handshake";
    const std::string resultPad(result.size() - 4, ' ');  // after "done"
    EXPECT_EQ(table, "name               port                 result" +
                         std::string(result.size() - 6, ' ') + "  seconds\n" +
                         "Presse S\xc3\xbc"
                         "d         /dev/pts/3           done" +
                         resultPad + "     4.71\n" + "tcp-10.0.0.5-4001  tcp://10.0.0.5:4001  " +
                         result + "     3.65\n" + "bell\\x07           /dev/pts/4           done" +
                         resultPad + "     0.00\n");
    const nlohmann::ordered_json json = FleetJson({a, b}, {"send", true, "", false, "", {}});
    EXPECT_EQ(json["ok"], false);
    EXPECT_EQ(json["controllers"][0]["name"],
              "Presse S\xc3\xbc"
              "d");
    EXPECT_EQ(json["controllers"][0]["seconds"], 4.71);
    EXPECT_EQ(json["controllers"][1]["name"], "tcp-10.0.0.5-4001");
    EXPECT_EQ(json["controllers"][1]["written"], false);
}

// The bar stays within its width whatever percentage comes, and a line never passes the
// terminal's width, cut by characters rather than bytes.
TEST(FleetProgress, BarsAndLines) {
    EXPECT_EQ(PercentBar(0, 10), "[..........]   0 %");
    EXPECT_EQ(PercentBar(55, 10), "[#####.....]  55 %");
    EXPECT_EQ(PercentBar(100, 10), "[##########] 100 %");
    EXPECT_EQ(PercentBar(-5, 10), PercentBar(0, 10));
    EXPECT_EQ(PercentBar(250, 10), PercentBar(100, 10));
    EXPECT_EQ(ProgressLine("a", 3, "/dev/pts/3", 10, 50, "", 80),
              "a    /dev/pts/3  " + PercentBar(50, 20));
    EXPECT_EQ(ProgressLine("S\xc3\xbc"
                           "d",
                           3, "simulator", 9, 0, "done", 80),
              "S\xc3\xbc"
              "d  simulator  done");
    EXPECT_EQ(ProgressLine("S\xc3\xbc"
                           "d",
                           3, "simulator", 9, 0, "done", 2),
              "S\xc3\xbc");
}

}  // namespace

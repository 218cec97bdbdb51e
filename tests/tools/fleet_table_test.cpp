/*
 * Checks what a fleet run is turned into for its reader: the text of each result, the table, the
 * JSON, the exit status and the progress lines. No process is started and no port is opened. Ran
 * and Overdue build results by hand, the tests adjust a few fields, and the formatting functions
 * are held to exact strings, so a changed space or word fails here. Each test makes its own
 * values, so the tests can run in any order.
 */
#include "tools/kmrtool/fleet_table.h"

#include "tools/kmrtool/fleet_progress.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

namespace {

// The result counts as started; a test that needs one that never started takes a default
// ControllerResult instead. The signal, output and seconds keep their defaults until a test sets
// them.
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

// Works on a copy and leaves status, signal and written alone, so a case can combine a passed
// bound with any other ending.
ControllerResult Overdue(ControllerResult r, double bound) {
    r.overdue = true;
    r.boundSeconds = bound;
    return r;
}

TEST(FleetTable, ResultSaysHowEachControllerEnded) {
    // Only the send rows say whether the program was written: past its bound, a send reads
    // "stopped, not written", a position just "stopped".
    const FleetJob send{"send", true, "", false, "", {}};
    const FleetJob position{"position", false, "position", false, "", {}};
    ControllerResult killed = Ran(1, "", true);
    killed.signal = SIGKILL;
    // Both causes at once: the interruption has to lead the text, with the signal given as its
    // detail.
    ControllerResult interruptedKilled = Ran(1, "", false, true);
    interruptedKilled.signal = SIGKILL;
    ControllerResult notStarted;
    notStarted.reason = "no process: Resource temporarily unavailable";
    ControllerResult at1234 = Ran(0, "");
    at1234.output = "1234";
    const FleetJob compare{"compare", false, "", true, "A.KMZ", {}};
    ControllerResult equal = Ran(0, "");
    equal.output = R"({"equal": true, "header": [], "tracks": []})";
    // Status 1 without a reason would read "failed (status 1)" for position; for compare the
    // differences in the output have to be told instead.
    ControllerResult different = Ran(1, "");
    different.output =
        R"({"equal": false, "header": [{"field": "zeroPoint"}, {"field": "codeRise"}],
            "descriptions": [{"track": 1}, {"track": 2}], "tracksComparable": false,
            "tracks": []})";
    ControllerResult tracks = Ran(1, "");
    // Leaves out header, descriptions and tracksComparable, so the text has to cope with absent
    // keys and must not report the tracks as not comparable.
    tracks.output = R"({"equal": false, "tracks": [{"track": 3}, {"track": 5}]})";
    struct Case {
        const char* what;
        ControllerResult result;
        // Only a reference: the jobs have to outlive the array of cases.
        const FleetJob& job;
        std::string text;
    };
    // Where several facts hold, these rows fix which one wins. Status 0 beats the interrupted
    // flag, so a send that still finished is plain "done". The bound is shown with one decimal:
    // 23.84 becomes 23.8.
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
    // A number without a name of its own is still shown, as the number.
    EXPECT_EQ(SignalName(64), "signal 64");
}

// The columns line up by characters, names are made safe for the terminal, and a port without a
// name is shown by its safe form.
TEST(FleetTable, ColumnsLineUp) {
    ControllerResult a = Ran(0, "");
    // The literal is split before the d because a hex escape takes in every hex digit that
    // follows, and d is one. The name has 10 characters in 11 bytes, so padding by bytes would
    // shift its row by one column.
    a.port = {"/dev/pts/3",
              "Presse S\xc3\xbc"
              "d",
              1};
    a.seconds = 4.714;
    ControllerResult b = Ran(1, "send failed: no answer at the opening handshake");
    b.port = {"tcp://10.0.0.5:4001", "", 0};
    b.seconds = 3.65;
    ControllerResult c = Ran(0, "");
    // The control byte has to come out as the four visible characters \x07, and these count for
    // the padding: 8 characters, then 11 spaces up to the port column at 19.
    c.port = {"/dev/pts/4", "bell\x07", 2};
    const std::string table = FleetTable({a, b, c}, {"send", true, "", false, "", {}});
    // The seconds before the result, the result unpadded: no line ends in spaces.
    EXPECT_EQ(table,
              "name               port                 seconds  result\n"
              "Presse S\xc3\xbc"
              "d         /dev/pts/3              4.71  done\n"
              "tcp-10.0.0.5-4001  tcp://10.0.0.5:4001     3.65  send failed: no answer at the "
              "opening handshake\n"
              "bell\\x07           /dev/pts/4              0.00  done\n");
    const nlohmann::ordered_json json = FleetJson({a, b}, {"send", true, "", false, "", {}});
    EXPECT_EQ(json["ok"], false);
    EXPECT_EQ(json["controllers"][0]["name"],
              "Presse S\xc3\xbc"
              "d");
    // The number itself is rounded to two decimals, 4.714 to 4.71, not just its printed form.
    EXPECT_EQ(json["controllers"][0]["seconds"], 4.71);
    EXPECT_EQ(json["controllers"][1]["name"], "tcp-10.0.0.5-4001");
    EXPECT_EQ(json["controllers"][1]["written"], false);
}

// A controller not reached at all outweighs any other failure, so that a nightly script sees
// it; one that was stopped past its bound or killed is a failed job, whatever its status said.
TEST(FleetTable, TheFleetsStatus) {
    ControllerResult notStarted;
    notStarted.reason = "no program press-3.KMZ in programs/";
    // Status 3 alone would make the fleet's status 3; the signal has to bring it down to 1.
    ControllerResult killedUnreached = Ran(3, "");
    killedUnreached.signal = SIGKILL;
    const ControllerResult overdueUnreached = Overdue(Ran(3, ""), 23.8);
    struct Case {
        const char* what;
        std::vector<ControllerResult> results;
        int status;
    };
    // A row's 2 becomes 1 for the fleet. The statuses 1, 3, 0 give 3, so neither the first nor the
    // last row decides.
    const Case cases[] = {
        {"all done", {Ran(0, ""), Ran(0, "")}, 0},
        {"one failed", {Ran(0, ""), Ran(1, "send failed")}, 1},
        {"one not started", {Ran(0, ""), notStarted}, 1},
        {"a compare that could not read", {Ran(2, "compare failed"), Ran(0, "")}, 1},
        {"one not reached", {Ran(0, ""), Ran(3, "the port could not be opened")}, 3},
        {"one not reached after one failed", {Ran(1, ""), Ran(3, ""), Ran(0, "")}, 3},
        {"killed", {killedUnreached}, 1},
        {"overdue", {overdueUnreached}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FleetStatus(c.results), c.status);
        // The send job serves even the compare case, as only "ok" is looked at here.
        const nlohmann::ordered_json json = FleetJson(c.results, {"send", true, "", false, "", {}});
        EXPECT_EQ(json["ok"], c.status == 0);
    }
}

// The bar stays within its width whatever percentage comes, and a line never passes the
// terminal's width, cut by characters rather than bytes.
TEST(FleetProgress, BarsAndLines) {
    EXPECT_EQ(PercentBar(0, 10), "[..........]   0 %");
    // Cells are rounded down: 55 % of 10 is 5.5, drawn as 5.
    EXPECT_EQ(PercentBar(55, 10), "[#####.....]  55 %");
    EXPECT_EQ(PercentBar(100, 10), "[##########] 100 %");
    EXPECT_EQ(PercentBar(-5, 10), PercentBar(0, 10));
    EXPECT_EQ(PercentBar(250, 10), PercentBar(100, 10));
    // The name is padded to 3 and the port to 10, with two spaces after each; an empty step takes
    // no column.
    EXPECT_EQ(ProgressLine("a", 3, "/dev/pts/3", 10, "", 50, "", 80),
              "a    /dev/pts/3  " + PercentBar(50, 20));
    // The step's name in a column of its own, so that the bars of all steps line up.
    EXPECT_EQ(ProgressLine("a", 3, "/dev/pts/3", 10, "write", 50, "", 80),
              "a    /dev/pts/3  write  " + PercentBar(50, 20));
    EXPECT_EQ(ProgressLine("a", 3, "/dev/pts/3", 10, "verify", 50, "", 80),
              "a    /dev/pts/3  verify " + PercentBar(50, 20));
    // A result text takes the place of both step and bar, so "verify" must not appear.
    EXPECT_EQ(ProgressLine("S\xc3\xbc"
                           "d",
                           3, "simulator", 9, "verify", 0, "done", 80),
              "S\xc3\xbc"
              "d  simulator  done");
    // Two columns hold S and ü, which are three bytes; a cut after two bytes would split the ü.
    EXPECT_EQ(ProgressLine("S\xc3\xbc"
                           "d",
                           3, "simulator", 9, "", 0, "done", 2),
              "S\xc3\xbc");
}

}  // namespace

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/variant.h"
#include "tests/support/examples.h"
#include "tests/support/kmr_sim_process.h"
#include "tests/support/ser2net_process.h"
#include "tests/support/syscall_faults.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;

// Runs kmrtool with the arguments (already quoted for the shell), after a prefix that runs it
// (strace, another user) when given.
ToolRun Kmrtool(const std::string& arguments, const std::string& prefix = "") {
    return RunTool(prefix + KMRTOOL_PATH, arguments);
}

fs::path TempFile(const std::string& name) {
    return fs::temp_directory_path() / (std::to_string(getpid()) + "-" + name);
}

TEST(KmrtoolDevice, EveryCommandAgainstTheBuiltInSimulator) {
    EXPECT_EQ(Kmrtool("send " + ExamplePath("GRAY8") + " --port simulator").status, 0);
    const ToolRun position = Kmrtool("position --port simulator");
    EXPECT_EQ(position.status, 0);
    const int value = std::stoi(position.out);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 4095);
    EXPECT_EQ(Kmrtool("zero 4096 --port simulator").status, 0);
    const fs::path out = TempFile(ProgramFileName("EMPTY"));
    EXPECT_EQ(Kmrtool("receive --port simulator -o " + out.string()).status, 0);
    EXPECT_EQ(Kmrtool("info " + out.string()).status, 0);  // a program file the tool reads
    fs::remove(out);
}

// A program read back over a pseudo-terminal is the one the controller holds, byte for byte
// in its tracks; the file goes through a temporary file, nothing else is left beside it.
TEST(KmrtoolDevice, ReceiveWritesTheControllersProgram) {
    KmrSimProcess sim({"--program", ExamplePath("GRAY8"), "--speed", "0"});
    ASSERT_FALSE(sim.path.empty());
    const fs::path folder = TempFile("receive");
    fs::create_directories(folder);
    const fs::path out = folder / ProgramFileName("BACK");
    const ToolRun run = Kmrtool("receive --port " + sim.path + " -o " + out.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty());  // no progress bar: standard error is not a terminal
    const ToolRun original = Kmrtool("areas " + ExamplePath("GRAY8"));
    const ToolRun back = Kmrtool("areas " + out.string());
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.out, original.out);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);
    const ToolRun position = Kmrtool("position --port " + sim.path);
    EXPECT_EQ(position.out, "0\n");
    fs::remove_all(folder);
    EXPECT_EQ(sim.Stop(), 0);
}

// Status 1 for a job that failed on a controller that answered, 3 when not one byte came: a
// script tells a controller that is off from one that misbehaves.
TEST(KmrtoolDevice, FailuresSayWhichStepAndWhy) {
    struct Case {
        const char* fault;
        std::string arguments;
        const char* reason;
        int status = 1;
    };
    const fs::path out = TempFile(ProgramFileName("NOT"));
    const Case cases[] = {
        {"wrong-byte:-:0", "send " + ExamplePath("GRAY8"),
         "kmrtool: send failed: a wrong byte (0x15 instead of ACK) at the opening handshake\n"},
        {"wrong-byte:P:0", "position",
         "kmrtool: position failed: a wrong byte (0x15 instead of ACK) at the opening "
         "handshake\n"},
        {"wrong-byte:W:5", "send " + ExamplePath("GRAY8"),
         "kmrtool: send failed: a wrong byte (0x15 instead of ACK) at block 4\n"},
        {"wrong-byte:P:4:0x07", "position",
         "kmrtool: position failed: a wrong byte (0x07 instead of ACK) at the closing "
         "handshake\n"},
        {"wrong-byte:N:2", "zero 12",
         "kmrtool: zero failed: a wrong byte (0x15 instead of ACK) at the closing handshake\n"},
        {"no-answer:-:0", "receive -o " + out.string(),
         "kmrtool: receive failed: no answer within 3.6 s at the opening handshake\n", 3},
        // The STX was answered: the controller was reached.
        {"no-answer:W:1", "send " + ExamplePath("GRAY8"),
         "kmrtool: send failed: no answer within 3.6 s at the opening handshake\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        KmrSimProcess sim({"--fault", c.fault});
        ASSERT_FALSE(sim.path.empty());
        const ToolRun run = Kmrtool(c.arguments + " --port " + sim.path);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.rfind(c.reason, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    }
    EXPECT_FALSE(fs::exists(out));
    const ToolRun missing = Kmrtool("position --port /dev/kmr-no-such-port");
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err.rfind("kmrtool: the port could not be opened: /dev/kmr-no-such-port", 0),
              0u);
    EXPECT_EQ(Kmrtool("zero 0 --port simulator").status, 1);
    EXPECT_EQ(Kmrtool("receive --port simulator").status, 2);  // no -o
}

// A damaged block (the first, a middle, the last of the variant's image: 131 blocks of 32 bytes
// in the S variant, 261 in the others): the read runs to its end; without --accept-damaged one
// line names the block and nothing is written, with it the program is written and standard
// error still says so.
TEST(KmrtoolDevice, ReceiveOfADamagedBlock) {
    const fs::path folder = TempFile("damaged");
    fs::create_directories(folder);
    const fs::path out = folder / ProgramFileName("BACK");
    const std::string original = Kmrtool("areas " + ExamplePath("GRAY8")).out;
    const int blocks = IsSVariant ? 131 : 261;
    for (const int block : {0, blocks / 2, blocks - 1}) {
        SCOPED_TRACE(block);
        KmrSimProcess sim({"--program", ExamplePath("GRAY8"), "--speed", "0", "--fault",
                           "bad-check:R:" + std::to_string(block)});
        ASSERT_FALSE(sim.path.empty());
        const std::string damaged = "1 of " + std::to_string(blocks) +
                                    " blocks came with a bad check byte (block " +
                                    std::to_string(block + 1) + ")";
        const ToolRun refused = Kmrtool("receive --port " + sim.path + " -o " + out.string());
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "kmrtool: receive failed: " + damaged +
                                   "; nothing written (--accept-damaged writes it)\n");
        EXPECT_TRUE(fs::is_empty(folder));
        // The controller finished its exchange: it answers the next one at once.
        EXPECT_EQ(Kmrtool("position --port " + sim.path).out, "0\n");

        const ToolRun taken =
            Kmrtool("receive --accept-damaged --port " + sim.path + " -o " + out.string());
        EXPECT_EQ(taken.status, 0);
        EXPECT_EQ(taken.err,
                  "kmrtool: " + damaged + "; written to " + out.string() + " all the same\n");
        // Only the check byte was wrong: the program is the controller's.
        EXPECT_EQ(Kmrtool("areas " + out.string()).out, original);
        fs::remove(out);
        // zero reads the position count from the first block: it sets no zero point on a
        // damaged one.
        const ToolRun zero = Kmrtool("zero 12 --port " + sim.path);
        EXPECT_EQ(zero.status, block == 0 ? 1 : 0);
        if (block == 0) {
            EXPECT_EQ(zero.err, "kmrtool: zero failed: reading the controller's position count: " +
                                    damaged + "\n");
        }
    }
    EXPECT_EQ(Kmrtool("position --accept-damaged --port simulator").status, 2);  // receive only
    fs::remove_all(folder);
}

// A controller that thinks longer than its own one second of silence before every answer, but
// answers within the client's time-out, still serves every exchange.
TEST(KmrtoolDevice, ASlowControllerStillAnswers) {
    KmrSimProcess sim({"--delay", "1100", "--speed", "0"});
    ASSERT_FALSE(sim.path.empty());
    const ToolRun position = Kmrtool("position --port " + sim.path);
    EXPECT_EQ(position.status, 0) << position.err;
    EXPECT_EQ(position.out, "0\n");
}

// The GRAY8 sample with 360 positions and a zero point (from 0) of 1999, far beyond them.
fs::path ZeroBeyondTheCount(const fs::path& folder) {
    std::ifstream in(ExamplePath("GRAY8"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr std::size_t record = 120;
    bytes[record + 160] = static_cast<char>(360 & 0xFF);
    bytes[record + 161] = static_cast<char>(360 >> 8);
    bytes[record + 196] = static_cast<char>(1999 & 0xFF);
    bytes[record + 197] = static_cast<char>(1999 >> 8);
    const fs::path path = folder / ProgramFileName("Z1999");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string ZeroPointOf(const fs::path& file) {
    const std::string info = Kmrtool("info " + file.string()).out;
    const std::size_t at = info.find("\"zeroPoint\": ");
    return at == std::string::npos ? "" : info.substr(at + 13, info.find(',', at) - at - 13);
}

// The zero point keeps to the controller's positions: a file beyond them loads as the same
// place on the shaft and says so, the controller serves it, and kmrtool zero refuses a zero
// point beyond the controller's own count, so that its program always reads back.
TEST(KmrtoolDevice, ZeroPointKeepsToThePositionCount) {
    const fs::path folder = TempFile("zero");
    fs::create_directories(folder);
    const fs::path file = ZeroBeyondTheCount(folder);
    const ToolRun info = Kmrtool("info " + file.string());
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.err, "kmrtool: " + file.string() +
                            ": The zero point 2000 lies beyond the position count 360; it is "
                            "taken as 200, the same place on the shaft.\n");
    EXPECT_EQ(ZeroPointOf(file), "199");

    KmrSimProcess sim({"--program", file.string(), "--speed", "0"});
    ASSERT_FALSE(sim.path.empty());
    const fs::path back = folder / ProgramFileName("BACK");
    EXPECT_EQ(Kmrtool("receive --port " + sim.path + " -o " + back.string()).status, 0);
    EXPECT_EQ(ZeroPointOf(back), "199");

    const ToolRun beyond = Kmrtool("zero 2000 --port " + sim.path);
    EXPECT_EQ(beyond.status, 1);
    EXPECT_EQ(beyond.err,
              "kmrtool: zero: 2000 lies beyond the controller's position count 360 (the zero "
              "point is 1 to 360)\n");
    EXPECT_EQ(Kmrtool("zero 361 --port " + sim.path).status, 1);
    EXPECT_EQ(Kmrtool("receive --port " + sim.path + " -o " + back.string()).status, 0);
    EXPECT_EQ(ZeroPointOf(back), "199");  // the refused zero points did not reach it

    EXPECT_EQ(Kmrtool("zero 360 --port " + sim.path).status, 0);
    EXPECT_EQ(Kmrtool("receive --port " + sim.path + " -o " + back.string()).status, 0);
    EXPECT_EQ(ZeroPointOf(back), "359");
    EXPECT_EQ(sim.Stop(), 0);
    fs::remove_all(folder);
}

// Bytes that an earlier client left unread, or that came too late for it, are no answer to
// the next program that opens the port.
TEST(KmrtoolDevice, StaleBytesOnTheLineAreNotTakenAsReplies) {
    KmrSimProcess sim({"--speed", "0"});
    ASSERT_FALSE(sim.path.empty());
    const int client = open(sim.path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(client, 0);
    const char stx[4] = {2, 2, 2, 2};  // four ACKs come back, never read
    ASSERT_EQ(write(client, stx, sizeof stx), 4);
    int waiting = 0;
    const auto start = std::chrono::steady_clock::now();
    while (ioctl(client, FIONREAD, &waiting) == 0 && waiting < 4 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(waiting, 4);
    close(client);
    const ToolRun position = Kmrtool("position --port " + sim.path);
    EXPECT_EQ(position.status, 0) << position.err;
    EXPECT_EQ(position.out, "0\n");
    EXPECT_EQ(sim.Stop(), 0);

    // The position bytes come 5 s late, after the query has given up on them.
    KmrSimProcess late({"--speed", "0", "--fault", "delay:P:2:5000"});
    ASSERT_FALSE(late.path.empty());
    const ToolRun timedOut = Kmrtool("position --port " + late.path);
    EXPECT_EQ(timedOut.status, 1);
    EXPECT_EQ(timedOut.err,
              "kmrtool: position failed: no answer within 3.6 s at the position bytes\n");
    const ToolRun zero = Kmrtool("zero 12 --port " + late.path);
    EXPECT_EQ(zero.status, 0) << zero.err;
    EXPECT_EQ(late.Stop(), 0);
}

// The shaft turns from kmr-sim's start, not from the first question: the position tells the
// whole time since the start, which the test measures around it. The question comes a while
// after the start, so that a shaft that began with the question would stand well short of it.
TEST(KmrtoolDevice, TheShaftTurnsFromTheStart) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    constexpr int PositionsPerSecond = 100;  // a revolution in 41 s: no wrap on a busy machine
    const auto beforeStart = std::chrono::steady_clock::now();
    KmrSimProcess sim({"--speed", std::to_string(PositionsPerSecond)});
    ASSERT_FALSE(sim.path.empty());
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(milliseconds(300));
    const auto asked = std::chrono::steady_clock::now();
    const ToolRun position = Kmrtool("position --port " + sim.path);
    const auto answered = std::chrono::steady_clock::now();
    ASSERT_EQ(position.status, 0) << position.err;
    const auto turned = [](auto from, auto to) {
        return static_cast<int>(duration_cast<milliseconds>(to - from).count() *
                                PositionsPerSecond / 1000);
    };
    const int value = std::stoi(position.out);
    EXPECT_GE(value, turned(started, asked) - 1);
    EXPECT_LE(value, turned(beforeStart, answered) + 1);
    EXPECT_EQ(sim.Stop(), 0);
}

// The contents of a regular file; empty for anything else (a device may never end).
std::string ReadText(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A save that fails names the file and the cause as the editor does, keeps the old file and
// leaves no temporary file beside it.
TEST(KmrtoolDevice, ReceiveSaysWhyTheFileCannotBeSaved) {
    const fs::path folder = TempFile("receive-fails");
    const bool root = geteuid() == 0;
    struct Case {
        const char* name;
        std::string target;  // in folder
        std::function<void(const fs::path& target)> make;
        std::string prefix;
        const char* reason;
        bool needsStrace;
        const char* named = nullptr;  // the file the message names, when not target: a link's end
    };
    const auto oldFile = [](const fs::path& target) { std::ofstream(target) << "old"; };
    const std::string longName(static_cast<std::size_t>(pathconf("/tmp", _PC_NAME_MAX)) + 1, 'n');
    const Case cases[] = {
        {"missing folder", "none/" + ProgramFileName("BACK"), [](const fs::path&) {}, "",
         "No such file or directory", false},
        {"name too long", longName, [](const fs::path&) {}, "", "File name too long", false},
        {"write-protected file", ProgramFileName("BACK"),
         [&oldFile](const fs::path& target) {
             oldFile(target);
             fs::permissions(target, fs::perms(0444));
         },
         "", "Permission denied", false},
        {"folder in its place", ProgramFileName("BACK"),
         [](const fs::path& target) { fs::create_directory(target); }, "", "Is a directory", false},
        {"device in its place", ProgramFileName("BACK"),
         [](const fs::path& target) { fs::create_symlink("/dev/full", target); }, "",
         "not a regular file", false, "/dev/full"},
        // Root writes into any folder; another user does not.
        {"read-only folder", "ro/" + ProgramFileName("BACK"),
         [&oldFile](const fs::path& target) {
             fs::create_directory(target.parent_path());
             oldFile(target);
             fs::permissions(target, fs::perms(0666));
             fs::permissions(target.parent_path(), fs::perms(0555));
         },
         root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "", "Permission denied",
         false},
        {"disk full on fsync", ProgramFileName("BACK"), oldFile, Failing("fsync", "ENOSPC"),
         "No space left on device", true},
        {"I/O error on fsync", ProgramFileName("BACK"), oldFile, Failing("fsync", "EIO"),
         "Input/output error", true},
        {"rename across file systems", ProgramFileName("BACK"), oldFile, Failing("rename", "EXDEV"),
         "Invalid cross-device link", true},
    };
    // Failing writes are left to the file layer's own tests: a sanitized build writes to probe
    // memory, so the first write is not always the save's.
    const bool strace = StraceWorks();
    std::string untraced;  // the rows that need strace where it cannot trace
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsStrace && !strace) {
            untraced += (untraced.empty() ? "" : ", ") + std::string(c.name);
            continue;
        }
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms(0755));
        const fs::path target = folder / c.target;
        c.make(target);
        const std::string old = ReadText(target);
        std::vector<std::string> before;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            before.push_back(entry.path().string());
        }

        const ToolRun run = Kmrtool("receive --port simulator -o " + target.string(), c.prefix);

        EXPECT_EQ(run.status, 1);
        const std::string named = c.named != nullptr ? c.named : target.string();
        EXPECT_EQ(run.err, "kmrtool: " + named + ": Error creating file (" + c.reason + ")\n");
        EXPECT_EQ(ReadText(target), old);
        std::vector<std::string> after;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            after.push_back(entry.path().string());
        }
        EXPECT_EQ(after, before);
        if (fs::exists(folder / "ro")) {
            fs::permissions(folder / "ro", fs::perms(0755));
        }
    }
    fs::remove_all(folder);
    if (!untraced.empty()) {
        GTEST_SKIP() << "strace cannot trace here, so these rows did not run: " << untraced;
    }
}

// The simulator refuses what is not a program file at once, naming the reason.
TEST(KmrtoolDevice, SimulatorRefusesAProgramThatIsNotARegularFile) {
    const fs::path fifo = TempFile("program-fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path err = TempFile("program-err");
    for (const std::string& program :
         {fifo.string(), std::string("/dev/zero"), std::string("/tmp")}) {
        SCOPED_TRACE(program);
        const std::string command = "timeout 10 " + std::string(KMR_SIM_PATH) + " --program " +
                                    program + " 2>" + err.string();
        const int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(ReadText(err),
                  "kmr-sim: " + program + ": the program cannot be loaded (not a regular file)\n");
    }
    fs::remove(fifo);
    fs::remove(err);
}

// The controller killed while kmrtool waits for its answer: the command ends at once, naming
// the device and the cause.
TEST(KmrtoolDevice, LostLineEndsTheCommandAtOnceAndSaysSo) {
    KmrSimProcess sim({"--speed", "0", "--fault", "no-answer:-:0"});
    ASSERT_FALSE(sim.path.empty());
    std::thread killer([&sim] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        sim.StopWithin(SIGKILL, std::chrono::milliseconds(2000));
    });
    const auto start = std::chrono::steady_clock::now();
    const ToolRun run = Kmrtool("position --port " + sim.path);
    const auto took = std::chrono::steady_clock::now() - start;
    killer.join();
    EXPECT_EQ(run.status, 3);  // not one byte came before
    EXPECT_EQ(run.err,
              "kmrtool: position failed: line lost: " + sim.path + ": the device hung up\n");
    EXPECT_LT(took, std::chrono::milliseconds(2500));  // the reply time-out is 3641 ms
}

// A port that does not open is told with the advice that fits it: a device no group may open,
// and one that another program holds.
TEST(KmrtoolDevice, PortThatDoesNotOpenGetsTheFittingAdvice) {
    KmrSimProcess sim({"--speed", "0", "--fault", "no-answer:-:0"});
    ASSERT_FALSE(sim.path.empty());

    // Root may open anything, so it asks as another user; others lock themselves out.
    const bool root = geteuid() == 0;
    const unsigned mode = root ? 0620 : 0020;
    ASSERT_EQ(chmod(sim.path.c_str(), mode), 0);
    const ToolRun denied =
        Kmrtool("position --port " + sim.path,
                root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "");
    char modeText[8];
    std::snprintf(modeText, sizeof modeText, "%04o", mode);
    EXPECT_EQ(denied.status, 3);
    EXPECT_EQ(denied.err, "kmrtool: the port could not be opened: " + sim.path +
                              ": Permission denied. No group may open the device (mode " +
                              modeText +
                              "): ask the administrator for a udev rule that gives it to the "
                              "group dialout.\n");
    ASSERT_EQ(chmod(sim.path.c_str(), 0620), 0);

    // The first command waits out the silent controller, holding the port.
    std::thread holder([&sim] {
        const std::string command =
            std::string(KMRTOOL_PATH) + " position --port " + sim.path + " >/dev/null 2>&1";
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 3);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const ToolRun busy = Kmrtool("position --port " + sim.path);
    holder.join();
    EXPECT_EQ(busy.status, 3);
    EXPECT_EQ(busy.err.rfind("kmrtool: the port could not be opened: " + sim.path + ": ", 0), 0u)
        << busy.err;
    EXPECT_NE(busy.err.find(". Another program is using the device. End it, or choose another "
                            "port.\n"),
              std::string::npos)
        << busy.err;
}

// A controller behind a serial device server, raw and with the COM port option: the port value
// goes wherever a device does, and kmrtool ports tells whether the server answers.
TEST(KmrtoolDevice, ControllerBehindASerialDeviceServer) {
    KmrSimProcess sim({"--program", ExamplePath("GRAY8"), "--speed", "0"});
    ASSERT_FALSE(sim.path.empty());
    const struct {
        const char* accepter;
        const char* scheme;
    } kinds[] = {{"tcp", "tcp://"}, {"telnet(rfc2217)", "rfc2217://"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.scheme);
        Ser2netProcess server(kind.accepter, sim.path);
        ASSERT_NE(server.port, 0);
        const std::string port =
            std::string(kind.scheme) + "127.0.0.1:" + std::to_string(server.port);
        const ToolRun ports = Kmrtool("ports " + port);
        EXPECT_EQ(ports.status, 0) << ports.out;
        EXPECT_NE(ports.out.find("  may open     yes\n"), std::string::npos) << ports.out;
        EXPECT_EQ(Kmrtool("send " + ExamplePath("GRAY8") + " --port " + port).status, 0);
        const fs::path out = TempFile(ProgramFileName("SERVED"));
        const ToolRun receive = Kmrtool("receive --port " + port + " -o " + out.string());
        EXPECT_EQ(receive.status, 0) << receive.err;
        EXPECT_EQ(Kmrtool("areas " + out.string()).out,
                  Kmrtool("areas " + ExamplePath("GRAY8")).out);
        fs::remove(out);
        EXPECT_EQ(Kmrtool("position --port " + port).status, 0);
        server.Stop();
        const ToolRun gone = Kmrtool("position --port " + port);
        EXPECT_EQ(gone.status, 3);
        EXPECT_EQ(gone.err, "kmrtool: the port could not be opened: " + port +
                                ": 127.0.0.1, port " + std::to_string(server.port) +
                                ": Connection refused\n");
        const ToolRun refused = Kmrtool("ports " + port);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.out.find("  fix          127.0.0.1, port " + std::to_string(server.port) +
                                   ": Connection refused\n"),
                  std::string::npos)
            << refused.out;
    }
}

}  // namespace

// kmrtool's device commands for many controllers at once, against kmr-sim processes on
// pseudo-terminals: the table, the controllers' programs afterwards, a folder of programs, the
// exit statuses, Ctrl+C, a controller's process that dies, and the progress lines (for one
// controller too).

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/argument_list.h"
#include "tests/support/examples.h"
#include "tests/support/kmr_sim_process.h"
#include "tests/support/tool_process.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A controller left in the middle of an exchange starts over when the next byte comes after a
// second of silence on its line: an exchange with it has to wait that long after the last one.
constexpr auto ControllerStartsOver = std::chrono::milliseconds(1100);
// How long the tests wait at most for what kmrtool shows, however busy the machine.
constexpr auto ShownWithin = std::chrono::seconds(20);

ToolRun Kmrtool(const std::string& arguments) {
    return RunTool(KMRTOOL_PATH, arguments);
}

fs::path TempPath(const std::string& name) {
    return fs::temp_directory_path() / ("fleet-" + std::to_string(getpid()) + "-" + name);
}

// The file stem of a pseudo-terminal's controller: "/dev/pts/3" is "pts-3".
std::string StemOf(const std::string& pseudoTerminal) {
    return "pts-" + pseudoTerminal.substr(9);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string Areas(const std::string& file) {
    return Kmrtool("areas " + file).out;
}

// The program a controller holds, as kmrtool areas shows it; empty when it cannot be read.
std::string ProgramOf(const std::string& port) {
    const fs::path file = TempPath(ProgramFileName("BACK"));
    const ToolRun run = Kmrtool("receive --port " + port + " -o " + file.string());
    const std::string areas = run.status == 0 ? Areas(file.string()) : "";
    fs::remove(file);
    return areas;
}

std::string EmptyProgram() {
    static const std::string areas = ProgramOf("simulator");  // it starts with an empty one
    return areas;
}

std::string Ports(const std::vector<std::string>& ports) {
    std::string arguments;
    for (const std::string& port : ports) {
        arguments += " --port " + port;
    }
    return arguments;
}

// kmrtool started directly, its standard output and error into files or to a terminal.
class KmrtoolProcess : public ToolProcess {
  public:
    explicit KmrtoolProcess(const std::vector<std::string>& arguments, int errFd = -1,
                            int outFd = -1)
        : ToolProcess(KMRTOOL_PATH, arguments, errFd, outFd) {}
};

// A pseudo-terminal for kmrtool's standard error (and output), read as kmrtool writes to it, so
// that a test can wait for what the progress lines show (a controller's send under way, or
// done) or take all that kmrtool showed.
class Terminal {
  public:
    // Neither side is handed to the other programs the test starts, only to kmrtool.
    Terminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
            terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
        reader = std::thread([this] { Read(); });
    }
    ~Terminal() {
        CloseTerminal();
        stop = true;
        if (reader.joinable()) {
            reader.join();
        }
        if (master >= 0) {
            close(master);
        }
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool Ready() const { return master >= 0 && terminal >= 0; }
    // Once kmrtool has it, so that kmrtool's end ends the reading.
    void CloseTerminal() {
        if (terminal >= 0) {
            close(terminal);
            terminal = -1;
        }
    }

    // Whether what is shown satisfies seen, waiting up to ShownWithin for it.
    bool WaitFor(const std::function<bool(const std::string&)>& seen) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, ShownWithin, [&] { return seen(shown); });
    }
    std::string Shown() {
        const std::lock_guard<std::mutex> lock(mutex);
        return shown;
    }
    // Once kmrtool has it: all it shows until it ends, with the terminal's \r\n.
    std::string ShownUntilTheEnd() {
        CloseTerminal();
        reader.join();
        return shown;
    }

    int terminal = -1;  // the side kmrtool writes to

  private:
    // Until every writer has closed its side, or the test is done with what was shown.
    void Read() {
        char buffer[4096];
        while (master >= 0 && !stop) {
            pollfd readable{master, POLLIN, 0};
            if (poll(&readable, 1, 50) <= 0) {
                continue;
            }
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0) {
                return;
            }
            {
                const std::lock_guard<std::mutex> lock(mutex);
                shown.append(buffer, static_cast<std::size_t>(got));
            }
            changed.notify_all();
        }
    }

    int master = -1;
    std::atomic<bool> stop = false;
    std::mutex mutex;
    std::condition_variable changed;
    std::string shown;
    std::thread reader;
};

// Whether the port's progress line has shown a part of the program sent. The columns are as
// wide as the widest name and port, and the step may stand before the bar.
bool UnderWay(const std::string& shown, const std::string& port) {
    const std::regex line(port + R"( [^\n\x1b]*\[[#.]+\] +([0-9]+) %)");
    for (auto match = std::sregex_iterator(shown.begin(), shown.end(), line);
         match != std::sregex_iterator(); ++match) {
        if (std::stoi((*match)[1].str()) > 0) {
            return true;
        }
    }
    return false;
}

bool Done(const std::string& shown, const std::string& port) {
    return std::regex_search(shown, std::regex(port + " +done"));
}

// kmrtool processes that this test process inherited: orphans of a kmrtool that ended, or
// their zombies.
int LeftOverKmrtools() {
    int count = 0;
    for (const ToolProcess::ProcessEntry& p : ToolProcess::Processes()) {
        count += p.parent == getpid() && p.name == "kmrtool" ? 1 : 0;
    }
    return count;
}

struct Controller {
    std::vector<std::string> simulator;  // kmr-sim's options
    std::string result;                  // {port} stands for its port
    bool written;
    bool lostMidSend = false;  // its kmr-sim is killed while the send runs
};

std::string WithPort(std::string text, const std::string& port) {
    const std::size_t at = text.find("{port}");
    return at == std::string::npos ? text : text.replace(at, 6, port);
}

// Each fleet gets the GRAY8 sample; every controller starts with an empty program. The table
// tells each one's result, and each controller holds afterwards what its row says.
TEST(KmrtoolFleet, SendToFleets) {
    const std::vector<std::string> fast{"--speed", "0"};
    const std::vector<std::string> slow{"--speed", "0", "--line-timing"};
    const auto with = [&fast](const std::string& fault) {
        std::vector<std::string> options = fast;
        options.insert(options.end(), {"--fault", fault});
        return options;
    };
    const Controller good{fast, "done", true};
    struct Case {
        const char* name;
        std::vector<Controller> controllers;
    };
    const Case cases[] = {
        {"all good", {good, good, good}},
        {"one silent",
         {good,
          {with("no-answer:W:1"), "send failed: no answer within 3.6 s at the opening handshake",
           false},
          good}},
        {"one answering a wrong byte",
         {{with("wrong-byte:W:5"), "send failed: a wrong byte (0x15 instead of ACK) at block 4",
           false},
          good,
          good}},
        {"one lost mid-send",
         {good, good, {slow, "send failed: line lost: {port}: the device hung up", false, true}}},
    };
    const std::string gray8 = Areas(ExamplePath("GRAY8"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<KmrSimProcess>> simulators;
        std::vector<std::string> ports;
        for (const Controller& controller : c.controllers) {
            simulators.push_back(std::make_unique<KmrSimProcess>(controller.simulator));
            ASSERT_FALSE(simulators.back()->path.empty());
            ports.push_back(simulators.back()->path);
        }
        const auto lost = std::find_if(c.controllers.begin(), c.controllers.end(),
                                       [](const Controller& one) { return one.lostMidSend; });
        ToolRun run{};
        if (lost == c.controllers.end()) {
            run = Kmrtool("send " + ExamplePath("GRAY8") + Ports(ports) + " --json");
            EXPECT_EQ(run.err, "");  // no progress lines: standard error is no terminal
        } else {
            // Its controller is killed once its progress line shows the send under way.
            const std::size_t i = static_cast<std::size_t>(lost - c.controllers.begin());
            Terminal terminal;
            std::vector<std::string> arguments{"send", ExamplePath("GRAY8"), "--json"};
            for (const std::string& port : ports) {
                arguments.insert(arguments.end(), {"--port", port});
            }
            KmrtoolProcess tool(arguments, terminal.terminal);
            terminal.CloseTerminal();
            ASSERT_GT(tool.pid, 0);
            EXPECT_TRUE(terminal.WaitFor([&](const std::string& shown) {
                return UnderWay(shown, ports[i]);
            })) << terminal.Shown();
            simulators[i]->StopWithin(SIGKILL, std::chrono::milliseconds(2000));
            run.status =
                tool.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(ShownWithin));
            run.out = tool.Out();
        }
        const auto ended = Clock::now();
        bool allGood = true;
        for (const Controller& controller : c.controllers) {
            allGood = allGood && controller.written;
        }
        EXPECT_EQ(run.status, allGood ? 0 : 1);
        const nlohmann::json table = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_TRUE(table.is_object()) << run.out;
        EXPECT_EQ(table["command"], "send");
        EXPECT_EQ(table["ok"], allGood);
        ASSERT_EQ(table["controllers"].size(), c.controllers.size()) << run.out;
        for (std::size_t i = 0; i < c.controllers.size(); ++i) {
            SCOPED_TRACE(ports[i]);
            const Controller& controller = c.controllers[i];
            const nlohmann::json& row = table["controllers"][i];
            EXPECT_EQ(row["port"], ports[i]);
            EXPECT_EQ(row["result"], WithPort(controller.result, ports[i]));
            EXPECT_EQ(row["ok"], controller.written);
            EXPECT_EQ(row["written"], controller.written);
        }
        // The programs afterwards: those written at once, those left in the middle of their
        // exchange once their line has been quiet long enough.
        for (const bool written : {true, false}) {
            if (!written) {
                std::this_thread::sleep_until(ended + ControllerStartsOver);
            }
            for (std::size_t i = 0; i < c.controllers.size(); ++i) {
                const Controller& controller = c.controllers[i];
                if (controller.written == written && !controller.lostMidSend) {
                    SCOPED_TRACE(ports[i]);
                    EXPECT_EQ(ProgramOf(ports[i]), written ? gray8 : EmptyProgram());
                }
            }
        }
    }
}

// The same port twice, in any spelling, is refused before any controller hears a byte; so are
// files that would have the same name, and a ports file with a bad line.
TEST(KmrtoolFleet, RefusedBeforeAnythingIsSent) {
    KmrSimProcess a({"--speed", "0"});
    KmrSimProcess b({"--speed", "0"});
    ASSERT_FALSE(a.path.empty());
    ASSERT_FALSE(b.path.empty());
    const std::string twice = "/dev//" + a.path.substr(5);
    const fs::path portsFile = TempPath("ports");
    const fs::path folder = TempPath("received");
    fs::create_directories(folder);
    const fs::path link = TempPath("by-id-link");
    fs::create_symlink(b.path, link);
    const std::string ports = portsFile.string();
    struct Case {
        std::string arguments;
        std::string err;
        std::string portsText = "";  // written into the ports file first
    };
    const Case cases[] = {
        {"send " + ExamplePath("GRAY8") + Ports({a.path, b.path, twice}),
         "kmrtool send: the same port twice: " + a.path + " (--port) and " + twice + " (--port)\n"},
        {"send " + ExamplePath("GRAY8") + Ports({b.path, a.path, link.string()}),
         "kmrtool send: the same port twice: " + b.path + " (--port) and " + link.string() +
             " (--port)\n"},
        {"send " + ExamplePath("GRAY8") + " --port " + b.path + " --ports " + ports,
         "kmrtool send: the same port twice: " + b.path + " (--port) and " + b.path + " (line 4)\n",
         "# the hall\n" + a.path + " left\n\n" + b.path + " right\n"},
        {"receive -o " + folder.string() + " --ports " + ports,
         "kmrtool receive: two controllers' files would have the same name press-1: " + a.path +
             " (line 1) and " + b.path + " (line 2); give them names in a ports file\n",
         a.path + " press/1\n" + b.path + " press 1\n"},
        {"position --ports " + ports,
         "kmrtool position: " + ports +
             ": line 2: tcp://plant is no serial device server's address (tcp://HOST:PORT or "
             "rfc2217://HOST:PORT)\n",
         a.path + "\ntcp://plant\n"},
        {"position --ports " + (folder / "none").string(),
         "kmrtool position: " + (folder / "none").string() + ": No such file or directory\n"},
        {"position --ports " + folder.string(),
         "kmrtool position: " + folder.string() + ": not a regular file\n"},
        {"receive -o " + (folder / "NOT.KMZ").string() + Ports({a.path, b.path}),
         "kmrtool receive: -o " + (folder / "NOT.KMZ").string() +
             ": for many controllers -o names a folder (one file a controller)\n"},
        {"position", "kmrtool position: --port or --ports is required\n"},
        // One value for each --port: a second value is no port of the fleet.
        {"receive --port " + a.path + " " + b.path + " -o " + folder.string(),
         "kmrtool: The following argument was not expected: " + b.path +
             " (kmrtool --help tells more)\n"},
        {"send " + ExamplePath("GRAY8") + Ports({a.path, b.path}) + " --backup " +
             (folder / "NOT.KMZ").string(),
         "kmrtool send: --backup " + (folder / "NOT.KMZ").string() +
             ": for many controllers --backup names a folder (one file a controller)\n"},
        {"compare " + (folder / "NONE.KMZ").string() + Ports({a.path, b.path}),
         "kmrtool: " + (folder / "NONE.KMZ").string() +
             ": File could not be loaded (No such file or directory)\n"},
        // Each backup would replace the program it is made for.
        {"send " + folder.string() + Ports({a.path, b.path}) + " --backup " + folder.string() +
             "/.",
         "kmrtool send: --backup " + folder.string() +
             "/. is the folder of the programs to send\n"},
        {"compare " + folder.string(),
         "kmrtool compare: a folder of programs is compared with --port or --ports\n"},
        {"send " + folder.string() + " --ports " + ports,
         "kmrtool send: two controllers' files would have the same name press-1: " + a.path +
             " (line 1) and " + b.path + " (line 2); give them names in a ports file\n",
         a.path + " press/1\n" + b.path + " press 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::ofstream(portsFile) << c.portsText;
        const ToolRun run = Kmrtool(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(ProgramOf(a.path), EmptyProgram());
    EXPECT_EQ(ProgramOf(b.path), EmptyProgram());
    fs::remove(portsFile);
    fs::remove(link);
    fs::remove_all(folder);
}

// Each controller's program lands in a file of its own, named after its name or its port; the
// table is text when --json is not given.
TEST(KmrtoolFleet, ReceiveIntoAFolderAndPosition) {
    KmrSimProcess a({"--program", ExamplePath("GRAY8"), "--speed", "0"});
    KmrSimProcess b({"--program", ExamplePath("PACKING"), "--speed", "0"});
    ASSERT_FALSE(a.path.empty());
    ASSERT_FALSE(b.path.empty());
    const fs::path portsFile = TempPath("ports");
    std::ofstream(portsFile) << "# the hall\n" << a.path << "  press 1  # the old one\n";
    const fs::path folder = TempPath("received");
    fs::create_directories(folder);
    const ToolRun run = Kmrtool("receive -o " + folder.string() + " --port " + b.path +
                                " --ports " + portsFile.string());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string bName = StemOf(b.path);
    EXPECT_EQ(Areas((folder / ProgramFileName(bName)).string()), Areas(ExamplePath("PACKING")));
    EXPECT_EQ(Areas((folder / ProgramFileName("press-1")).string()), Areas(ExamplePath("GRAY8")));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 2);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0].rfind("name", 0), 0u);
    EXPECT_NE(lines[0].find("port"), std::string::npos);
    EXPECT_NE(lines[0].find("result"), std::string::npos);
    EXPECT_NE(lines[0].find("seconds"), std::string::npos);
    EXPECT_EQ(lines[1].rfind(bName + " ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" " + b.path + " "), std::string::npos) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("  done")) << lines[1];
    EXPECT_EQ(lines[2].rfind("press 1 ", 0), 0u) << lines[2];

    const ToolRun position = Kmrtool("position --json" + Ports({a.path, b.path}));
    EXPECT_EQ(position.status, 0);
    const nlohmann::json json = nlohmann::json::parse(position.out, nullptr, false);
    ASSERT_TRUE(json.is_object()) << position.out;
    for (const nlohmann::json& row : json["controllers"]) {
        EXPECT_EQ(row["result"], "done, position 0");
        EXPECT_EQ(row["output"], "0");
    }
    fs::remove(portsFile);
    fs::remove_all(folder);
}

// send --backup DIR/ --verify per controller: a controller whose backup cannot be saved is not
// written, one that stores a changed bit fails its verify after the write; compare then tells
// each controller's difference from the file.
TEST(KmrtoolFleet, BackupVerifyAndCompareForEachController) {
    KmrSimProcess good({"--program", ExamplePath("PACKING"), "--speed", "0"});
    KmrSimProcess flips({"--speed", "0", "--fault", "flip-bit:W:13"});  // the code rise
    KmrSimProcess unsaved({"--speed", "0"});
    const std::vector<std::string> ports{good.path, flips.path, unsaved.path};
    const fs::path folder = TempPath("backups");
    fs::create_directories(folder / ProgramFileName(StemOf(unsaved.path)));  // in the way
    const ToolRun send = Kmrtool("send " + ExamplePath("GRAY8") + Ports(ports) + " --backup " +
                                 folder.string() + " --verify --json");
    EXPECT_EQ(send.status, 1);
    const nlohmann::json table = nlohmann::json::parse(send.out, nullptr, false);
    ASSERT_TRUE(table.is_object()) << send.out << send.err;
    const nlohmann::json& rows = table["controllers"];
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["result"], "done");
    EXPECT_EQ(rows[1]["result"], "written, verify failed: code rise 2 in " + ExamplePath("GRAY8") +
                                     ", 3 in the controller");
    EXPECT_EQ(rows[1]["written"], true);
    EXPECT_EQ(rows[2]["result"].get<std::string>().rfind(
                  "send failed: the backup could not be saved: ", 0),
              0u)
        << rows[2]["result"];
    EXPECT_EQ(rows[2]["written"], false);
    EXPECT_EQ(Areas((folder / ProgramFileName(StemOf(good.path))).string()),
              Areas(ExamplePath("PACKING")));
    EXPECT_EQ(ProgramOf(unsaved.path), EmptyProgram());

    const ToolRun compare = Kmrtool("compare " + ExamplePath("GRAY8") + Ports(ports));
    EXPECT_EQ(compare.status, 1);
    const std::vector<std::string> lines = Lines(compare.out);
    ASSERT_EQ(lines.size(), 4u) << compare.out;
    EXPECT_TRUE(lines[1].ends_with("  equal")) << lines[1];
    EXPECT_NE(lines[2].find(" different: codeRise"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find(" different: descriptions of tracks 1, "), std::string::npos)
        << lines[3];
    const ToolRun json = Kmrtool("compare " + ExamplePath("GRAY8") + Ports(ports) + " --json");
    const nlohmann::json compared = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(compared.is_object()) << json.out;
    EXPECT_EQ(compared["controllers"][0]["comparison"]["equal"], true);
    EXPECT_EQ(compared["controllers"][1]["comparison"]["header"][0]["field"], "codeRise");
    EXPECT_EQ(Kmrtool("compare " + ExamplePath("GRAY8") + " --port " + good.path).status, 0);
    fs::remove_all(folder);
}

std::string Copied(const fs::path& folder, const std::string& stem, const std::string& example) {
    const fs::path file = folder / ProgramFileName(stem);
    fs::copy_file(ExamplePath(example), file, fs::copy_options::overwrite_existing);
    return file.string();
}

// send DIR/ gives each controller the program named after it; one without a program in DIR is a
// failed row and hears nothing, the others are served all the same. With --backup and --verify
// each controller's backup is its own, and each is verified against its own program.
TEST(KmrtoolFleet, AFolderOfProgramsEachControllerItsOwn) {
    KmrSimProcess a({"--speed", "0"});
    KmrSimProcess b({"--speed", "0"});
    KmrSimProcess c({"--program", ExamplePath("PACKING"), "--speed", "0"});
    ASSERT_FALSE(a.path.empty());
    ASSERT_FALSE(b.path.empty());
    ASSERT_FALSE(c.path.empty());
    const fs::path portsFile = TempPath("plant.ports");
    std::ofstream(portsFile) << a.path << " press 1\n"
                             << b.path << " press 2\n"
                             << c.path << " press 3\n";
    const fs::path programs = TempPath("programs");
    const fs::path backups = TempPath("backups");
    fs::create_directories(programs);
    fs::create_directories(backups);
    Copied(programs, "press-1", "GRAY8");
    Copied(programs, "press-2", "DEGREES");
    const std::string send = "send " + programs.string() + "/ --ports " + portsFile.string();

    const ToolRun first = Kmrtool(send + " --json");
    EXPECT_EQ(first.status, 1) << first.err;
    nlohmann::json table = nlohmann::json::parse(first.out, nullptr, false);
    ASSERT_TRUE(table.is_object()) << first.out << first.err;
    ASSERT_EQ(table["controllers"].size(), 3u);
    EXPECT_EQ(table["controllers"][0]["result"], "done");
    EXPECT_EQ(table["controllers"][1]["result"], "done");
    EXPECT_EQ(
        table["controllers"][2]["result"],
        "not started: no program " + ProgramFileName("press-3") + " in " + programs.string() + "/");
    EXPECT_EQ(table["controllers"][2]["written"], false);
    std::this_thread::sleep_for(ControllerStartsOver);
    EXPECT_EQ(ProgramOf(a.path), Areas(ExamplePath("GRAY8")));
    EXPECT_EQ(ProgramOf(b.path), Areas(ExamplePath("DEGREES")));
    EXPECT_EQ(ProgramOf(c.path), Areas(ExamplePath("PACKING")));  // untouched

    Copied(programs, "press-3", "GRAY8");
    Copied(programs, "press-1", "PACKING");
    const ToolRun second = Kmrtool(send + " --backup " + backups.string() + " --verify --json");
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    table = nlohmann::json::parse(second.out, nullptr, false);
    ASSERT_TRUE(table.is_object()) << second.out;
    for (const nlohmann::json& row : table["controllers"]) {
        EXPECT_EQ(row["result"], "done") << row;
    }
    // Each backup is what its controller held before.
    EXPECT_EQ(Areas((backups / ProgramFileName("press-1")).string()), Areas(ExamplePath("GRAY8")));
    EXPECT_EQ(Areas((backups / ProgramFileName("press-2")).string()),
              Areas(ExamplePath("DEGREES")));
    EXPECT_EQ(Areas((backups / ProgramFileName("press-3")).string()),
              Areas(ExamplePath("PACKING")));
    std::this_thread::sleep_for(ControllerStartsOver);
    EXPECT_EQ(ProgramOf(a.path), Areas(ExamplePath("PACKING")));
    EXPECT_EQ(ProgramOf(b.path), Areas(ExamplePath("DEGREES")));
    EXPECT_EQ(ProgramOf(c.path), Areas(ExamplePath("GRAY8")));
    fs::remove(portsFile);
    fs::remove_all(programs);
    fs::remove_all(backups);
}

// compare DIR/ for a nightly check: 0 when every controller holds its own program, 1 when one
// differs (or has no program to compare with), 3 when one could not be reached at all, whatever
// the others give; one controller alone gives the same.
TEST(KmrtoolFleet, CompareAFolderTellsEqualDifferentAndUnreachable) {
    KmrSimProcess a({"--program", ExamplePath("GRAY8"), "--speed", "0"});
    KmrSimProcess b({"--program", ExamplePath("PACKING"), "--speed", "0"});
    KmrSimProcess silent({"--speed", "0", "--fault", "no-answer:-:0"});
    ASSERT_FALSE(a.path.empty());
    ASSERT_FALSE(b.path.empty());
    ASSERT_FALSE(silent.path.empty());
    const fs::path programs = TempPath("programs");
    fs::create_directories(programs);
    Copied(programs, "press-1", "GRAY8");
    Copied(programs, "press-2", "PACKING");
    Copied(programs, "press-3", "GRAY8");
    Copied(programs, "press-4", "GRAY8");
    const std::string pressA = a.path + " press 1\n";
    const std::string pressB = b.path + " press 2\n";
    const std::string offline = "/dev/kmr-no-such-port press 3\n";
    const std::string silentLine = silent.path + " press 4\n";
    const std::string unopened =
        "the port could not be opened: /dev/kmr-no-such-port: No such file or directory";
    struct Case {
        const char* name;
        std::string portsText;
        const char* changedProgram;  // press 2's program in the folder; PACKING is its own
        int status;
        std::vector<std::string> results;  // the start of each row's result
        std::vector<int> rowStatuses;
    };
    const Case cases[] = {
        {"all equal", pressA + pressB, "PACKING", 0, {"equal", "equal"}, {0, 0}},
        {"one differs", pressA + pressB, "DEGREES", 1, {"equal", "different: "}, {0, 1}},
        {"one without a program",
         pressA + pressB + "simulator press 5\n",
         "PACKING",
         1,
         {"equal", "equal", "not started: no program " + ProgramFileName("press-5")},
         {0, 0, 1}},
        {"one whose port does not open",
         pressA + offline + pressB,
         "PACKING",
         3,
         {"equal", unopened, "equal"},
         {0, 3, 0}},
        {"one silent and one different",
         pressA + silentLine + pressB,
         "DEGREES",
         3,
         {"equal", "compare failed: reading the controller's program: no answer within 3.6 s",
          "different: "},
         {0, 3, 1}},
    };
    const fs::path portsFile = TempPath("plant.ports");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(portsFile) << c.portsText;
        Copied(programs, "press-2", c.changedProgram);
        const ToolRun run =
            Kmrtool("compare " + programs.string() + "/ --ports " + portsFile.string() + " --json");
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        const nlohmann::json table = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_TRUE(table.is_object()) << run.out << run.err;
        ASSERT_EQ(table["controllers"].size(), c.results.size()) << run.out;
        for (std::size_t i = 0; i < c.results.size(); ++i) {
            const nlohmann::json& row = table["controllers"][i];
            EXPECT_EQ(row["result"].get<std::string>().rfind(c.results[i], 0), 0u) << row;
            EXPECT_EQ(row["status"], c.rowStatuses[i]) << row;
        }
    }
    // One controller, with the file of its own: the same statuses.
    const std::string file = (programs / ProgramFileName("press-1")).string();
    EXPECT_EQ(Kmrtool("compare " + file + " --port " + a.path).status, 0);
    EXPECT_EQ(Kmrtool("compare " + file + " --port " + b.path).status, 1);
    EXPECT_EQ(Kmrtool("compare " + file + " --port /dev/kmr-no-such-port").status, 3);
    fs::remove(portsFile);
    fs::remove_all(programs);
}

// Ctrl+C (or SIGTERM) in the middle of a send: every controller's exchange ends at once, the
// table says which were written, and no process of kmrtool is left behind.
TEST(KmrtoolFleet, InterruptEndsEveryExchangeAndSaysWhichWereWritten) {
    // Orphans of kmrtool would come to this process, and show.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string gray8 = Areas(ExamplePath("GRAY8"));
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        KmrSimProcess fast({"--speed", "0"});
        KmrSimProcess slow({"--speed", "0", "--line-timing"});
        const std::vector<std::string> ports{fast.path, slow.path};
        Terminal terminal;
        KmrtoolProcess tool(
            {"send", ExamplePath("GRAY8"), "--port", ports[0], "--port", ports[1], "--json"},
            terminal.terminal);
        terminal.CloseTerminal();
        ASSERT_GT(tool.pid, 0);
        // The fast one done, the slow one under way.
        EXPECT_TRUE(terminal.WaitFor([&](const std::string& shown) {
            return Done(shown, ports[0]) && UnderWay(shown, ports[1]);
        })) << terminal.Shown();
        const auto start = Clock::now();
        kill(tool.pid, signal);
        EXPECT_EQ(tool.Wait(std::chrono::milliseconds(3000)), 1);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
        EXPECT_EQ(LeftOverKmrtools(), 0);
        const nlohmann::json table = nlohmann::json::parse(tool.Out(), nullptr, false);
        ASSERT_TRUE(table.is_object()) << tool.Out() << terminal.Shown();
        const nlohmann::json& rows = table["controllers"];
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0]["result"], "done");
        EXPECT_EQ(rows[0]["written"], true);
        EXPECT_EQ(rows[1]["written"], false);
        EXPECT_EQ(rows[1]["interrupted"], true);
        EXPECT_EQ(rows[1]["result"].get<std::string>().rfind(
                      "interrupted, not written: send failed: cancelled at block ", 0),
                  0u)
            << rows[1]["result"];
        EXPECT_EQ(ProgramOf(ports[0]), gray8);
        std::this_thread::sleep_until(start + ControllerStartsOver);
        EXPECT_EQ(ProgramOf(ports[1]), EmptyProgram());
    }
}

// A controller's process killed from outside is one failed row naming the signal; the other
// controller is served to the end.
TEST(KmrtoolFleet, AKilledControllerProcessDoesNotStopTheOthers) {
    KmrSimProcess first({"--speed", "0", "--line-timing"});
    KmrSimProcess second({"--speed", "0", "--line-timing"});
    Terminal terminal;
    KmrtoolProcess tool(
        {"send", ExamplePath("GRAY8"), "--port", first.path, "--port", second.path, "--json"},
        terminal.terminal);
    terminal.CloseTerminal();
    ASSERT_GT(tool.pid, 0);
    EXPECT_TRUE(terminal.WaitFor([&](const std::string& shown) {
        return UnderWay(shown, first.path) && UnderWay(shown, second.path);
    })) << terminal.Shown();
    const std::vector<pid_t> children = ToolProcess::ChildrenOf(tool.pid);
    ASSERT_EQ(children.size(), 2u);
    kill(children.front(), SIGKILL);
    EXPECT_EQ(tool.Wait(std::chrono::milliseconds(10000)), 1);
    const nlohmann::json table = nlohmann::json::parse(tool.Out(), nullptr, false);
    ASSERT_TRUE(table.is_object()) << tool.Out();
    int killed = 0;
    int done = 0;
    for (const nlohmann::json& row : table["controllers"]) {
        killed += row["result"] == "ended by signal SIGKILL, not written" ? 1 : 0;
        done += row["result"] == "done" ? 1 : 0;
    }
    EXPECT_EQ(killed, 1) << table.dump();
    EXPECT_EQ(done, 1) << table.dump();
}

// One controller, send --backup --verify on a terminal: a line for each step, named, and one
// line at the end that says it is done; a verify that fails ends without it. Elsewhere nothing.
TEST(KmrtoolFleet, TheStepsOfASendAreNamedOnATerminal) {
    KmrSimProcess good({"--speed", "0"});
    KmrSimProcess flips({"--speed", "0", "--fault", "flip-bit:W:13"});  // the code rise
    ASSERT_FALSE(good.path.empty());
    ASSERT_FALSE(flips.path.empty());
    const fs::path backup = TempPath(ProgramFileName("OLD"));
    struct Case {
        std::string port;
        int status;
        std::vector<std::string> lines;  // the steps' and the last, as the terminal ends them
    };
    const std::string bar = "[" + std::string(40, '#') + "] 100 %\r\n";
    const Case cases[] = {
        {good.path,
         0,
         {"backup " + bar, "write  " + bar, "verify " + bar, "written and verified\r\n"}},
        {flips.path,
         1,
         {"backup " + bar, "write  " + bar, "verify " + bar,
          "kmrtool: verify failed: code rise 2 in " + ExamplePath("GRAY8") +
              ", 3 in the controller\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        Terminal terminal;
        ASSERT_TRUE(terminal.Ready());
        KmrtoolProcess tool({"send", ExamplePath("GRAY8"), "--port", c.port, "--backup",
                             backup.string(), "--verify"},
                            terminal.terminal);
        const std::string shown = terminal.ShownUntilTheEnd();
        EXPECT_EQ(tool.Wait(std::chrono::milliseconds(10000)), c.status);
        // Each line ends as the last redraw of its bar left it.
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end = 0; (end = shown.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            const std::string line = shown.substr(start, end + 2 - start);
            const std::size_t redrawn = line.rfind('\r', line.size() - 3);
            lines.push_back(redrawn == std::string::npos ? line : line.substr(redrawn + 1));
        }
        EXPECT_EQ(lines, c.lines) << shown;
        EXPECT_EQ(start, shown.size()) << shown;
    }
    const ToolRun plain = Kmrtool("send " + ExamplePath("GRAY8") + " --port " + good.path +
                                  " --backup " + backup.string() + " --verify");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    fs::remove(backup);
}

// A fleet's output and progress on one terminal: each controller's line names its step, and
// the lines are cleared before the table, so that no controller shows twice.
TEST(KmrtoolFleet, TheProgressGivesWayToTheTableOnOneTerminal) {
    // Each answer a little late, so that every step lasts long enough to be drawn.
    KmrSimProcess a({"--speed", "0", "--delay", "8"});
    KmrSimProcess b({"--speed", "0", "--delay", "8"});
    ASSERT_FALSE(a.path.empty());
    ASSERT_FALSE(b.path.empty());
    const fs::path backups = TempPath("backups");
    fs::create_directories(backups);
    Terminal terminal;
    ASSERT_TRUE(terminal.Ready());
    KmrtoolProcess tool({"send", ExamplePath("GRAY8"), "--port", a.path, "--port", b.path,
                         "--backup", backups.string(), "--verify"},
                        terminal.terminal, terminal.terminal);
    const std::string shown = terminal.ShownUntilTheEnd();
    EXPECT_EQ(tool.Wait(std::chrono::milliseconds(30000)), 0);
    // The columns are as wide as the widest name and port.
    for (const char* step : {"backup", "write", "verify"}) {
        EXPECT_TRUE(std::regex_search(
            shown, std::regex(StemOf(a.path) + " +" + a.path + " +" + step + " +\\[")))
            << step << shown;
    }
    const std::string clear = "\x1b[2A\r\x1b[J";
    const std::size_t cleared = shown.rfind(clear);
    ASSERT_NE(cleared, std::string::npos) << shown;
    const std::string table = shown.substr(cleared + clear.size());
    EXPECT_EQ(table.rfind("name ", 0), 0u) << table;
    EXPECT_EQ(table.find('\x1b'), std::string::npos) << table;
    EXPECT_EQ(Lines(table).size(), 3u) << table;
    // Each controller's row once, found by its name column: one name may begin another
    // (pts-2 and pts-23).
    for (const std::string& port : {a.path, b.path}) {
        EXPECT_NE(table.find("  " + port + "  "), std::string::npos) << table;
        const std::vector<std::string> rows = Lines(table);
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                                [&port](const std::string& row) {
                                    return row.rfind(StemOf(port) + " ", 0) == 0;
                                }),
                  1)
            << table;
    }
    fs::remove_all(backups);
}

// On a terminal: one line per controller, rewritten in place; the table goes to standard
// output all the same.
TEST(KmrtoolFleet, ProgressLinesOnATerminalOnly) {
    KmrSimProcess a({"--speed", "0"});
    KmrSimProcess b({"--speed", "0"});
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    KmrtoolProcess tool({"send", ExamplePath("GRAY8"), "--port", a.path, "--port", b.path},
                        terminal);
    close(terminal);
    std::string shown;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(master, buffer, sizeof buffer)) > 0) {  // EIO once kmrtool has ended
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    close(master);
    EXPECT_EQ(tool.Wait(std::chrono::milliseconds(5000)), 0);
    EXPECT_NE(shown.find("\x1b[2A"), std::string::npos) << shown;  // back over the two lines
    for (const std::string& port : {a.path, b.path}) {
        EXPECT_TRUE(std::regex_search(shown, std::regex(StemOf(port) + " +" + port + " +done")))
            << shown;
    }
    const std::string table = tool.Out();
    EXPECT_EQ(table.rfind("name", 0), 0u) << table;
    EXPECT_EQ(table.find('\x1b'), std::string::npos);
}

}  // namespace

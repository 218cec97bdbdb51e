#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/examples.h"
#include "tests/support/kmr_sim_process.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status;
    std::string out, err;
};

// Runs kmrtool with the arguments (already quoted for the shell).
ToolRun Kmrtool(const std::string& arguments) {
    const fs::path errFile =
        fs::temp_directory_path() / ("kmrtool-err-" + std::to_string(getpid()));
    const std::string command =
        std::string(KMRTOOL_PATH) + " " + arguments + " 2>" + errFile.string();
    ToolRun run{};
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.out += buffer;
    }
    const int raw = pipe != nullptr ? pclose(pipe) : -1;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    run.err = text.str();
    fs::remove(errFile);
    return run;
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

TEST(KmrtoolDevice, FailuresSayWhichStepAndWhy) {
    struct Case {
        const char* fault;
        std::string arguments;
        const char* reason;
    };
    const fs::path out = TempFile(ProgramFileName("NOT"));
    const Case cases[] = {
        {"wrong-byte:-:0", "send " + ExamplePath("GRAY8"),
         "kmrtool: send failed: a wrong byte (0x15 instead of ACK) at the opening handshake\n"},
        {"wrong-byte:W:5", "send " + ExamplePath("GRAY8"),
         "kmrtool: send failed: a wrong byte (0x15 instead of ACK) at block 4\n"},
        {"bad-check:R:2", "receive -o " + out.string(),
         "kmrtool: receive failed: a bad check byte (0x"},
        {"wrong-byte:P:4:0x07", "position",
         "kmrtool: position failed: a wrong byte (0x07 instead of ACK) at the closing "
         "handshake\n"},
        {"wrong-byte:N:2", "zero 12",
         "kmrtool: zero failed: a wrong byte (0x15 instead of ACK) at the closing handshake\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        KmrSimProcess sim({"--fault", c.fault});
        ASSERT_FALSE(sim.path.empty());
        const ToolRun run = Kmrtool(c.arguments + " --port " + sim.path);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind(c.reason, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    }
    EXPECT_FALSE(fs::exists(out));
    const ToolRun missing = Kmrtool("position --port /dev/kmr-no-such-port");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("kmrtool: the port could not be opened: /dev/kmr-no-such-port", 0),
              0u);
    EXPECT_EQ(Kmrtool("zero 0 --port simulator").status, 1);
    EXPECT_EQ(Kmrtool("receive --port simulator").status, 1);  // no -o
}

}  // namespace

// A stop of kmrtool in every phase of a controller's job, for one controller and a fleet, against
// device servers of the test's own that never answer; a fleet whose parent is killed leaves no
// controller behind; and the fleet's bound per controller, served from this process.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "device/comm.h"
#include "device/exchanges.h"
#include "device/simulated_controller.h"
#include "tests/support/socket_server.h"
#include "tests/support/tool_process.h"
#include "tools/kmrtool/fleet.h"
#include "tools/kmrtool/stop.h"

namespace {

using std::chrono::milliseconds;

// Far longer than a stop may take, and shorter than any time-out of the line (3.6 s): a stop
// that is not seen shows as the time-out's end, with its own words.
constexpr milliseconds StopEnds(3000);
// How long a phase may take to be reached.
constexpr milliseconds PhaseReached(5000);

struct Phase {
    const char* name;
    SocketServer::Kind kind;
    const char* scheme;
    // Waits until a client of server is in the phase.
    bool (*reached)(SocketServer& server);
};

const Phase Phases[] = {
    {"connect", SocketServer::Kind::Unaccepting, "tcp",
     [](SocketServer& s) { return s.AwaitHangingConnect(PhaseReached); }},
    // The server's bytes keep the line waiting for the end of a greeting.
    {"greeting", SocketServer::Kind::Trickle, "rfc2217",
     [](SocketServer& s) { return s.AwaitConnection(PhaseReached); }},
    // IAC: the line has asked for its options and waits for the answers.
    {"negotiation", SocketServer::Kind::Silent, "rfc2217",
     [](SocketServer& s) { return s.AwaitReceived(0xFF, PhaseReached); }},
    {"exchange", SocketServer::Kind::Silent, "tcp",
     [](SocketServer& s) { return s.AwaitReceived(STX, PhaseReached); }},
};

// Servers of the phase's kind, one per controller, and kmrtool position on all of them, once
// every controller is in the phase.
struct StartedInPhase {
    std::vector<std::unique_ptr<SocketServer>> servers;
    std::unique_ptr<ToolProcess> tool;
};

void StartInPhase(const Phase& phase, int controllers, StartedInPhase& started) {
    std::vector<std::string> arguments{"position"};
    for (int i = 0; i < controllers; ++i) {
        started.servers.push_back(std::make_unique<SocketServer>(phase.kind));
        ASSERT_NE(started.servers.back()->port, 0);
        arguments.push_back("--port");
        arguments.push_back(started.servers.back()->Value(phase.scheme));
    }
    if (controllers > 1) {
        arguments.push_back("--json");
    }
    started.tool = std::make_unique<ToolProcess>(KMRTOOL_PATH, arguments);
    ASSERT_GT(started.tool->pid, 0);
    for (const auto& server : started.servers) {
        ASSERT_TRUE(phase.reached(*server)) << "the phase was not reached";
    }
}

// Ctrl+C for one controller, SIGTERM for a fleet (the parent forwards it): kmrtool ends at once
// in every phase of the open and of the exchange, and says that it was interrupted.
TEST(KmrtoolStop, EndsInEveryPhaseAndSaysSo) {
    for (const Phase& phase : Phases) {
        for (const int controllers : {1, 2}) {
            SCOPED_TRACE(std::string(phase.name) + (controllers == 1 ? ", one" : ", a fleet"));
            StartedInPhase started;
            StartInPhase(phase, controllers, started);
            if (testing::Test::HasFatalFailure()) {
                return;
            }
            ToolProcess& tool = *started.tool;
            kill(tool.pid, controllers == 1 ? SIGINT : SIGTERM);
            ASSERT_EQ(tool.Wait(StopEnds), 1) << tool.Err();
            if (controllers == 1) {
                EXPECT_EQ(tool.Err().rfind("kmrtool: interrupted", 0), 0u) << tool.Err();
                EXPECT_EQ(tool.Out(), "");
                continue;
            }
            const nlohmann::json table = nlohmann::json::parse(tool.Out(), nullptr, false);
            ASSERT_TRUE(table.is_object()) << tool.Out() << tool.Err();
            ASSERT_EQ(table["controllers"].size(), 2u);
            for (const nlohmann::json& row : table["controllers"]) {
                EXPECT_EQ(row["interrupted"], true) << row;
                EXPECT_EQ(row["result"].get<std::string>().rfind("interrupted: ", 0), 0u) << row;
            }
        }
    }
}

// The parent of a fleet killed while its controllers open their lines, or wait in an exchange:
// every controller's process ends by itself soon after.
TEST(KmrtoolStop, AKilledFleetLeavesNoControllerBehind) {
    // The orphans come to this process, which can then wait for their end.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const Phase& phase : Phases) {
        SCOPED_TRACE(phase.name);
        StartedInPhase started;
        StartInPhase(phase, 2, started);
        if (testing::Test::HasFatalFailure()) {
            return;
        }
        ToolProcess& tool = *started.tool;
        const std::vector<pid_t> controllers = ToolProcess::ChildrenOf(tool.pid);
        ASSERT_EQ(controllers.size(), 2u);
        kill(tool.pid, SIGKILL);
        EXPECT_EQ(tool.Wait(StopEnds), -1);
        for (const pid_t controller : controllers) {
            EXPECT_NE(ToolProcess::AwaitEnd(controller, StopEnds), -2) << "still runs";
        }
    }
}

// A position exchange with a controller that thinks before every answer, on a link of this
// process.
JobOutcome SlowPosition(uint32_t thinkMilliseconds) {
    LineOptions options;
    options.stopRequested = StopOnSignals::Requested;
    Link link(
        [thinkMilliseconds](std::string_view, const LineOptions&) {
            SimulatorOptions simulator;
            simulator.processingMicroseconds = thinkMilliseconds * 1000;
            return std::make_unique<SimulatedController>(simulator);
        },
        options);
    JobOutcome outcome;
    if (!link.Open("slow")) {
        outcome.status = 1;
        outcome.reason = "not opened";
        return outcome;
    }
    PlainReader reader(link);
    const PositionReply reply = QueryPositionExchange(reader);
    if (!reply.result.ok()) {
        outcome.status = 1;
        outcome.reason = "position failed: " + DescribeLinkFailure(link, reply.result);
    }
    return outcome;
}

// A controller without a result within its bound is stopped, and its row says so; one that
// ignores the stop is ended all the same. Within the bound, the same controller is done.
TEST(FleetBound, AControllerWithoutAResultInTimeIsStopped) {
    const FleetJob job{"position", false, "position", false, "", {0, 1}};
    struct Case {
        const char* name;
        ControllerJob run;
        double bound;
        std::string result;  // its row's result, or its start when it ends in a space
    };
    const Case cases[] = {
        {"slow answers past the bound",
         [](const ListedPort&, const JobReport&) { return SlowPosition(200); }, 0.3,
         "no result within 0.3 s; stopped: position failed: cancelled at "},
        {"slow answers within the bound",
         [](const ListedPort&, const JobReport&) { return SlowPosition(200); }, 30, "done"},
        {"a job deaf to the stop",
         [](const ListedPort&, const JobReport&) -> JobOutcome {
             for (;;) {
                 pause();
             }
         },
         0.3, "no result within 0.3 s; stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ControllerResult> results =
            ServeControllers({{"slow", "", 0}}, job, c.run, c.bound);
        ASSERT_EQ(results.size(), 1u);
        const std::string result = ResultText(results[0], job);
        if (c.result.ends_with(' ')) {
            EXPECT_EQ(result.rfind(c.result, 0), 0u) << result;
        } else {
            EXPECT_EQ(result, c.result);
        }
        EXPECT_EQ(results[0].overdue, c.result != "done");
        EXPECT_EQ(Succeeded(results[0]), c.result == "done");
    }
}

}  // namespace

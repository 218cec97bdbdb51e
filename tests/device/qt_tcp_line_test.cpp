#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "device/comm.h"
#include "device/exchanges.h"
#include "device/make_line.h"
#include "device/port.h"
#include "device/qt_tcp_line.h"
#include "files/profile.h"
#include "files/settings.h"
#include "tests/device/round_trip.h"
#include "tests/support/kmr_sim_process.h"
#include "tests/support/ser2net_process.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Kind {
    const char* name;
    const char* accepter;  // ser2net's
    const char* scheme;    // ours
};
const Kind Kinds[] = {{"Raw", "tcp", "tcp://"}, {"Rfc2217", "telnet(rfc2217)", "rfc2217://"}};

// kmr-sim on its pseudo-terminal behind a real ser2net, reached through the port value.
class Ser2netTest : public testing::TestWithParam<Kind> {
  protected:
    void Start(const std::vector<std::string>& simArguments) {
        ASSERT_EQ(access(Ser2netProcess::Program, X_OK), 0)
            << "ser2net is missing: run scripts/ensure-packages";
        sim = std::make_unique<KmrSimProcess>(simArguments);
        ASSERT_FALSE(sim->path.empty());
        server = std::make_unique<Ser2netProcess>(GetParam().accepter, sim->path);
        ASSERT_NE(server->port, 0) << "ser2net did not listen";
        device = std::string(GetParam().scheme) + "127.0.0.1:" + std::to_string(server->port);
        SetSerialLineFactory(MakeLine);
        ASSERT_EQ(OpenPortDevice(device), 0) << LastPortFailure().reason;
    }
    void TearDown() override {
        ClosePort();
        SetSerialLineFactory(nullptr);
    }

    std::unique_ptr<KmrSimProcess> sim;
    std::unique_ptr<Ser2netProcess> server;
    std::string device;
};

// Track bytes 0xFF among them: the byte Telnet escapes.
void SampleProgram() {
    InitialiseProgram();
    Program.ZeroPoint = 300;
    Program.CodeRise = '1';
    for (std::size_t i = 0; i < MaxPositions; ++i) {
        Program.TrackTable[i] = static_cast<PositionWord>(i % 7 == 0 ? 0xFF : (i / 50) & 0xFF);
    }
}

TEST_P(Ser2netTest, SendReadBackAndPosition) {
    Start({"--speed", "0"});
    SampleProgram();
    ExpectSendReadBackAndPosition();
}

// The device server dies while the controller sends its blocks: the read-back ends at once,
// long before a reply time-out, and the line is lost with the reason.
TEST_P(Ser2netTest, ServerKilledDuringReadBack) {
    Start({"--speed", "0", "--line-timing"});
    SampleProgram();
    BuildTransferImage(Program, VariantImageLayout, TransferImage);
    PlainReader reader;
    Clock::time_point killed;
    std::thread killer([this, &killed] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        server->Kill();
        killed = Clock::now();
    });
    const ExchangeResult read = ReceiveImageExchange(TransferImage, VariantImageLayout, reader);
    const Clock::time_point ended = Clock::now();
    killer.join();
    EXPECT_FALSE(read.ok());
    EXPECT_LT(ended - killed, std::chrono::milliseconds(500));
    EXPECT_EQ(LastLineLoss().device, device);
    EXPECT_EQ(LastLineLoss().reason, "Connection closed by the device server");
    EXPECT_EQ(PortLine(), nullptr);
    // The next exchange opens the port again and tells why it cannot.
    EXPECT_FALSE(QueryPositionExchange(reader).result.ok());
    EXPECT_EQ(LastLineLoss().reason,
              "127.0.0.1, port " + std::to_string(server->port) + ": Connection refused");
}

// The COM keys of the settings take the port value like a device path.
TEST_P(Ser2netTest, SettingsKeyNamesTheServer) {
    Start({"--speed", "0"});
    ClosePort();
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("ser2net_settings_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const char* saved = std::getenv("KMR_CONFIG_DIR");
    const std::optional<std::string> savedDir =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("KMR_CONFIG_DIR", folder.c_str(), 1);
    ResetSettings();
    ASSERT_EQ(WritePrivateProfileString(SettingsSection, "COM3", device, SettingsFilePath()), 1);
    SelectedPort = PortCom3;
    EXPECT_EQ(OpenSelectedPort(), 0) << LastPortFailure().reason;
    PlainReader reader;
    EXPECT_TRUE(QueryPositionExchange(reader).result.ok());
    ClosePort();
    if (savedDir) {
        setenv("KMR_CONFIG_DIR", savedDir->c_str(), 1);
    } else {
        unsetenv("KMR_CONFIG_DIR");
    }
    ResetSettings();
    fs::remove_all(folder);
}

// A second client while the first holds the line gets the server's own words.
TEST_P(Ser2netTest, BusyServerSaysWhy) {
    Start({"--speed", "0"});
    TcpLine second(device, LineOptions{ReplyTimeoutMilliseconds(), {}, false});
    std::string reason;
    EXPECT_FALSE(second.Open(&reason));
    EXPECT_EQ(reason, "127.0.0.1, port " + std::to_string(server->port) +
                          ": the device server closed the connection: Port already in use");
}

INSTANTIATE_TEST_SUITE_P(Kinds, Ser2netTest, testing::ValuesIn(Kinds),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that cannot open its serial device says so and closes.
TEST(Ser2netOpenTest, DeviceOpenFailureIsReported) {
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        Ser2netProcess server(kind.accepter, "/dev/pts/no-such-terminal");
        ASSERT_NE(server.port, 0);
        TcpLine line(std::string(kind.scheme) + "127.0.0.1:" + std::to_string(server.port),
                     LineOptions{});
        std::string reason;
        EXPECT_FALSE(line.Open(&reason));
        EXPECT_NE(reason.find("127.0.0.1, port " + std::to_string(server.port) +
                              ": the device server closed the connection: Device open failure"),
                  std::string::npos)
            << reason;
    }
}

// A loopback socket of the test's own: listening (the system accepts connections on its
// behalf, and nothing ever answers) or only bound (connections are refused).
class LocalSocket {
  public:
    explicit LocalSocket(bool listening) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
            (!listening || listen(fd, 4) == 0)) {
            port = std::to_string(ntohs(address.sin_port));
        }
    }
    ~LocalSocket() { close(fd); }
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;

    int fd = socket(AF_INET, SOCK_STREAM, 0);
    std::string port;
};

// Errors before any device server answers name the host, the port and the reason.
TEST(TcpLineOpenTest, ConnectionErrorsNameTheServer) {
    const LocalSocket bound(false), silent(true);
    ASSERT_FALSE(bound.port.empty());
    ASSERT_FALSE(silent.port.empty());
    struct Case {
        std::string value, reason;
    };
    const Case cases[] = {
        {"tcp://127.0.0.1:" + bound.port, "127.0.0.1, port " + bound.port + ": Connection refused"},
        {"rfc2217://no-such-host.invalid:4001", "no-such-host.invalid, port 4001: Host not found"},
        {"rfc2217://127.0.0.1:" + silent.port,
         "127.0.0.1, port " + silent.port +
             ": the device server did not confirm the line settings (9600 baud, 8 data bits, no "
             "parity, 1 stop bit) within 0.4 s"},
        {"tcp://127.0.0.1",
         "not a server address: write tcp://HOST:PORT or rfc2217://HOST:PORT, "
         "with a port from 1 to 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TcpLine line(c.value, LineOptions{364, {}, false});
        std::string reason;
        EXPECT_FALSE(line.Open(&reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_FALSE(line.IsOpen());
    }
}

}  // namespace

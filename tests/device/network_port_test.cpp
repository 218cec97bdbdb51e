#include "device/network_port.h"

#include <gtest/gtest.h>

namespace {

TEST(NetworkPortTest, ValuesAndTheirServers) {
    struct Case {
        const char* value;
        bool network;  // has a network prefix
        bool valid;
        NetworkProtocol protocol;
        const char* host;
        uint16_t port;
    };
    // The port has to be 1 to 65535 written in digits alone, so 0, 65536, 40x1 and +401 are
    // refused. An IPv6 host needs brackets, which are not part of the host returned.
    const Case cases[] = {
        {"tcp://192.168.1.20:4001", true, true, NetworkProtocol::Raw, "192.168.1.20", 4001},
        {"rfc2217://moxa-3.plant:950", true, true, NetworkProtocol::Rfc2217, "moxa-3.plant", 950},
        {"tcp://[fe80::1]:65535", true, true, NetworkProtocol::Raw, "fe80::1", 65535},
        {"tcp://host:1", true, true, NetworkProtocol::Raw, "host", 1},
        {"tcp://host", true, false, {}, "", 0},
        {"tcp://host:", true, false, {}, "", 0},
        {"tcp://:4001", true, false, {}, "", 0},
        {"tcp://host:0", true, false, {}, "", 0},
        {"tcp://host:65536", true, false, {}, "", 0},
        {"tcp://host:40x1", true, false, {}, "", 0},
        {"tcp://host:+401", true, false, {}, "", 0},
        {"rfc2217://fe80::1:4001", true, false, {}, "", 0},
        {"/dev/ttyUSB0", false, false, {}, "", 0},
        {"TCP://host:4001", false, false, {}, "", 0},
        {"simulator", false, false, {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IsNetworkPortValue(c.value), c.network);
        const std::optional<NetworkPort> server = ParseNetworkPort(c.value);
        ASSERT_EQ(server.has_value(), c.valid);
        if (server) {
            EXPECT_EQ(server->protocol, c.protocol);
            EXPECT_EQ(server->host, c.host);
            EXPECT_EQ(server->port, c.port);
        }
    }
}

}  // namespace

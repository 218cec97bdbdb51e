#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A port value that names a serial device server instead of a device: "tcp://HOST:PORT" carries
// the line's bytes as they are, "rfc2217://HOST:PORT" speaks Telnet with the COM port option.
enum class NetworkProtocol { Raw, Rfc2217 };

struct NetworkPort {
    NetworkProtocol protocol = NetworkProtocol::Raw;
    std::string host;  // a name or an address; an IPv6 address without its brackets
    uint16_t port = 0;
};

// Whether the value has one of the two prefixes, well formed or not.
bool IsNetworkPortValue(std::string_view device);
// The server the value names; nullopt when it is no network port or is malformed (no host, no
// port number, a number outside 1 to 65535).
std::optional<NetworkPort> ParseNetworkPort(std::string_view device);
// "HOST, port PORT", as messages name the server.
std::string DescribeServer(const NetworkPort& server);

/*
 * Recognises port values that name a network server and splits them into protocol, host and port.
 * Both public tests go through the same prefix table, so a value can be recognised as a network
 * port and still fail to parse.
 */
#include "device/network_port.h"

#include <charconv>

namespace {

struct Prefix {
    std::string_view text;
    NetworkProtocol protocol;
};
constexpr Prefix Prefixes[] = {{"tcp://", NetworkProtocol::Raw},
                               {"rfc2217://", NetworkProtocol::Rfc2217}};

std::optional<uint16_t> PortNumber(std::string_view text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // Requiring the number to reach the end rejects "80x"; a value too large for unsigned comes
    // back as an error.
    if (text.empty() || error != std::errc() || at != end || value < 1 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(value);
}

}  // namespace

bool IsNetworkPortValue(std::string_view device) {
    for (const Prefix& p : Prefixes) {
        if (device.starts_with(p.text)) {
            return true;
        }
    }
    return false;
}

std::optional<NetworkPort> ParseNetworkPort(std::string_view device) {
    for (const Prefix& p : Prefixes) {
        if (!device.starts_with(p.text)) {
            continue;
        }
        const std::string_view rest = device.substr(p.text.size());
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view host = rest.substr(0, colon);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
            host = host.substr(1, host.size() - 2);
        } else if (host.find(':') != std::string_view::npos) {
            return std::nullopt;  // an IPv6 address needs its brackets
        }
        const std::optional<uint16_t> port = PortNumber(rest.substr(colon + 1));
        if (host.empty() || !port) {
            return std::nullopt;
        }
        return NetworkPort{p.protocol, std::string(host), *port};
    }
    return std::nullopt;
}

std::string DescribeServer(const NetworkPort& server) {
    return server.host + ", port " + std::to_string(server.port);
}

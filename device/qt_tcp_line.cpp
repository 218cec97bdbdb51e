#include "device/qt_tcp_line.h"

#include <chrono>

#include "device/comm.h"

#ifndef _WIN32
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// A device server that cannot open its serial port says so and closes at once after accepting.
constexpr int EarlyCloseMilliseconds = 200;
// The quiet after which a server's greeting counts as complete.
constexpr int GreetingGapMilliseconds = 30;
// The server answers a purge request within a round trip.
constexpr int PurgeWaitMilliseconds = 1000;
// An idle connection is probed after 5 s, then every 2 s; 5 probes unanswered end it: a silent
// loss is noticed within 15 s.
constexpr int KeepIdleSeconds = 5, KeepIntervalSeconds = 2, KeepCount = 5;
constexpr unsigned UnackedLimitMilliseconds = 15000;

int Remaining(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Keep-alive probes notice a server that vanished while the line is idle; without delayed
// sending, every byte leaves as the exchange writes it.
void TuneSocket(QTcpSocket& socket) {
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef __linux__
    const int fd = static_cast<int>(socket.socketDescriptor());
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &KeepIdleSeconds, sizeof KeepIdleSeconds);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &KeepIntervalSeconds, sizeof KeepIntervalSeconds);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &KeepCount, sizeof KeepCount);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &UnackedLimitMilliseconds,
               sizeof UnackedLimitMilliseconds);
#endif
}

// A server that delays small segments (Nagle) sends the next one only once we acknowledged the
// last; acknowledging at once, not after the system's usual delay, keeps a trickle of bytes at
// the line's speed. The system forgets the setting after a while, so it is renewed per read.
void AcknowledgeAtOnce(QTcpSocket& socket) {
#ifdef __linux__
    const int on = 1;
    setsockopt(static_cast<int>(socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on,
               sizeof on);
#else
    (void)socket;
#endif
}

std::string Seconds(uint32_t milliseconds) {
    const uint32_t tenths = (milliseconds + 50) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

// The text a server sent before closing, as one line.
std::string OneLine(const QByteArray& bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\r' || u == '\n') {
            if (!text.empty() && text.back() != ' ') {
                text += ' ';
            }
        } else if (u >= 0x20 && u < 0x7F) {
            text += c;
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

}  // namespace

TcpLine::TcpLine(std::string_view device) : server(ParseNetworkPort(device)) {}

TcpLine::~TcpLine() = default;

bool TcpLine::Open(std::string* reason) {
    Close();
    std::string why;
    bool opened = false;
    if (!server) {
        why =
            "not a server address: write tcp://HOST:PORT or rfc2217://HOST:PORT, with a port "
            "from 1 to 65535";
    } else if (Connect(&why)) {
        opened = telnet ? SetUpTelnet(&why) : AwaitEarlyClose(&why);
        if (!opened) {
            socket.abort();
        }
    }
    inUse = opened;
    if (!opened && reason != nullptr) {
        *reason = server ? DescribeServer(*server) + ": " + why : why;
    }
    return opened;
}

bool TcpLine::Connect(std::string* why) {
    lostReason.reset();
    received.clear();
    telnet.reset();
    if (server->protocol == NetworkProtocol::Rfc2217) {
        telnet.emplace();
    }
    const uint32_t limit = ReplyTimeoutMilliseconds();
    socket.connectToHost(QString::fromStdString(server->host), server->port);
    if (socket.waitForConnected(static_cast<int>(limit))) {
        TuneSocket(socket);
        return true;
    }
    *why = socket.error() == QAbstractSocket::SocketTimeoutError
               ? "no answer within " + Seconds(limit)
               : socket.errorString().toStdString();
    socket.abort();
    return false;
}

// Telnet first: binary mode and the COM port option, then the line settings, each confirmed
// by the server within the reply time-out.
bool TcpLine::SetUpTelnet(std::string* why) {
    AwaitGreeting();
    if (socket.state() != QAbstractSocket::ConnectedState) {
        TakeIn(false);
        *why = ClosingText();
        return false;
    }
    Send(telnet->Start());
    const auto deadline = Clock::now() + std::chrono::milliseconds(ReplyTimeoutMilliseconds());
    while (!telnet->LineSet() && !telnet->ComPortRefused() &&
           socket.state() == QAbstractSocket::ConnectedState) {
        const int left = Remaining(deadline);
        if (left == 0 || !socket.waitForReadyRead(left)) {
            break;
        }
        TakeIn();
    }
    if (telnet->LineSet()) {
        return true;
    }
    if (socket.state() != QAbstractSocket::ConnectedState) {
        *why = ClosingText();
    } else if (telnet->ComPortRefused()) {
        *why = "the device server does not offer the COM port option (RFC 2217)";
    } else {
        *why =
            "the device server did not confirm the line settings (9600 baud, 8 data bits, no "
            "parity, 1 stop bit) within " +
            Seconds(ReplyTimeoutMilliseconds());
    }
    return false;
}

// A server that cannot open its device sends its greeting and a line of text and closes at
// once. Bytes sent to it meanwhile make its system reset the connection, and the text can be
// lost with it; so its first burst is awaited before the line speaks.
void TcpLine::AwaitGreeting() {
    if (!socket.waitForReadyRead(EarlyCloseMilliseconds)) {
        return;
    }
    while (socket.state() == QAbstractSocket::ConnectedState &&
           socket.waitForReadyRead(GreetingGapMilliseconds)) {
    }
}

bool TcpLine::AwaitEarlyClose(std::string* why) {
    if (socket.waitForReadyRead(EarlyCloseMilliseconds) || socket.bytesAvailable() > 0) {
        // Give a closing server the moment it needs to finish.
        socket.waitForDisconnected(EarlyCloseMilliseconds);
    }
    if (socket.state() == QAbstractSocket::ConnectedState) {
        return true;
    }
    *why = ClosingText();
    return false;
}

// What the server said before it closed, or that it closed without a word.
std::string TcpLine::ClosingText() {
    QByteArray said;
    for (const uint8_t b : received) {
        said += static_cast<char>(b);
    }
    said += socket.readAll();
    received.clear();
    const std::string text = OneLine(said);
    const std::string closed = "the device server closed the connection";
    return text.empty() ? closed : closed + ": " + text;
}

void TcpLine::Close() {
    inUse = false;
    socket.abort();
    received.clear();
    telnet.reset();
}

bool TcpLine::IsOpen() const {
    return socket.state() == QAbstractSocket::ConnectedState;
}

void TcpLine::Send(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        return;
    }
    socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

bool TcpLine::WriteByte(uint8_t byte) {
    return WriteBytes(std::span<const uint8_t>(&byte, 1));
}

bool TcpLine::WriteBytes(std::span<const uint8_t> bytes) {
    if (!IsOpen()) {
        NoteLoss();
        return false;
    }
    std::vector<uint8_t> out;
    for (const uint8_t byte : bytes) {
        if (telnet) {
            TelnetFilter::Encode(byte, out);
        } else {
            out.push_back(byte);
        }
    }
    Send(out);
    if (!socket.waitForBytesWritten(WriteWaitMilliseconds) && socket.bytesToWrite() > 0) {
        if (!IsOpen()) {
            NoteLoss();
        }
        return false;
    }
    return true;
}

// Runs what the socket holds through the filter: the line's bytes into the queue, the
// negotiation's answers back to the server.
void TcpLine::TakeIn(bool answer) {
    const QByteArray bytes = socket.readAll();
    AcknowledgeAtOnce(socket);
    if (!telnet) {
        received.insert(received.end(), bytes.begin(), bytes.end());
        return;
    }
    std::vector<uint8_t> data, reply;
    telnet->Receive(reinterpret_cast<const uint8_t*>(bytes.constData()),
                    static_cast<std::size_t>(bytes.size()), data, reply);
    received.insert(received.end(), data.begin(), data.end());
    if (answer) {
        Send(reply);
    }
}

bool TcpLine::Fill(int milliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (received.empty()) {
        // A closed socket's wait fails at once.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(Remaining(deadline))) {
            if (!IsOpen()) {
                NoteLoss();
            }
            return false;
        }
        TakeIn();
        if (Remaining(deadline) == 0) {
            break;
        }
    }
    return !received.empty();
}

// The connection dropped while in use: the line is lost, and closes itself.
void TcpLine::NoteLoss() {
    if (!inUse) {
        return;
    }
    lostReason = socket.error() == QAbstractSocket::RemoteHostClosedError
                     ? "Connection closed by the device server"
                     : socket.errorString().toStdString();
    Close();
}

bool TcpLine::ByteWaiting() {
    return !received.empty() || Fill(0);
}

std::optional<uint8_t> TcpLine::ReadByte() {
    if (!ByteWaiting()) {
        return std::nullopt;
    }
    const uint8_t byte = received.front();
    received.pop_front();
    return byte;
}

std::optional<uint8_t> TcpLine::WaitForByte(int milliseconds) {
    if (received.empty()) {
        Fill(milliseconds);
    }
    return ReadByte();
}

// A raw connection can only drop what has arrived; the COM port option also empties the
// server's own queues, and what arrives before it confirms is stale as well.
void TcpLine::DiscardQueues() {
    if (!IsOpen()) {
        received.clear();
        return;
    }
    if (telnet) {
        Send(telnet->PurgeRequest());
        const auto deadline = Clock::now() + std::chrono::milliseconds(PurgeWaitMilliseconds);
        while (!telnet->PurgeDone() && IsOpen() && socket.waitForReadyRead(Remaining(deadline))) {
            TakeIn();
        }
    } else if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(0)) {
        TakeIn();
    }
    received.clear();
}

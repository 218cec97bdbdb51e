#include "device/qt_tcp_line.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// A device server that cannot open its serial port says so and closes at once after accepting.
constexpr int EarlyCloseMilliseconds = 200;
// The quiet after which a server's greeting counts as complete. A greeting is a banner and the
// server's own offers; a server that goes on for longer, or for more bytes, gets our offers
// all the same.
constexpr int GreetingGapMilliseconds = 30;
constexpr int GreetingMilliseconds = 500;
constexpr qsizetype GreetingBytes = 1024;
// A whole negotiation takes about a hundred bytes; a server that sends many more without
// setting the line is talking, not negotiating.
constexpr std::size_t NegotiationBytes = 512;
// The server answers a purge request within a round trip.
constexpr int PurgeWaitMilliseconds = 1000;
// What the line keeps of a server's bytes: the socket's buffer, the queue of line bytes (an
// exchange reads a block of 33 at a time), the text of a closing server, and what waits to
// go out to a server that does not read.
constexpr qint64 ReadBufferBytes = 64 * 1024;
constexpr std::size_t QueueBytes = 64 * 1024;
constexpr std::size_t TextBytes = 512;
constexpr qint64 UnsentBytes = 64 * 1024;
// An idle connection is probed after 5 s, then every 2 s; 5 probes unanswered end it: a silent
// loss is noticed within 15 s.
constexpr int KeepIdleSeconds = 5, KeepIntervalSeconds = 2, KeepCount = 5;
constexpr unsigned UnackedLimitMilliseconds = 15000;

Clock::time_point After(uint32_t milliseconds) {
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

int Remaining(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

int Slice(Clock::time_point deadline) {
    return std::min(Remaining(deadline), StopSliceMilliseconds);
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

bool IsText(uint8_t byte) {
    return (byte >= 0x20 && byte < 0x7F) || byte == '\r' || byte == '\n';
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
        } else if (IsText(u)) {
            text += c;
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

#ifndef _WIN32

struct Address {
    sockaddr_storage storage{};
    socklen_t size = 0;
    int family = 0;
};

// getaddrinfo's answer; the error text when there is none.
std::string Resolve(const std::string& host, uint16_t port, int flags,
                    std::vector<Address>& addresses) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* list = nullptr;
    const int error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (error != 0) {
        const bool unknown = error == EAI_NONAME || error == EAI_FAIL
#ifdef EAI_NODATA
                             || error == EAI_NODATA
#endif
            ;
        return unknown ? "Host not found" : gai_strerror(error);
    }
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
        Address address;
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        address.size = a->ai_addrlen;
        address.family = a->ai_family;
        addresses.push_back(address);
    }
    freeaddrinfo(list);
    return addresses.empty() ? "Host not found" : "";
}

// A name lookup runs on a thread of its own, so that a slow name server cannot outlast a stop
// or the time-out; a lookup given up on finishes there unobserved.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::string error;
    std::vector<Address> addresses;
};

enum class Outcome { Done, Failed, TimedOut, Stopped };

Outcome LookUp(const NetworkPort& server, Clock::time_point deadline,
               const std::function<bool()>& stopRequested, std::vector<Address>& addresses,
               std::string* why) {
    // An address needs no name server.
    if (Resolve(server.host, server.port, AI_NUMERICHOST, addresses).empty()) {
        return Outcome::Done;
    }
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host = server.host, port = server.port] {
        std::vector<Address> found;
        std::string error = Resolve(host, port, AI_ADDRCONFIG, found);
        const std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->error = std::move(error);
        lookup->addresses = std::move(found);
        lookup->done = true;
        lookup->finished.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->mutex);
    while (!lookup->done) {
        if (stopRequested && stopRequested()) {
            return Outcome::Stopped;
        }
        if (Remaining(deadline) == 0) {
            return Outcome::TimedOut;
        }
        lookup->finished.wait_for(lock, std::chrono::milliseconds(Slice(deadline)));
    }
    if (!lookup->error.empty()) {
        *why = lookup->error;
        return Outcome::Failed;
    }
    addresses = lookup->addresses;
    return Outcome::Done;
}

// One connection attempt, waited for in slices: the connected socket, or -1.
Outcome ConnectTo(const Address& address, Clock::time_point deadline,
                  const std::function<bool()>& stopRequested, int* connected, std::string* why) {
    const int fd = ::socket(address.family, SOCK_STREAM, 0);
    if (fd < 0) {
        *why = std::strerror(errno);
        return Outcome::Failed;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.size) != 0 &&
        errno != EINPROGRESS) {
        *why = std::strerror(errno);
        ::close(fd);
        return Outcome::Failed;
    }
    for (;;) {
        if (stopRequested && stopRequested()) {
            ::close(fd);
            return Outcome::Stopped;
        }
        const int left = Remaining(deadline);
        pollfd writable{fd, POLLOUT, 0};
        const int ready = poll(&writable, 1, std::min(left, StopSliceMilliseconds));
        if (ready > 0) {
            int error = 0;
            socklen_t size = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            if (error == 0) {
                *connected = fd;
                return Outcome::Done;
            }
            *why = std::strerror(error);
            ::close(fd);
            return Outcome::Failed;
        }
        if (ready < 0 && errno != EINTR) {
            *why = std::strerror(errno);
            ::close(fd);
            return Outcome::Failed;
        }
        if (left == 0) {
            ::close(fd);
            return Outcome::TimedOut;
        }
    }
}

#endif

}  // namespace

TcpLine::TcpLine(std::string_view device, const LineOptions& options)
    : server(ParseNetworkPort(device)), options(options) {
    socket.setReadBufferSize(ReadBufferBytes);
}

TcpLine::~TcpLine() = default;

bool TcpLine::StopRequested() const {
    return options.stopRequested && options.stopRequested();
}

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
    fresh = opened && !telnet;
    if (!opened && reason != nullptr) {
        *reason = server ? DescribeServer(*server) + ": " + why : why;
    }
    return opened;
}

bool TcpLine::Connect(std::string* why) {
    lostReason.reset();
    failure.reset();
    received.clear();
    telnet.reset();
    bytesHeard = 0;
    purgeUnconfirmed = false;
    if (server->protocol == NetworkProtocol::Rfc2217) {
        telnet.emplace();
    }
    const uint32_t limit = options.replyMilliseconds;
#ifdef _WIN32
    // Qt's own wait, which a stop cannot end early.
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
#else
    const Clock::time_point deadline = After(limit);
    std::vector<Address> addresses;
    Outcome outcome = LookUp(*server, deadline, options.stopRequested, addresses, why);
    int fd = -1;
    // Each address in turn, as the lookup gave them, until one takes the connection.
    for (const Address& address : addresses) {
        outcome = ConnectTo(address, deadline, options.stopRequested, &fd, why);
        if (outcome != Outcome::Failed) {
            break;
        }
    }
    if (outcome == Outcome::TimedOut) {
        *why = "no answer within " + Seconds(limit);
    } else if (outcome == Outcome::Stopped) {
        *why = "stopped";
    }
    if (outcome != Outcome::Done) {
        return false;
    }
    if (!socket.setSocketDescriptor(fd, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        *why = socket.errorString().toStdString();
        return false;
    }
    TuneSocket(socket);
    return true;
#endif
}

TcpLine::Wait TcpLine::AwaitBytes(Deadline deadline) {
    for (;;) {
        if (socket.bytesAvailable() > 0) {
            return Wait::Bytes;
        }
        if (!IsOpen()) {
            return Wait::Closed;
        }
        if (StopRequested()) {
            return Wait::Stopped;
        }
        const int left = Remaining(deadline);
        socket.waitForReadyRead(std::min(left, StopSliceMilliseconds));
        if (socket.bytesAvailable() > 0) {
            return Wait::Bytes;
        }
        if (!IsOpen()) {
            return Wait::Closed;
        }
        if (left == 0) {
            return Wait::TimedOut;
        }
    }
}

// Telnet first: binary mode and the COM port option, then the line settings, each confirmed
// by the server within the reply time-out.
bool TcpLine::SetUpTelnet(std::string* why) {
    const QByteArray greeting = AwaitGreeting();
    if (StopRequested()) {
        *why = "stopped";
        return false;
    }
    if (!IsOpen()) {
        Take(greeting, false);
        *why = ClosingText();
        return false;
    }
    Send(telnet->Start());
    Take(greeting, true);
    const Clock::time_point deadline = After(options.replyMilliseconds);
    Wait wait = Wait::Bytes;
    while (!telnet->LineSet() && !telnet->ComPortRefused() && !telnet->BinaryRefused() &&
           !failure && wait == Wait::Bytes && Remaining(deadline) > 0) {
        wait = AwaitBytes(deadline);
        if (wait == Wait::Bytes) {
            TakeIn();
        }
    }
    if (telnet->LineSet() && !telnet->BinaryRefused() && !failure && IsOpen()) {
        received.clear();  // what came before the line was set is not the controller's
        return true;
    }
    if (failure) {
        *why = *failure;
    } else if (telnet->BinaryRefused()) {
        *why =
            "the device server refuses Telnet binary mode (RFC 856); the line cannot carry the "
            "program's bytes";
    } else if (!IsOpen()) {
        *why = ClosingText();
    } else if (wait == Wait::Stopped) {
        *why = "stopped";
    } else if (telnet->ComPortRefused()) {
        *why = "the device server does not offer the COM port option (RFC 2217)";
    } else {
        *why = NegotiationFailure();
    }
    return false;
}

// Why a server that stayed connected did not set the line within the reply time-out.
std::string TcpLine::NegotiationFailure() {
    const std::string within = Seconds(options.replyMilliseconds);
    if (bytesHeard > 0 && !telnet->HeardTelnet()) {
        return "the device server sent " + std::to_string(bytesHeard) + " bytes without answering";
    }
    if (bytesHeard > NegotiationBytes) {
        return "the device server kept talking and never negotiated: " +
               std::to_string(bytesHeard) + " bytes within " + within;
    }
    return "the device server did not confirm the line settings (9600 baud, 8 data bits, no "
           "parity, 1 stop bit) within " +
           within;
}

// A server that cannot open its device sends its greeting and a line of text and closes at
// once. Bytes sent to it meanwhile make its system reset the connection, and the text can be
// lost with it; so its first burst is awaited before the line speaks, within bounds of time
// and bytes, and kept to go through the filter after our offers.
QByteArray TcpLine::AwaitGreeting() {
    QByteArray greeting;
    if (AwaitBytes(After(EarlyCloseMilliseconds)) != Wait::Bytes) {
        return greeting;
    }
    const Clock::time_point end = After(GreetingMilliseconds);
    while (socket.bytesAvailable() > 0 && greeting.size() < GreetingBytes) {
        greeting += socket.readAll();
        const Clock::time_point gapEnd = After(GreetingGapMilliseconds);
        if (Remaining(end) == 0 || AwaitBytes(std::min(gapEnd, end)) != Wait::Bytes) {
            break;
        }
    }
    bytesHeard += static_cast<std::size_t>(greeting.size());
    return greeting;
}

// A raw server that cannot open its device says so and closes; a few bytes and a close within
// the window are its refusal. What it sent stays in the socket for the line.
bool TcpLine::AwaitEarlyClose(std::string* why) {
    Wait wait = AwaitBytes(After(EarlyCloseMilliseconds));
    if (wait == Wait::Bytes) {
        // Give a closing server the moment it needs to finish; a server that sends more than
        // a line of text is no refusal.
        const Clock::time_point deadline = After(EarlyCloseMilliseconds);
        while (IsOpen() && socket.bytesAvailable() < static_cast<qint64>(TextBytes) &&
               !StopRequested() && Remaining(deadline) > 0) {
            socket.waitForReadyRead(Slice(deadline));
        }
    }
    if (StopRequested()) {
        *why = "stopped";
        return false;
    }
    if (IsOpen()) {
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
    said += socket.read(static_cast<qint64>(TextBytes));
    received.clear();
    const std::string text = OneLine(said.left(static_cast<qsizetype>(TextBytes)));
    const std::string closed = "the device server closed the connection";
    return text.empty() ? closed : closed + ": " + text;
}

void TcpLine::Close() {
    inUse = false;
    fresh = false;
    socket.abort();
    received.clear();
    telnet.reset();
}

bool TcpLine::IsOpen() const {
    return socket.state() == QAbstractSocket::ConnectedState;
}

std::string TcpLine::TakeNotice() {
    return std::exchange(notice, {});
}

void TcpLine::Fail(std::string why) {
    if (!failure) {
        failure = std::move(why);
    }
    socket.abort();
}

void TcpLine::Send(const std::vector<uint8_t>& bytes) {
    if (bytes.empty() || !IsOpen()) {
        return;
    }
    // Answers pile up for a server that reads nothing; past a limit it cannot be spoken to.
    if (socket.bytesToWrite() > UnsentBytes) {
        Fail("the device server does not read what it is sent");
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
    const Clock::time_point deadline = After(WriteWaitMilliseconds);
    while (socket.bytesToWrite() > 0 && IsOpen() && !StopRequested() && Remaining(deadline) > 0) {
        socket.waitForBytesWritten(Slice(deadline));
    }
    if (!IsOpen()) {
        NoteLoss();
        return false;
    }
    return socket.bytesToWrite() == 0;
}

void TcpLine::TakeIn() {
    // In use, the queue takes what it has room for and the rest waits in the socket; during
    // the opening the bytes are stale and are only kept as a closing server's text.
    const qint64 room = inUse ? static_cast<qint64>(QueueBytes - received.size()) : ReadBufferBytes;
    const QByteArray bytes = socket.read(room);
    AcknowledgeAtOnce(socket);
    bytesHeard += static_cast<std::size_t>(bytes.size());
    const bool first = fresh && received.empty();
    Take(bytes, true);
    if (first && !received.empty() && IsText(received.front())) {
        AwaitRefusal();
    }
    fresh = fresh && received.empty();
}

void TcpLine::Take(const QByteArray& bytes, bool answer) {
    const auto* begin = reinterpret_cast<const uint8_t*>(bytes.constData());
    std::vector<uint8_t> data, reply;
    if (telnet) {
        telnet->Receive(begin, static_cast<std::size_t>(bytes.size()), data, reply);
        if (telnet->Broken()) {
            Fail("the device server broke the Telnet protocol: a sub-negotiation longer than " +
                 std::to_string(TelnetFilter::SubNegotiationLimit) + " bytes");
            return;
        }
        if (inUse && telnet->BinaryRefused()) {
            Fail("the device server left Telnet binary mode (RFC 856)");
            return;
        }
    } else {
        data.assign(begin, begin + bytes.size());
    }
    const std::size_t keep =
        inUse ? data.size()
              : std::min(data.size(), TextBytes - std::min(TextBytes, received.size()));
    received.insert(received.end(), data.begin(), data.begin() + static_cast<long>(keep));
    if (answer) {
        Send(reply);
    }
}

// The first bytes of a raw connection are text: a server's refusal ("Port already in use")
// that came after the opening's window, if the server closes now. The text is its reason.
void TcpLine::AwaitRefusal() {
    const Clock::time_point deadline = After(EarlyCloseMilliseconds);
    while (IsOpen() && received.size() < TextBytes && !StopRequested() && Remaining(deadline) > 0) {
        if (socket.bytesAvailable() > 0) {
            const QByteArray more = socket.read(static_cast<qint64>(TextBytes - received.size()));
            received.insert(received.end(), more.begin(), more.end());
        } else {
            socket.waitForReadyRead(Slice(deadline));
        }
    }
    if (!IsOpen() && !failure) {
        Fail(ClosingText());
    }
}

bool TcpLine::Fill(int milliseconds) {
    const Clock::time_point deadline = After(static_cast<uint32_t>(std::max(milliseconds, 0)));
    while (received.empty()) {
        const Wait wait = AwaitBytes(deadline);
        if (wait == Wait::Closed) {
            NoteLoss();
        }
        if (wait != Wait::Bytes) {
            return false;
        }
        TakeIn();
        if (!IsOpen() && received.empty()) {
            NoteLoss();
            return false;
        }
        // Telnet commands carry no byte for the line; they do not make the wait longer.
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
    if (failure) {
        lostReason = failure;
    } else {
        lostReason = socket.error() == QAbstractSocket::RemoteHostClosedError
                         ? "Connection closed by the device server"
                         : socket.errorString().toStdString();
    }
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
// server's own queues, and what arrives before it confirms is stale as well. A server that
// never confirms is waited for once per connection, and told of once.
void TcpLine::DiscardQueues() {
    if (!IsOpen()) {
        received.clear();
        return;
    }
    if (telnet) {
        Send(telnet->PurgeRequest());
    }
    const bool awaitConfirmation = telnet && !purgeUnconfirmed;
    const Clock::time_point deadline = After(awaitConfirmation ? PurgeWaitMilliseconds : 0);
    Wait wait = Wait::Bytes;
    do {
        wait = AwaitBytes(deadline);
        if (wait == Wait::Bytes) {
            TakeIn();
        }
        received.clear();
    } while (awaitConfirmation && !telnet->PurgeDone() && wait == Wait::Bytes &&
             Remaining(deadline) > 0);
    if (awaitConfirmation && !telnet->PurgeDone() && wait == Wait::TimedOut) {
        purgeUnconfirmed = true;
        notice = DescribeServer(*server) +
                 ": the device server does not confirm purge requests; the line no longer "
                 "waits for them";
    }
    if (wait == Wait::Closed || !IsOpen()) {
        NoteLoss();
    }
}

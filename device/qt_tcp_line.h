#pragma once

#include <QByteArray>
#include <QTcpSocket>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "device/network_port.h"
#include "device/serial_line.h"
#include "device/telnet_filter.h"

// A serial line through a serial device server, over QTcpSocket: "tcp://HOST:PORT" raw, or
// "rfc2217://HOST:PORT" through the Telnet filter, which also sets the server's line. Like the
// serial port it waits with the socket's own blocking calls and needs no running event loop.
// Whatever the server sends, every wait ends within its time-out and a stop request, and what
// the line keeps of the server's bytes is bounded.
class TcpLine : public SerialLine {
  public:
    TcpLine(std::string_view device, const LineOptions& options);
    ~TcpLine() override;

    bool Open(std::string* reason) override;
    void Close() override;
    bool IsOpen() const override;

    bool WriteByte(uint8_t byte) override;
    bool WriteBytes(std::span<const uint8_t> bytes) override;
    bool ByteWaiting() override;
    std::optional<uint8_t> ReadByte() override;
    std::optional<uint8_t> WaitForByte(int milliseconds) override;
    void DiscardQueues() override;

    std::optional<std::string> LostReason() const override { return lostReason; }
    std::string TakeNotice() override;

  private:
    using Deadline = std::chrono::steady_clock::time_point;
    enum class Wait { Bytes, Closed, TimedOut, Stopped };

    bool Connect(std::string* why);
    bool SetUpTelnet(std::string* why);
    std::string NegotiationFailure();
    bool AwaitEarlyClose(std::string* why);
    QByteArray AwaitGreeting();
    // Waits until the socket holds bytes, it closed, the deadline passed or a stop came.
    Wait AwaitBytes(Deadline deadline);
    bool StopRequested() const;
    // Waits up to milliseconds for line bytes and takes them in; false when none came.
    bool Fill(int milliseconds);
    // Takes what the socket holds (in use: as much as the queue has room for) through the
    // filter: the line's bytes into the queue, the negotiation's answers back to the server.
    void TakeIn();
    void Take(const QByteArray& bytes, bool answer);
    void AwaitRefusal();
    void Send(const std::vector<uint8_t>& bytes);
    // The server broke the line: it ends now, for this reason.
    void Fail(std::string why);
    std::string ClosingText();
    void NoteLoss();

    std::optional<NetworkPort> server;
    LineOptions options;
    QTcpSocket socket;
    std::optional<TelnetFilter> telnet;
    std::deque<uint8_t> received;
    bool inUse = false;  // opened, and neither closed nor lost since
    // A raw connection that has handed out no byte yet: its first text may be a refusal.
    bool fresh = false;
    std::size_t bytesHeard = 0;  // from the server since the connection was made
    // The server did not answer a purge on this connection: the line no longer waits for one.
    bool purgeUnconfirmed = false;
    std::optional<std::string> failure;
    std::optional<std::string> lostReason;
    std::string notice;
};

#pragma once

#include <QTcpSocket>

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
class TcpLine : public SerialLine {
  public:
    explicit TcpLine(std::string_view device);
    ~TcpLine() override;

    bool Open(std::string* reason) override;
    void Close() override;
    bool IsOpen() const override;

    bool WriteByte(uint8_t byte) override;
    bool ByteWaiting() override;
    std::optional<uint8_t> ReadByte() override;
    std::optional<uint8_t> WaitForByte(int milliseconds) override;
    void DiscardQueues() override;

    std::optional<std::string> LostReason() const override { return lostReason; }

  private:
    bool Connect(std::string* why);
    bool SetUpTelnet(std::string* why);
    bool AwaitEarlyClose(std::string* why);
    // Waits up to milliseconds for bytes from the server and takes them in; false when none came.
    bool Fill(int milliseconds);
    void AwaitGreeting();
    // answer: send the negotiation's answers back; a closed connection takes none.
    void TakeIn(bool answer = true);
    void Send(const std::vector<uint8_t>& bytes);
    std::string ClosingText();
    void NoteLoss();

    std::optional<NetworkPort> server;
    QTcpSocket socket;
    std::optional<TelnetFilter> telnet;
    std::deque<uint8_t> received;
    bool inUse = false;  // opened, and neither closed nor lost since
    std::optional<std::string> lostReason;
};

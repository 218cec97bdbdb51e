#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "device/serial_line.h"
#include "device/transfer_image.h"

// A cam controller in software: answers STX, 'W', 'R', 'P' and 'N' as the real one does, holds
// a program image, turns a virtual shaft, and can emulate the 9600 baud line and faults. It is
// a serial line backend like any port; the editor's exchanges do not know the difference.
// WriteByte takes any byte a client sends; its answers wait in a bounded queue.

enum class FaultKind {
    None,
    NoAnswer,      // from the chosen reply on, silence until the next exchange
    WrongByte,     // the chosen reply is replaced by another byte
    FewerBlocks,   // 'R' sends only `blocks` blocks
    BadCheckByte,  // the check byte of 'R' block `step` is wrong
    Delay,         // the chosen reply comes `delayMilliseconds` late
    FlipBit,       // a 'W' that completes stores its image with bit `bit` of byte `step` changed
};

// A fault for the exchanges with one command (0: every command). Replies are counted from 0
// within an exchange: the ACK of STX is reply 0, the ACK of the command reply 1, and so on. The
// ACK of STX comes before the command is known, so a fault on reply 0 fires in every exchange.
// exchange limits the fault to the n-th exchange since the line was made (0: every one).
struct Fault {
    FaultKind kind = FaultKind::None;
    uint8_t command = 0;
    int step = 0;
    uint8_t wrongByte = 0x15;
    int blocks = 0;
    uint32_t delayMilliseconds = 0;
    int exchange = 0;
    int bit = 0;  // 0 (the lowest) to 7
};

struct SimulatorOptions {
    bool lineTiming = false;              // 10 bits a byte at 9600 baud, each way
    double positionsPerSecond = 512.0;    // speed of the virtual shaft
    uint32_t processingMicroseconds = 0;  // before every reply
    ImageLayout layout = VariantImageLayout;
};

// One byte on the line, as a log entry.
struct LineByte {
    bool fromController;
    uint8_t byte;
    friend bool operator==(const LineByte&, const LineByte&) = default;
};

class SimulatedController : public SerialLine {
  public:
    explicit SimulatedController(SimulatorOptions options = {});

    // The program the controller holds, as the image it would send.
    void LoadProgram(const ProgramRecord& record);
    const TransferImageBytes& Image() const { return image; }
    TransferImageBytes& Image() { return image; }
    // The shaft stands at this device position from now on, turning at the set speed.
    void SetShaftPosition(uint16_t position);
    uint16_t ShaftPosition();
    // Reports this raw value to 'P' instead of the Gray code of the shaft (e.g. ≥ 4096).
    void ForceRawPosition(uint16_t raw);
    void SetFault(const Fault& fault) { this->fault = fault; }
    void SetSpeed(double positionsPerSecond);
    void SetLineTiming(bool on) { options.lineTiming = on; }
    const SimulatorOptions& Options() const { return options; }

    // Which exchanges were completed, and the bytes of the line both ways.
    int CompletedExchanges() const { return completed; }
    int ExchangesStarted() const { return started; }
    const std::vector<LineByte>& Log() const { return log; }
    void ClearLog() { log.clear(); }
    void KeepLog(bool keep) { keepLog = keep; }
    // Reply index within the running exchange; the next reply gets this number.
    int ReplyIndex() const { return replyIndex; }
    bool ZeroPointSet() const { return zeroPointSet; }
    // The last zero point of 'N', as the controller keeps it (within its position count).
    uint16_t ZeroPointReceived() const { return zeroPoint; }

    // Milliseconds until the next answer byte is due (rounded up); -1 when none is on its way.
    int MillisecondsUntilNextReply();

    bool Open(std::string* reason) override;
    LineOpenError OpenError() const override { return LineOpenError::None; }
    void Close() override;
    bool IsOpen() const override { return open; }
    bool WriteByte(uint8_t byte) override;
    bool ByteWaiting() override;
    std::optional<uint8_t> ReadByte() override;
    std::optional<uint8_t> WaitForByte(int milliseconds) override;
    void DiscardQueues() override;

  private:
    enum class State { Idle, Command, WriteData, ReadAwaitAck, ZeroHigh, ZeroLow, AwaitEtx };
    struct Pending {
        uint8_t byte;
        uint64_t at;  // nanoseconds of the link clock
    };

    bool LineQuietBefore(uint64_t arrival) const;
    void Receive(uint8_t byte, uint64_t at);
    void Reply(uint8_t byte, uint64_t at);
    void SendReadBlock(uint64_t at);
    void StartExchange(uint64_t at);
    void TakeZeroPoint();
    void StoreWrittenImage();
    uint64_t ByteNanoseconds() const;
    bool FaultApplies(uint8_t forCommand) const;
    bool FaultChosen(int replyIndex) const;
    std::size_t ReadBlocks() const;
    void LogByte(bool fromController, uint8_t byte);

    SimulatorOptions options;
    Fault fault;
    TransferImageBytes image{};
    TransferImageBytes incoming{};
    State state = State::Idle;
    uint8_t command = 0;
    int replyIndex = 0;
    bool silent = false;
    std::size_t dataCount = 0;
    std::size_t block = 0;
    uint8_t zeroHigh = 0;
    uint16_t zeroPoint = 0;
    bool zeroPointSet = false;
    bool open = false;
    int completed = 0;
    int started = 0;
    bool keepLog = true;
    std::vector<LineByte> log;
    std::deque<Pending> received;  // bytes on their way to the editor
    uint64_t toControllerFree = 0;
    uint64_t toEditorFree = 0;
    uint64_t lastByteAt = 0;  // when the client's last byte arrived
    uint64_t shaftOrigin = 0;
    double shaftStart = 0;
    bool rawForced = false;
    uint16_t forcedRaw = 0;
};

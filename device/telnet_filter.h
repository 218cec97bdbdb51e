#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The Telnet side of a serial device server reached with the COM port option: it turns the
// line's bytes into Telnet (the byte 255 doubled) and back, negotiates binary mode both ways and
// the COM port option, and sets the server's serial line to 9600 baud, 8 data bits, no parity,
// 1 stop bit and no flow control. It only transforms bytes; the caller moves them. Its state is
// bounded whatever the server sends: a sub-negotiation past SubNegotiationLimit bytes breaks the
// filter, which then takes nothing more.
class TelnetFilter {
  public:
    // The longest sub-negotiation taken; the COM port option's are a few bytes.
    static constexpr std::size_t SubNegotiationLimit = 64;

    // What to send first: the offers of binary mode and of the COM port option.
    std::vector<uint8_t> Start();

    // Takes bytes from the server: the line's bytes go to data, the answers the negotiation
    // needs go to reply (to be sent to the server).
    void Receive(const uint8_t* bytes, std::size_t count, std::vector<uint8_t>& data,
                 std::vector<uint8_t>& reply);

    // One byte of the line, as it goes to the server.
    static void Encode(uint8_t byte, std::vector<uint8_t>& out);

    // The request to drop what waits in both of the server's serial queues.
    std::vector<uint8_t> PurgeRequest();

    // The server took the COM port option and confirmed every line setting.
    bool LineSet() const;
    // The server declined the COM port option: its line cannot be set.
    bool ComPortRefused() const { return comPortRefused; }
    // The server answered the last purge request, with whichever queues it purged.
    bool PurgeDone() const { return !purgePending; }
    // The server declined or withdrew binary mode in either direction: the line's bytes cannot
    // pass unchanged.
    bool BinaryRefused() const { return binaryRefused; }
    // The server sent a sub-negotiation longer than SubNegotiationLimit.
    bool Broken() const { return state == State::Broken; }
    // The server sent at least one Telnet command: it speaks Telnet at all.
    bool HeardTelnet() const { return heardTelnet; }

  private:
    enum class State { Data, Command, Option, Sub, SubCommand, Broken };

    // Where one side of an option stands: off, asked for by us, on.
    enum class Side { No, WantYes, Yes };
    struct OptionState {
        uint8_t option;
        Side ours, theirs;
    };

    void Negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>& reply);
    void AgreeTo(uint8_t verb, uint8_t option, std::vector<uint8_t>& reply);
    void Withdraw(uint8_t verb, uint8_t option, std::vector<uint8_t>& reply);
    void ComPortAgreed(std::vector<uint8_t>& reply);
    void TakeSubByte(uint8_t b);
    void EndSub();
    OptionState* Find(uint8_t option);

    State state = State::Data;
    uint8_t pendingVerb = 0;
    std::vector<uint8_t> sub;
    // The options this side takes: binary mode, no go-ahead, and the COM port option.
    OptionState options[3] = {
        {0, Side::No, Side::No}, {3, Side::No, Side::No}, {44, Side::No, Side::No}};
    bool comPortAccepted = false, comPortRefused = false, binaryRefused = false;
    bool heardTelnet = false;
    unsigned settingsConfirmed = 0;  // one bit per line setting
    bool purgePending = false;
};

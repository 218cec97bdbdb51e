#include "device/telnet_filter.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint8_t Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;
constexpr uint8_t Binary = 0, ComPort = 44;

// The COM port option's requests; the server answers each with its code plus 100.
constexpr uint8_t PurgeData = 12, PurgeBothQueues = 3;
constexpr uint8_t ServerOffset = 100;

struct LineSetting {
    uint8_t code;
    std::array<uint8_t, 4> value;
    std::size_t size;
};
// 9600 baud, 8 data bits, no parity (1), one stop bit (1), no flow control (1).
constexpr LineSetting LineSettings[] = {
    {1, {0x00, 0x00, 0x25, 0x80}, 4}, {2, {8}, 1}, {3, {1}, 1}, {4, {1}, 1}, {5, {1}, 1}};
constexpr unsigned AllSettings = (1u << std::size(LineSettings)) - 1;

void Command(std::vector<uint8_t>& out, uint8_t verb, uint8_t option) {
    out.insert(out.end(), {Iac, verb, option});
}

void SubNegotiation(std::vector<uint8_t>& out, uint8_t code, const uint8_t* value,
                    std::size_t size) {
    out.insert(out.end(), {Iac, Sb, ComPort, code});
    for (std::size_t i = 0; i < size; ++i) {
        TelnetFilter::Encode(value[i], out);
    }
    out.insert(out.end(), {Iac, Se});
}

bool IsOurs(uint8_t verb) {
    return verb == Do || verb == Dont;
}

}  // namespace

std::vector<uint8_t> TelnetFilter::Start() {
    std::vector<uint8_t> out;
    Command(out, Will, Binary);
    Command(out, Do, Binary);
    Command(out, Will, ComPort);
    Find(Binary)->ours = Side::WantYes;
    Find(Binary)->theirs = Side::WantYes;
    Find(ComPort)->ours = Side::WantYes;
    return out;
}

void TelnetFilter::Encode(uint8_t byte, std::vector<uint8_t>& out) {
    out.push_back(byte);
    if (byte == Iac) {
        out.push_back(Iac);
    }
}

std::vector<uint8_t> TelnetFilter::PurgeRequest() {
    std::vector<uint8_t> out;
    SubNegotiation(out, PurgeData, &PurgeBothQueues, 1);
    purgePending = true;
    return out;
}

bool TelnetFilter::LineSet() const {
    return comPortAccepted && settingsConfirmed == AllSettings;
}

void TelnetFilter::Receive(const uint8_t* bytes, std::size_t count, std::vector<uint8_t>& data,
                           std::vector<uint8_t>& reply) {
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        switch (state) {
            case State::Data:
                if (b == Iac) {
                    state = State::Command;
                } else {
                    data.push_back(b);
                }
                break;
            case State::Command:
                state = State::Data;
                heardTelnet = heardTelnet || b != Iac;
                if (b == Iac) {
                    data.push_back(Iac);
                } else if (b == Sb) {
                    sub.clear();
                    state = State::Sub;
                } else if (b >= Will) {
                    pendingVerb = b;
                    state = State::Option;
                }  // other commands (no operation, go ahead, ...) carry nothing for the line
                break;
            case State::Option:
                Negotiate(pendingVerb, b, reply);
                state = State::Data;
                break;
            case State::Sub:
                if (b == Iac) {
                    state = State::SubCommand;
                } else {
                    TakeSubByte(b);
                }
                break;
            case State::SubCommand:
                if (b == Iac) {
                    state = State::Sub;
                    TakeSubByte(Iac);
                } else {
                    EndSub();
                    state = State::Data;
                }
                break;
            case State::Broken:
                return;
        }
    }
}

void TelnetFilter::TakeSubByte(uint8_t b) {
    if (sub.size() == SubNegotiationLimit) {
        state = State::Broken;
        sub.clear();
        return;
    }
    sub.push_back(b);
}

TelnetFilter::OptionState* TelnetFilter::Find(uint8_t option) {
    for (OptionState& o : options) {
        if (o.option == option) {
            return &o;
        }
    }
    return nullptr;
}

void TelnetFilter::Negotiate(uint8_t verb, uint8_t option, std::vector<uint8_t>& reply) {
    if (verb == Do || verb == Will) {
        AgreeTo(verb, option, reply);
    } else {
        Withdraw(verb, option, reply);
    }
}

// A request to switch an option on: taken if this side knows it, else declined. An option that
// is on already, or that we asked for, needs no answer, so that no two sides answer for ever.
void TelnetFilter::AgreeTo(uint8_t verb, uint8_t option, std::vector<uint8_t>& reply) {
    OptionState* known = Find(option);
    if (known == nullptr) {
        Command(reply, verb == Do ? Wont : Dont, option);
        return;
    }
    Side& side = IsOurs(verb) ? known->ours : known->theirs;
    if (side == Side::No) {
        Command(reply, verb == Do ? Will : Do, option);
    }
    side = Side::Yes;
    if (option == ComPort) {
        ComPortAgreed(reply);
    }
}

void TelnetFilter::Withdraw(uint8_t verb, uint8_t option, std::vector<uint8_t>& reply) {
    OptionState* known = Find(option);
    if (known == nullptr) {
        return;  // off already
    }
    Side& side = IsOurs(verb) ? known->ours : known->theirs;
    if (side == Side::Yes) {
        Command(reply, verb == Dont ? Wont : Dont, option);
    }
    side = Side::No;
    if (option == ComPort && !comPortAccepted) {
        comPortRefused = true;
    }
    binaryRefused = binaryRefused || option == Binary;
}

// The server's DO or WILL for the COM port option: the line settings follow at once.
void TelnetFilter::ComPortAgreed(std::vector<uint8_t>& reply) {
    if (comPortAccepted) {
        return;
    }
    comPortAccepted = true;
    comPortRefused = false;
    for (const LineSetting& s : LineSettings) {
        SubNegotiation(reply, s.code, s.value.data(), s.size);
    }
}

// The server's answer to a request carries the value it now uses; a setting counts as made
// only when that is the value asked for. A purge answer counts whichever queues it names: what
// arrives after it was sent after the request.
void TelnetFilter::EndSub() {
    if (sub.size() < 2 || sub[0] != ComPort) {
        return;
    }
    const uint8_t code = static_cast<uint8_t>(sub[1] - ServerOffset);
    if (code == PurgeData) {
        purgePending = false;
        return;
    }
    for (std::size_t i = 0; i < std::size(LineSettings); ++i) {
        const LineSetting& s = LineSettings[i];
        if (s.code == code && sub.size() == 2 + s.size &&
            std::equal(s.value.begin(), s.value.begin() + static_cast<long>(s.size),
                       sub.begin() + 2)) {
            settingsConfirmed |= 1u << i;
        }
    }
}

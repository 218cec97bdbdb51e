/*
 * Turns the simulator's command line into KmrSimOptions or into one error text. ParseKmrSimOptions
 * goes through the arguments in order, handles the flags itself and gives each option with a value
 * to TakeValue, which uses Number for numbers and ParseFault for a fault. The error string carries
 * the outcome back: empty means success, and the first one set ends the parse through Refuse. The
 * limits of a fault's N come from VariantImageLayout, so they follow the model this program is
 * built for.
 */
#include "tools/kmr-sim/options.h"

#include <charconv>
#include <optional>
#include <set>
#include <string_view>

#include "device/comm.h"
#include "device/transfer_image.h"
#include "model/variant.h"
#include "tools/model_texts.h"

// The limits in this text are written by hand: a change to FastestSpeed, LongestDelay or the
// ranges in ParseValue must be made here too.
const char KmrSimUsage[] =
    "usage: kmr-sim [--model MODEL] [--program FILE] [--speed POSITIONS_PER_SECOND]\n"
    "               [--line-timing] [--delay MS] [--fault KIND:COMMAND:N[:VALUE]]\n"
    "  --model MODEL    the controller's model: S (ZADAREZ, KMr-PCS, 8 tracks, *.KMZ; the\n"
    "                   default), test-tower (DUZERE, 16 tracks, *.KMT) or standard (ZOVAVA,\n"
    "                   KMr-PC, 16 tracks, *.KMR); --program's file tells its own\n"
    "  --program FILE   the controller holds this program (default: an empty one)\n"
    "  --speed N        the shaft turns N positions a second, -1000000 to 1000000\n"
    "                   (default 512; 0 stands still, below 0 it turns back)\n"
    "  --line-timing    bytes take as long as at 9600 baud\n"
    "  --delay MS       the controller thinks MS milliseconds (0 to 60000) before every answer\n"
    "  --fault ...      KIND is no-answer, wrong-byte, fewer-blocks, bad-check, delay or\n"
    "                   flip-bit; COMMAND is W, R, P, N or - for any; N is the answer counted\n"
    "                   from 0 within the exchange (the ACK of STX, answer 0, comes before the\n"
    "                   command is known and so counts for any), the block counted from 0 for\n"
    "                   bad-check, the number of blocks for fewer-blocks (both only with R or\n"
    "                   -), the byte of the program image counted from 0 for flip-bit (only\n"
    "                   with W or -: a W that completes stores its image with one bit of that\n"
    "                   byte changed); VALUE is the wrong byte (default 0x15), the delay in ms\n"
    "                   (needed) or the bit for flip-bit, 0 to 7 (default 0, the lowest)\n"
    "Numbers are decimal, or hexadecimal after 0x.\n";

const char KmrSimUsageLine[] =
    "usage: kmr-sim [--model MODEL] [--program FILE] [--speed N] [--line-timing] [--delay MS] "
    "[--fault KIND:COMMAND:N[:VALUE]] (--help for more)\n";

namespace {

constexpr long long FastestSpeed = 1'000'000;
constexpr long long LongestDelay = 60'000;
constexpr long long Blocks = static_cast<long long>(VariantImageLayout.size / BlockSize);
// The answers of the longest exchange, 'R': two ACKs, every block with its check byte, one ACK.
constexpr long long LastAnswer = 2 + Blocks * (static_cast<long long>(BlockSize) + 1);

// A whole number in decimal or, after 0x, in hexadecimal, with nothing around it.
std::optional<long long> WholeNumber(std::string_view text) {
    // The sign comes off before the prefix is looked for, so -0x10 is read as 0x10, then as 10 in
    // base 16, and returned as -16.
    const bool negative = text.starts_with('-');
    if (negative) {
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // from_chars takes a minus sign itself, so a second one, as in --5 or 0x-5, has to be refused
    // here. Comparing stop with end refuses trailing text such as 12ms, and a number too large for
    // long long arrives as an error.
    if (text.empty() || text.starts_with('-') || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    // value is not negative here, so the negation cannot overflow.
    return negative ? -value : value;
}

// One field of the command line and its limits; error names it when it falls outside them.
struct NumberField {
    std::string_view name;  // as the usage names it: MS, N, VALUE
    long long low;
    long long high;
};

// Text that is no number and a number outside the limits get the same message. On success error
// stays untouched, which TakeValue relies on.
std::optional<long long> Number(std::string_view text, const NumberField& field,
                                std::string& error) {
    const std::optional<long long> value = WholeNumber(text);
    if (value && *value >= field.low && *value <= field.high) {
        return value;
    }
    error = std::string(field.name) + " must be a whole number from " + std::to_string(field.low) +
            " to " + std::to_string(field.high);
    return std::nullopt;
}

// Empty fields are kept: delay:W::5 gives four fields, the third of them empty, which Number then
// refuses. The fields are views into text, so its characters must outlive them.
std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t colon = text.find(':');
        fields.push_back(text.substr(0, colon));
        if (colon == std::string_view::npos) {
            return fields;
        }
        text.remove_prefix(colon + 1);
    }
}

struct KindName {
    std::string_view name;
    FaultKind kind;
};
constexpr KindName Kinds[] = {{"no-answer", FaultKind::NoAnswer},
                              {"wrong-byte", FaultKind::WrongByte},
                              {"fewer-blocks", FaultKind::FewerBlocks},
                              {"bad-check", FaultKind::BadCheckByte},
                              {"delay", FaultKind::Delay},
                              {"flip-bit", FaultKind::FlipBit}};

std::optional<FaultKind> KindOf(std::string_view name) {
    for (const KindName& k : Kinds) {
        if (k.name == name) {
            return k.kind;
        }
    }
    return std::nullopt;
}

// 0 stands for any command, while no value means that the text is wrong. Lower case letters are
// refused.
std::optional<uint8_t> CommandOf(std::string_view text) {
    constexpr std::string_view commands = "WRPN";
    if (text == "-") {
        return 0;
    }
    // The size check must come first: it guards text[0] against an empty field and keeps WR from
    // passing by its first letter.
    if (text.size() == 1 && commands.find(text[0]) != std::string_view::npos) {
        return static_cast<uint8_t>(text[0]);
    }
    return std::nullopt;
}

// The one command a kind happens in; 0 when it happens in any.
uint8_t OnlyIn(FaultKind kind) {
    if (kind == FaultKind::BadCheckByte || kind == FaultKind::FewerBlocks) {
        return CommandRead;
    }
    return kind == FaultKind::FlipBit ? CommandWrite : 0;
}

// N: the answer within the exchange, a block of 'R' (fewer blocks than all of them), or a byte
// of the image.
NumberField StepField(FaultKind kind) {
    if (kind == FaultKind::FlipBit) {
        return {"N", 0, static_cast<long long>(VariantImageLayout.size) - 1};
    }
    if (OnlyIn(kind) == CommandRead) {
        // The limit suits both kinds of R: for bad-check it is the index of the last block, for
        // fewer-blocks the largest number below all of them.
        return {"N", 0, Blocks - 1};
    }
    // LastAnswer is an index, not a count: the first two ACKs are 0 and 1, the blocks start at 2,
    // and the closing ACK comes right after them.
    return {"N", 0, LastAnswer};
}

// Expects the 3 or 4 fields that ParseFault has checked. Where VALUE may be left out and is, fault
// keeps the default it came with. A false return always comes with error set.
bool ParseValue(FaultKind kind, const std::vector<std::string_view>& fields, Fault& fault,
                std::string& error) {
    const bool given = fields.size() == 4;
    if (kind == FaultKind::WrongByte) {
        if (given) {
            const auto value = Number(fields[3], {"VALUE", 0, 255}, error);
            fault.wrongByte = static_cast<uint8_t>(value.value_or(0));
            return value.has_value();
        }
        return true;
    }
    if (kind == FaultKind::Delay) {
        if (!given) {
            error = "delay needs VALUE, the delay in milliseconds";
            return false;
        }
        // Unlike --delay, this delay starts at 1, so delay:W:0:0 is refused.
        const auto value = Number(fields[3], {"VALUE", 1, LongestDelay}, error);
        fault.delayMilliseconds = static_cast<uint32_t>(value.value_or(0));
        return value.has_value();
    }
    if (kind == FaultKind::FlipBit) {
        if (given) {
            const auto value = Number(fields[3], {"VALUE", 0, 7}, error);
            fault.bit = static_cast<int>(value.value_or(0));
            return value.has_value();
        }
        return true;
    }
    // no-answer, fewer-blocks and bad-check get here. Even an empty fourth field counts as given,
    // so no-answer:W:1: is refused.
    if (given) {
        error = std::string(fields[0]) + " takes no VALUE";
        return false;
    }
    return true;
}

bool ParseFault(std::string_view text, Fault& fault, std::string& error) {
    const std::vector<std::string_view> fields = Fields(text);
    if (fields.size() < 3 || fields.size() > 4) {
        error = "KIND:COMMAND:N[:VALUE] has 3 or 4 fields";
        return false;
    }
    const std::optional<FaultKind> kind = KindOf(fields[0]);
    if (!kind) {
        error = "KIND must be no-answer, wrong-byte, fewer-blocks, bad-check, delay or flip-bit";
        return false;
    }
    const std::optional<uint8_t> command = CommandOf(fields[1]);
    if (!command) {
        error = "COMMAND must be W, R, P, N or -";
        return false;
    }
    // A command of - passes for every kind: bad-check:-:2 is accepted, while bad-check:W:2 is
    // refused because that kind happens only in R.
    if (const uint8_t only = OnlyIn(*kind); only != 0 && *command != 0 && *command != only) {
        error = std::string(fields[0]) + " happens only in " + static_cast<char>(only);
        return false;
    }
    // The limits of N depend on the kind, so the kind must be known before this field is read.
    const std::optional<long long> step = Number(fields[2], StepField(*kind), error);
    if (!step) {
        return false;
    }
    fault.kind = *kind;
    fault.command = *command;
    // N is a position for most kinds but a number of blocks for fewer-blocks; both members are set
    // whatever the kind.
    fault.step = static_cast<int>(*step);
    fault.blocks = static_cast<int>(*step);
    return ParseValue(*kind, fields, fault, error);
}

// Takes the value of one option into options; error says what is wrong with it.
bool TakeValue(std::string_view option, std::string_view value, KmrSimOptions& options,
               std::string& error) {
    if (option == "--program") {
        options.program = value;
        if (value.empty()) {
            error = "FILE must not be empty";
        }
    } else if (option == "--model") {
        // The kmr-sim entry point has chosen this model's simulator by it already.
        if (ModelOfKey(value) == nullptr) {
            error = "the models are " + ModelKeysText();
        } else if (value != Variant.key) {
            // Another model's key is refused although it is known, because the image layout behind
            // the limits here is fixed when the program is built.
            error = "this is the " + std::string(Variant.key) +
                    " model's simulator; kmr-sim runs the " + std::string(value) + " model's";
        }
    } else if (option == "--speed") {
        const auto speed = Number(value, {"N", -FastestSpeed, FastestSpeed}, error);
        // A refused number puts 0 here, but error is set then and Refuse drops these options.
        options.simulator.positionsPerSecond = static_cast<double>(speed.value_or(0));
    } else if (option == "--delay") {
        const auto delay = Number(value, {"MS", 0, LongestDelay}, error);
        // Milliseconds become microseconds: the longest delay, 60000, gives 60000000, which fits
        // in 32 bits.
        options.simulator.processingMicroseconds = static_cast<uint32_t>(delay.value_or(0) * 1000);
    } else {
        // The result can be ignored, since each failing path of ParseFault sets error, which the
        // return below reads.
        ParseFault(value, options.fault, error);
    }
    return error.empty();
}

// Must agree with the branches of TakeValue: its last branch reads whatever is left as a fault, so
// a name added only here would be parsed as one.
bool TakesValue(std::string_view option) {
    return option == "--program" || option == "--model" || option == "--speed" ||
           option == "--delay" || option == "--fault";
}

KmrSimParse Refuse(std::string error) {
    return {KmrSimOptions{}, std::move(error)};
}

}  // namespace

KmrSimParse ParseKmrSimOptions(const std::vector<std::string>& arguments) {
    KmrSimOptions options;
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view option = arguments[i];
        // Only option names enter the set, as values are stepped over below; --speed 5 --delay 5
        // is therefore no repetition.
        if (!seen.insert(option).second) {
            return Refuse(std::string(option) + " is given twice");
        }
        if (option == "--help" || option == "-h") {
            // The parse goes on after help, so a wrong argument later in the line is still
            // refused.
            options.help = true;
        } else if (option == "--line-timing") {
            options.simulator.lineTiming = true;
        } else if (!TakesValue(option)) {
            return Refuse("unknown argument " + std::string(option));
        } else if (i + 1 == arguments.size()) {
            // This test must stay ahead of the next branch, which reads the following argument
            // without checking that there is one.
            return Refuse(std::string(option) + " needs a value");
        } else if (std::string error; !TakeValue(option, arguments[++i], options, error)) {
            // The condition has already moved i to the value, so the message shows both: --delay
            // 70000: MS must be a whole number from 0 to 60000. error starts empty for each
            // option, as TakeValue needs.
            return Refuse(std::string(option) + " " + arguments[i] + ": " + error);
        }
    }
    return {options, {}};
}

#include "device/exchanges.h"

#include <cstdio>

namespace {

ExchangeResult Failed(ExchangePhase phase, const LinkResult& link, int block = 0) {
    return {phase, block, link};
}

std::string Hex(uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

}  // namespace

std::string DescribeExchangeFailure(const ExchangeResult& result) {
    std::string where;
    switch (result.phase) {
        case ExchangePhase::None:
            return "no failure";
        case ExchangePhase::Opening:
            where = "the opening handshake";
            break;
        case ExchangePhase::Block:
            where = "block " + std::to_string(result.block);
            break;
        case ExchangePhase::PositionBytes:
            where = "the position bytes";
            break;
        case ExchangePhase::ZeroPointBytes:
            where = "the zero point bytes";
            break;
        case ExchangePhase::Closing:
            where = "the closing handshake";
            break;
        case ExchangePhase::Image:
            return "the controller's program is not valid (positions, tracks or zero point out "
                   "of range)";
    }
    switch (result.link.result) {
        case StepResult::TimedOut:
            return "no answer at " + where;
        case StepResult::WrongByte:
            return "a wrong byte (" + Hex(result.link.byte) + " instead of ACK) at " + where;
        case StepResult::BadCheckByte:
            return "a bad check byte (" + Hex(result.link.byte) + ") at " + where;
        case StepResult::Cancelled:
            return "cancelled at " + where;
        case StepResult::Ok:
            break;
    }
    return "failure at " + where;
}

PositionReply QueryPositionExchange(ByteReader& reader) {
    PositionReply reply;
    if (const LinkResult r = OpeningHandshake(CommandPosition, reader); !r.ok()) {
        reply.result = Failed(ExchangePhase::Opening, r);
        return reply;
    }
    uint8_t low = 0;
    uint8_t high = 0;
    for (uint8_t* b : {&low, &high}) {
        const uint16_t status = reader.Read(*b);
        if (status != CommOk) {
            const StepResult why =
                status == CommCancelled ? StepResult::Cancelled : StepResult::TimedOut;
            reply.result = Failed(ExchangePhase::PositionBytes, {why, 0});
            return reply;
        }
    }
    reply.raw = static_cast<uint16_t>(low + 256 * high);
    reply.etxReply = ClosingHandshake(reader);
    return reply;
}

ExchangeResult ZeroPointExchange(uint16_t zeroPoint, ByteReader& reader) {
    if (const LinkResult r = OpeningHandshake(CommandZeroPoint, reader); !r.ok()) {
        return Failed(ExchangePhase::Opening, r);
    }
    CommWriteByte(static_cast<uint8_t>(zeroPoint >> 8));
    CommWriteByte(static_cast<uint8_t>(zeroPoint & 0xFF));
    if (const LinkResult r = ClosingHandshake(reader); !r.ok()) {
        return Failed(ExchangePhase::Closing, r);
    }
    return {};
}

ExchangeResult SendImageExchange(std::span<const uint8_t, MaxTransferImageSize> image,
                                 const ImageLayout& layout, ByteReader& reader,
                                 const ProgressFunction& progress) {
    CommFlush();
    if (const LinkResult r = OpeningHandshake(CommandWrite, reader); !r.ok()) {
        return Failed(ExchangePhase::Opening, r);
    }
    int shown = -1;
    const int total = static_cast<int>(layout.size);
    for (std::size_t sent = 0; sent < layout.size; sent += BlockSize) {
        const LinkResult r = SendBlock(image.subspan(sent).first<BlockSize>(), reader);
        if (!r.ok()) {
            return Failed(ExchangePhase::Block, r, static_cast<int>(sent / BlockSize) + 1);
        }
        const int percent = TransferPercentOf(static_cast<int>(sent + BlockSize) + 1, total);
        if (progress && percent != shown) {
            progress(percent);
        }
        shown = percent;
    }
    if (const LinkResult r = ClosingHandshake(reader); !r.ok()) {
        return Failed(ExchangePhase::Closing, r);
    }
    return {};
}

ExchangeResult ReceiveImageExchange(std::span<uint8_t, MaxTransferImageSize> image,
                                    const ImageLayout& layout, ByteReader& reader,
                                    const ProgressFunction& progress) {
    CommFlush();
    if (const LinkResult r = OpeningHandshake(CommandRead, reader); !r.ok()) {
        return Failed(ExchangePhase::Opening, r);
    }
    int shown = -1;
    const int total = static_cast<int>(layout.size);
    for (std::size_t received = 0; received < layout.size; received += BlockSize) {
        const LinkResult r = ReceiveBlock(image.subspan(received).first<BlockSize>(), reader);
        if (!r.ok()) {
            return Failed(ExchangePhase::Block, r, static_cast<int>(received / BlockSize) + 1);
        }
        const int percent = TransferPercentOf(static_cast<int>(received + BlockSize), total);
        if (progress && percent != shown) {
            progress(percent);
        }
        shown = percent;
    }
    if (const LinkResult r = ClosingHandshake(reader); !r.ok()) {
        return Failed(ExchangePhase::Closing, r);
    }
    return {};
}

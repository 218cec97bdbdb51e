/*
 * Runs whole exchanges with the controller through a ByteReader: stale input is discarded, then
 * come the opening handshake, the payload and the closing handshake. The first step that fails
 * ends the exchange, and its phase, block number and link result go back in an ExchangeResult,
 * which the describing functions turn into one line of text. A position query reports the reply to
 * its ETX apart from that result. Sending and receiving an image share one template and differ in
 * the step that moves a block.
 */
#include "device/exchanges.h"

#include <cstdio>
#include <utility>

namespace {

ExchangeResult Failed(ExchangePhase phase, const LinkResult& link, int block = 0) {
    return {phase, block, link};
}

// " within 3.6 s"; tenths of a second are enough to tell a short time-out set on purpose from
// the usual. Empty when the wait is not known.
std::string Within(uint32_t milliseconds) {
    if (milliseconds == 0) {
        return {};
    }
    // Adding 50 rounds to the nearest tenth: 3640 ms gives 3690 / 100 = 36, shown as 3.6 s.
    const uint32_t tenths = (milliseconds + 50) / 100;
    return " within " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

std::string Hex(uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

}  // namespace

// The phase supplies the place and the link result the cause. None and Image return before the
// cause is looked at, so their texts name no step of the line.
std::string DescribeExchangeFailure(const ExchangeResult& result, uint32_t waitedMilliseconds) {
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
            return "the controller's program is not valid";
    }
    switch (result.link.result) {
        case StepResult::TimedOut:
            return "no answer" + Within(waitedMilliseconds) + " at " + where;
        case StepResult::WrongByte:
            return "a wrong byte (" + Hex(result.link.byte) + " instead of ACK) at " + where;
        case StepResult::Cancelled:
            return "cancelled at " + where;
        case StepResult::LineLost:
            return "the line was lost at " + where;
        case StepResult::Ok:
            break;
    }
    return "failure at " + where;
}

std::string DescribeLinkFailure(const Link& link, const ExchangeResult& result) {
    // A loss is tested first because it also leaves the link without a line, and its reason is
    // kept in LastLoss rather than in LastFailure.
    if (result.link.result == StepResult::LineLost) {
        return "line lost: " + link.LastLoss().device + ": " + link.LastLoss().reason;
    }
    // A port that could not be opened again fails its opening handshake as a time-out would.
    if (result.phase == ExchangePhase::Opening && link.Line() == nullptr &&
        !link.LastFailure().reason.empty()) {
        return "the port could not be opened: " + link.LastFailure().device + ": " +
               link.LastFailure().reason;
    }
    // The wait named is the link's present time-out, so the options must not change between the
    // exchange and this call.
    return DescribeExchangeFailure(result, link.ReplyMilliseconds());
}

// Blocks 3 and 7 of 16 give "2 of 16 blocks came with a bad check byte (blocks 3, 7)". The list
// must hold at least one block for the brackets to name any.
std::string DescribeDamagedBlocks(const std::vector<int>& damagedBlocks, std::size_t blocks) {
    std::string numbers;
    for (const int b : damagedBlocks) {
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(b);
    }
    const char* which = damagedBlocks.size() == 1 ? " (block " : " (blocks ";
    return std::to_string(damagedBlocks.size()) + " of " + std::to_string(blocks) +
           " blocks came with a bad check byte" + which + numbers + ")";
}

PositionReply QueryPositionExchange(ByteReader& reader) {
    PositionReply reply;
    // Without an open line this does nothing. If the handshake then opens the line again,
    // Link::Open discards the queues itself.
    reader.OnLink().Flush();
    if (const LinkResult r = OpeningHandshake(CommandPosition, reader); !r.ok()) {
        reply.result = Failed(ExchangePhase::Opening, r);
        return reply;
    }
    uint8_t low = 0;
    uint8_t high = 0;
    for (uint8_t* b : {&low, &high}) {
        const uint16_t status = reader.Read(*b);
        if (status != CommOk) {
            // A failure at either byte leaves raw at 0, even when the low byte has arrived, and no
            // ETX is sent.
            reply.result = Failed(ExchangePhase::PositionBytes, ResultOfRead(status));
            return reply;
        }
    }
    // Low 0x34 and high 0x12 give 52 + 256 * 18 = 4660, which is 0x1234.
    reply.raw = static_cast<uint16_t>(low + 256 * high);
    // Kept out of result, so a missing or wrong reply to ETX does not discard a position that has
    // already arrived whole.
    reply.etxReply = ClosingHandshake(reader);
    return reply;
}

ExchangeResult ZeroPointExchange(uint16_t zeroPoint, ByteReader& reader) {
    Link& link = reader.OnLink();
    link.Flush();
    if (const LinkResult r = OpeningHandshake(CommandZeroPoint, reader); !r.ok()) {
        return Failed(ExchangePhase::Opening, r);
    }
    // High byte first, the reverse of the position's order: 0x0ABC goes out as 0x0A, 0xBC. No
    // reply is read between the bytes, so a write that fails here shows up as a failed closing
    // handshake.
    link.WriteByte(static_cast<uint8_t>(zeroPoint >> 8));
    link.WriteByte(static_cast<uint8_t>(zeroPoint & 0xFF));
    if (const LinkResult r = ClosingHandshake(reader); !r.ok()) {
        return Failed(ExchangePhase::Closing, r);
    }
    return {};
}

namespace {

// The opening handshake, the image's blocks one by one and the closing handshake. doneBias is
// added to the bytes done for the percentage: a send counts one byte ahead.
template <typename BlockStep>
ExchangeResult ImageExchange(uint8_t command, const ImageLayout& layout, ByteReader& reader,
                             const ProgressFunction& progress, int doneBias, BlockStep blockStep) {
    reader.OnLink().Flush();
    if (const LinkResult r = OpeningHandshake(command, reader); !r.ok()) {
        return Failed(ExchangePhase::Opening, r);
    }
    // Lies outside the percentages, so the first block is reported even at 0 percent.
    int shown = -1;
    const int total = static_cast<int>(layout.size);
    // Each pass moves a full block, so layout.size must be a multiple of BlockSize; otherwise the
    // last pass would reach beyond it.
    for (std::size_t done = 0; done < layout.size; done += BlockSize) {
        if (const LinkResult r = blockStep(done); !r.ok()) {
            return Failed(ExchangePhase::Block, r, static_cast<int>(done / BlockSize) + 1);
        }
        const int percent = TransferPercentOf(static_cast<int>(done + BlockSize) + doneBias, total);
        // The default progress is an empty function, and calling that would throw
        // std::bad_function_call.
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

}  // namespace

ExchangeResult SendImageExchange(std::span<const uint8_t, MaxTransferImageSize> image,
                                 const ImageLayout& layout, ByteReader& reader,
                                 const ProgressFunction& progress) {
    return ImageExchange(CommandWrite, layout, reader, progress, 1, [&](std::size_t sent) {
        return SendBlock(image.subspan(sent).first<BlockSize>(), reader);
    });
}

ExchangeResult ReceiveImageExchange(std::span<uint8_t, MaxTransferImageSize> image,
                                    const ImageLayout& layout, ByteReader& reader,
                                    const ProgressFunction& progress) {
    std::vector<int> damaged;
    ExchangeResult result =
        ImageExchange(CommandRead, layout, reader, progress, 0, [&](std::size_t received) {
            BlockCheckResult check = BlockCheckResult::Matches;
            const LinkResult r =
                ReceiveBlock(image.subspan(received).first<BlockSize>(), reader, check);
            // A differing check byte is only noted: r is still ok, so the loop goes on to the next
            // block. The check counts only when the block itself arrived.
            if (r.ok() && check == BlockCheckResult::Differs) {
                damaged.push_back(static_cast<int>(received / BlockSize) + 1);
            }
            return r;
        });
    // A read that stopped early carries no list, since its later blocks were not checked. A
    // finished read stays ok() even with damaged blocks, so a caller must look at damagedBlocks as
    // well.
    if (result.ok()) {
        result.damagedBlocks = std::move(damaged);
    }
    return result;
}

#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "device/comm.h"
#include "device/transfer_image.h"

// The exchanges with the controller as sequences of the framing steps. The dialogs run the
// transfers one step per message; the command-line tool and the benchmarks run them whole.
// Every exchange first discards what waits on the line: a late answer to an earlier exchange
// must not be taken for a reply to this one.

// Where an exchange stopped.
enum class ExchangePhase { None, Opening, Block, PositionBytes, ZeroPointBytes, Closing, Image };
struct ExchangeResult {
    ExchangeResult() = default;
    ExchangeResult(ExchangePhase phase, int block, LinkResult link)
        : phase(phase), block(block), link(link) {}

    ExchangePhase phase = ExchangePhase::None;
    int block = 0;  // the block counted from 1, for ExchangePhase::Block
    LinkResult link;
    // Of a read that ran to its end: the blocks, counted from 1, whose check byte differed.
    std::vector<int> damagedBlocks;
    bool ok() const { return phase == ExchangePhase::None; }
};

// One line for the user: which step failed and why; a time-out says how long it waited when
// waitedMilliseconds is given.
std::string DescribeExchangeFailure(const ExchangeResult& result, uint32_t waitedMilliseconds = 0);
// The same for an exchange on link, with the link's own reason where it has one: a lost line
// names its device and the system's reason, a link that could not be opened its device and why.
std::string DescribeLinkFailure(const Link& link, const ExchangeResult& result);
// One line for the user: how many of the blocks were damaged, and which.
std::string DescribeDamagedBlocks(const std::vector<int>& damagedBlocks, std::size_t blocks);

// 'P': STX, ACK, 'P', ACK, position low byte, high byte, ETX and one reply byte. The result
// covers everything before ETX; etxReply tells how the reply to ETX came.
struct PositionReply {
    ExchangeResult result;
    LinkResult etxReply;
    uint16_t raw = 0;  // low byte first, as the controller sends it
};
PositionReply QueryPositionExchange(ByteReader& reader);

// 'N': STX, ACK, 'N', ACK, the zero point high byte then low byte, ETX, ACK.
ExchangeResult ZeroPointExchange(uint16_t zeroPoint, ByteReader& reader);

// Progress of a whole transfer, in percent, called when it changes.
using ProgressFunction = std::function<void(int percent)>;

// 'W' with the first layout.size bytes of image.
ExchangeResult SendImageExchange(std::span<const uint8_t, MaxTransferImageSize> image,
                                 const ImageLayout& layout, ByteReader& reader,
                                 const ProgressFunction& progress = {});
// 'R' into image; the image is complete only on success. Every block is acknowledged, so that
// the controller finishes its exchange; the blocks whose check byte differs are only listed.
ExchangeResult ReceiveImageExchange(std::span<uint8_t, MaxTransferImageSize> image,
                                    const ImageLayout& layout, ByteReader& reader,
                                    const ProgressFunction& progress = {});

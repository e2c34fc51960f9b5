/*
 * Confirms and describes a VIA keyboard by sending three read commands. confirms runs on a
 * short-lived exchange while the profile tests an interface; report later uses the driver's own
 * exchange to read the version, the layer count and then the keymap, whose size follows from the
 * layer count. The reads of the report go through dumped, which notes a failure and returns none;
 * report then stops asking and returns what it has gathered.
 */
#include "via_device/ViaGenericKeyboard.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "peripherals/contract/PeripheralError.h"
#include "via_device/Via.h"

namespace cobaltine::via {

namespace {

Bytes genericRequest(const Bytes& echo) {
    Bytes request = echo;
    request.resize(Via::reportLength, 0);
    return request;
}

// A reply is any input that begins with the request's command byte or with 0xFF.
ReportExchange::ReplyTest repliesTo(std::uint8_t command) {
    // Accepting 0xFF lets a refusal be seen at once instead of waiting out the time limit.
    // Refusing empty input keeps the later reads of byte 0 valid.
    return [command](ByteView input) {
        return !input.empty() && (input[0] == command || input[0] == 0xFF);
    };
}

struct KeymapChunk {
    int offset;
    Bytes bytes;
};

}  // namespace

ViaGenericKeyboard::Read ViaGenericKeyboard::Read::keymap(int offset, int count) {
    // Offset 560 is 0x0230, so a read of 28 bytes there is sent as 0x12 0x02 0x30 0x1C.
    return {{0x12, static_cast<std::uint8_t>(offset >> 8 & 0xFF),
             static_cast<std::uint8_t>(offset & 0xFF), static_cast<std::uint8_t>(count & 0xFF)}};
}

// The transport is copied into reports_ rather than moved, because connection_ still reads it
// afterwards.
ViaGenericKeyboard::ViaGenericKeyboard(std::shared_ptr<ReportTransport> transport,
                                       DeviceCandidate candidate,
                                       std::shared_ptr<const MonotonicClock> clock)
    : reports_(transport, format(), std::move(clock)),
      candidate_(std::move(candidate)),
      connection_(transport->connection()) {}

const ReportFormat& ViaGenericKeyboard::format() {
    return Via::genericFormat();
}

const HIDProfile& ViaGenericKeyboard::profile() {
    static const HIDProfile profile(
        "via", std::nullopt, std::nullopt, 0xFF60, 0x61, std::nullopt,
        [](ReportTransport& transport, const ReportFormat&) -> AnyResult<bool> {
            // The exchange borrows the transport for this one test.
            ReportExchange exchange(std::shared_ptr<ReportTransport>(&transport, [](auto*) {}),
                                    format());
            // The shared pointer's deleter does nothing and does not keep the transport alive, so
            // the exchange must not outlast this call.
            auto confirmed = confirms(exchange);
            // A failed exchange stays an error, distinct from false, which means the interface
            // answered without being confirmed.
            if (!confirmed) return std::unexpected(confirmed.error());
            return *confirmed;
        },
        [](int outputLength) -> std::optional<ReportFormat> {
            return format().fitting(outputLength);
        },
        [](std::shared_ptr<ReportTransport> transport, ReportFormat, DeviceCandidate candidate,
           std::shared_ptr<OriginalStore>) -> std::shared_ptr<Peripheral> {
            return std::make_shared<ViaGenericKeyboard>(std::move(transport), std::move(candidate));
        });
    return profile;
}

Result<std::optional<Bytes>> ViaGenericKeyboard::ask(Order order, ReportExchange& exchange) {
    const auto command = std::to_underlying(order);
    auto reply = exchange.request(genericRequest({command}), replyWait, repliesTo(command));
    if (!reply) return fail(reply.error());
    // After the reply test, a first byte other than the command can only be 0xFF: the firmware
    // does not handle it.
    if ((*reply)[0] != command) return std::optional<Bytes>();
    return std::optional<Bytes>(std::move(*reply));
}

Result<bool> ViaGenericKeyboard::confirms(ReportExchange& exchange) {
    auto reply = ask(Order::protocolVersion, exchange);
    if (!reply) return fail(reply.error());
    if (!*reply || (*reply)->size() < 3) return false;
    // The high byte comes first: 0x00 0x0C is version 12, inside the range.
    const int version = (**reply)[1] << 8 | (**reply)[2];
    return version >= oldestVersion && version <= newestVersion;
}

// Sends no request: the identity comes from the candidate and the connection, and an empty serial
// number is reported as none.
Result<PeripheralIdentity> ViaGenericKeyboard::identify() {
    const ProductID product{candidate_.vendorID, candidate_.productID};
    return PeripheralIdentity{
        .name = candidate_.name,
        .connection = connection_,
        .firmware = std::nullopt,
        .serialNumber =
            candidate_.serialNumber.empty() ? std::nullopt : std::optional(candidate_.serialNumber),
        .kind = PeripheralKind::keyboard,
        .isRecognized = false,
        .product = product,
        .unit = product.unit(candidate_.serialNumber),
    };
}

Result<std::optional<BatteryStatus>> ViaGenericKeyboard::battery() {
    return std::optional<BatteryStatus>();
}

std::optional<Bytes> ViaGenericKeyboard::dumped(const Read& read) {
    auto reply = reports_.request(genericRequest(read.echo), replyWait, repliesTo(read.echo[0]));
    if (!reply) {
        readings_.note(read.echo, std::string(toText(reply.error())), {});
        return std::nullopt;
    }
    // The reply test looked at byte 0 only. Comparing the whole echo also rejects a keymap reply
    // for another offset or count.
    if (reply->size() < read.echo.size() ||
        !std::equal(read.echo.begin(), read.echo.end(), reply->begin())) {
        readings_.note(read.echo, (*reply)[0] == 0xFF ? "unknown" : "echo",
                       ByteView(*reply).first(std::min<std::size_t>(8, reply->size())));
        return std::nullopt;
    }
    return std::move(*reply);
}

std::vector<std::string> ViaGenericKeyboard::report() {
    std::vector<std::string> lines{
        fmt::format("via protocol 01 confirmed {}-{}", oldestVersion, newestVersion)};
    const auto version = dumped(Read::protocolVersion());
    if (!version) return lines;
    lines.push_back(fmt::format("via protocol -> {:x}", (*version)[1] << 8 | (*version)[2]));

    const auto count = dumped(Read::layerCount());
    if (!count) return lines;
    const int layers = (*count)[1];
    lines.push_back(fmt::format("via layers -> {}", layers));
    // An out-of-range count is still reported, but no keymap is read for it.
    if (layers == 0 || layers > 16) return lines;

    const int total = layers * layerBytes;
    std::vector<KeymapChunk> chunks;
    int offset = 0;
    while (offset < total) {
        // 28 data bytes and the four echoed ones fill a 32-byte report. Two layers make 1024
        // bytes: 36 full chunks and a last one of 16.
        const int size = std::min(28, total - offset);
        const auto reply = dumped(Read::keymap(offset, size));
        // Chunks read before a failure are still shown; offset then marks where reading stopped.
        if (!reply) break;
        chunks.push_back({offset, Bytes(reply->begin() + 4, reply->begin() + 4 + size)});
        offset += size;
    }

    // Chunks up to the last one holding a code are shown; the zeros after it take one line.
    std::size_t shownChunks = 0;
    // shownChunks ends one past the last chunk with a non-zero byte, so zero chunks before that
    // one are still listed.
    for (std::size_t i = 0; i < chunks.size(); ++i)
        if (std::any_of(chunks[i].bytes.begin(), chunks[i].bytes.end(),
                        [](std::uint8_t byte) { return byte != 0; }))
            shownChunks = i + 1;
    for (std::size_t i = 0; i < shownChunks; ++i)
        lines.push_back(fmt::format("via keymap {:04x} -> {}", chunks[i].offset,
                                    ReadingNotes::hex(chunks[i].bytes)));
    // If chunk 9 is the last with a code and all 1024 bytes were read, this line covers 0118-0400;
    // the second number is the end, not itself read.
    if (shownChunks < chunks.size())
        lines.push_back(
            fmt::format("via keymap {:04x}-{:04x} -> 00", chunks[shownChunks].offset, offset));
    return lines;
}

}  // namespace cobaltine::via

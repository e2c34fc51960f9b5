/*
 * Talks to a keyboard either on its cable or through a receiver. setting, text and byteOf go
 * through ask and keep its three outcomes apart: an error when the exchange fails, an empty result
 * when the firmware gives no data, and the reply itself. isLinked_ remembers the route: unset
 * until asked, then true for the receiver and false for the cable. identify clears it and
 * linkedProduct settles it again, so later calls can build on that answer.
 */
#include "via_device/ViaKeyboard.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "peripherals/RepairedUTF8.h"
#include "peripherals/contract/PeripheralError.h"

namespace cobaltine::via {

namespace {

// The key a request's notes are kept under.
Bytes noteKey(const Bytes& request) {
    // Requests are padded to 32 bytes, so the key is the command with its first arguments;
    // requests that differ only after byte 8 share one key.
    return Bytes(request.begin(), request.begin() + std::min<std::size_t>(8, request.size()));
}

std::string brandless(std::string_view name) {
    std::string brand(ViaKeyboard::brand);
    while (!brand.empty() && brand.back() == ' ')
        brand.pop_back();
    return PeripheralIdentity::modelName(name, {brand});
}

template <class T>
std::string shown(const std::optional<T>& value) {
    return value ? fmt::format("{}", *value) : "?";
}

}  // namespace

ViaKeyboard::ViaKeyboard(std::shared_ptr<ReportTransport> transport,
                         const DeviceCandidate& candidate, std::shared_ptr<OriginalStore> originals,
                         std::shared_ptr<const MonotonicClock> clock)
    : reports_(std::move(transport), Via::format(), std::move(clock)),
      originals_(std::move(originals)),
      listedName_(brandless(candidate.name)),
      listedProduct_(candidate.productID),
      unit_(candidate.serialNumber) {}

Bytes ViaKeyboard::Sleep::bytes(int withSeconds) const {
    // The seconds go low byte first between head and tail: 600 is 0x0258 and becomes 0x58 0x02.
    Bytes result = head;
    result.push_back(static_cast<std::uint8_t>(withSeconds & 0xFF));
    result.push_back(static_cast<std::uint8_t>(withSeconds >> 8 & 0xFF));
    result.insert(result.end(), tail.begin(), tail.end());
    return result;
}

Result<std::optional<Bytes>> ViaKeyboard::ask(const Via::Request& request) {
    // Every input report the format takes is the reply to the request in flight.
    auto reply = reports_.request(request.bytes, replyWait, [](ByteView) { return true; });
    if (!reply) return fail(reply.error());
    const Bytes key = noteKey(request.bytes);
    if (!Via::yieldsData(request, *reply)) {
        readings_.note(key, "unhandled", *reply);
        return std::optional<Bytes>();
    }
    // A usable reply removes the note left by an earlier failure of the same request.
    readings_.clear(key);
    return std::optional<Bytes>(std::move(*reply));
}

Result<std::optional<Bytes>> ViaKeyboard::setting(Via::Setting which, ByteView payload) {
    auto reply = ask(Via::Request::setting(which, payload));
    if (!reply || !*reply) return reply;
    const Bytes& bytes = **reply;
    // A non-zero status gives the caller the same empty result as an unhandled command; the status
    // itself is kept in the notes.
    if (bytes[2] != 0) {
        Bytes key{bytes[0], bytes[1]};
        key.insert(key.end(), payload.begin(), payload.end());
        readings_.note(key, "status " + ReadingNotes::hex(ByteView(&bytes[2], 1)), bytes);
        return std::optional<Bytes>();
    }
    return reply;
}

Result<std::optional<std::string>> ViaKeyboard::text(Via::Order order) {
    auto reply = ask(Via::Request::command(order));
    if (!reply) return fail(reply.error());
    if (!*reply) return std::optional<std::string>();
    // From byte 1 up to the first zero byte or the report's end.
    const ByteView text = ByteView(**reply).subspan(1);
    // Byte 0, the echoed command, is already skipped. Without a zero byte, find returns the end
    // and the whole rest is the text.
    const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
    return std::optional<std::string>(repairedUTF8(text.first(end - text.begin())));
}

Result<std::optional<int>> ViaKeyboard::layerCount() {
    auto count = byteOf(Via::Order::layerCount);
    if (!count) return fail(count.error());
    // A count outside 1 to 16 is treated as unknown, which also bounds the layer loop in describe.
    if (!*count || **count < 1 || **count > 16) return std::optional<int>();
    return std::optional<int>(**count);
}

Result<int> ViaKeyboard::linkedProduct() {
    // Once the cable is known, nothing is sent until identify clears isLinked_, which spares the
    // wait for another timeout.
    if (isLinked_ == false) return listedProduct_;
    auto reply = ask(Via::Request::command(Via::Order::receiverState));
    if (!reply) {
        // A keyboard on its cable does not answer the receiver's question.
        if (reply.error() == PeripheralError::timeout && !isLinked_) {
            // The condition above tests for unset, not for false. Once a receiver has answered, a
            // timeout goes to the caller as an error instead of switching to the cable.
            isLinked_ = false;
            return listedProduct_;
        }
        return fail(reply.error());
    }
    // An answer without data is taken like silence: the keyboard is on its cable.
    if (!*reply) {
        isLinked_ = false;
        return listedProduct_;
    }
    // Set before the checks below, so a keyboard that is asleep still counts as reached through
    // the receiver.
    isLinked_ = true;
    const Bytes& state = **reply;
    if (state[6] != 1) return fail(PeripheralError::asleep);  // no keyboard linked
    // Bytes 2 and 3 hold the vendor, 4 and 5 the product, both low byte first: 0x1B 0x07 is
    // product 0x071B.
    if ((state[2] | state[3] << 8) != vendorID) return fail(PeripheralError::timeout);
    return state[4] | state[5] << 8;
}

Result<std::optional<ViaModels::Model>> ViaKeyboard::model() {
    auto product = linkedProduct();
    if (!product) return fail(product.error());
    const auto& models = ViaModels::all();
    const auto found = models.find(*product);
    // A product absent from the table is an empty success, so callers can tell it from a failed
    // exchange.
    if (found == models.end()) return std::optional<ViaModels::Model>();
    return std::optional<ViaModels::Model>(found->second);
}

Result<PeripheralIdentity> ViaKeyboard::identify() {
    isLinked_.reset();  // every identification asks the receiver again
    auto product = linkedProduct();
    if (!product) return fail(product.error());
    const auto& models = ViaModels::all();
    const auto model = models.find(*product);
    const bool isKnown = model != models.end();
    auto firmware = text(Via::Order::firmware);
    if (!firmware) return fail(firmware.error());
    // linkedProduct must have run by now: it settles isLinked_, which chooses the connection. A
    // product absent from the table takes the candidate's name and is marked as not recognised.
    return PeripheralIdentity{
        .name = isKnown ? model->second.name : listedName_,
        .connection = isLinked_ == true ? Connection::wireless : Connection::wired,
        .firmware = std::move(*firmware),
        .serialNumber = unit_.empty() ? std::nullopt : std::optional(unit_),
        .kind = PeripheralKind::keyboard,
        .isRecognized = isKnown,
        .product = ProductID{vendorID, *product},
        .unit = UnitKey(vendorID, *product, unit_),
    };
}

Result<std::optional<BatteryStatus>> ViaKeyboard::battery() {
    return std::optional<BatteryStatus>();
}

std::vector<std::string> ViaKeyboard::report() {
    std::vector<std::string> lines;
    // describe appends as it goes, so lines gathered before a failure are kept and the error
    // becomes the last line.
    if (auto described = describe(lines); !described)
        lines.push_back("via -> " + std::string(toText(described.error())));
    return lines;
}

// A failed exchange ends the description, except for the receiver question; a single value the
// firmware does not supply is shown as "?".
Status ViaKeyboard::describe(std::vector<std::string>& lines) {
    auto firmware = text(Via::Order::firmware);
    if (!firmware) return fail(firmware.error());
    lines.push_back("via firmware -> " + firmware->value_or("?"));

    // byteOf gives the raw layer count, so a value that layerCount refuses is still visible here.
    for (const Via::Order order : {Via::Order::layerCount, Via::Order::baseLayer}) {
        auto value = byteOf(order);
        if (!value) return fail(value.error());
        lines.push_back(fmt::format("via {} -> {}", toText(order), shown(*value)));
    }

    auto sleep = this->sleep();
    if (!sleep) return fail(sleep.error());
    lines.push_back("via sleep -> " +
                    (*sleep ? std::to_string((*sleep)->seconds) : std::string("?")));

    auto times = debounce();
    if (!times) return fail(times.error());
    lines.push_back("via debounce -> " +
                    (*times ? fmt::format("{}/{}", (*times)->first, (*times)->second) : "?"));

    auto version = ask(Via::Request::command(Via::Order::protocolVersion));
    if (!version) return fail(version.error());
    // The high byte comes first and there is no padding, so 0x00 0x0C is shown as "c".
    lines.push_back("via protocol -> " +
                    (*version ? fmt::format("{:x}", (**version)[1] << 8 | (**version)[2]) : "?"));

    // A keyboard on its cable may not answer the receiver's question: that does not end the
    // report.
    auto receiver = ask(Via::Request::command(Via::Order::receiverState));
    if (!receiver)
        lines.push_back("via receiver -> " + std::string(toText(receiver.error())));
    else if (!*receiver)
        lines.push_back("via receiver -> ?");
    else
        lines.push_back("via receiver -> " + hex(ByteView(**receiver).first(8)));

    auto layers = layerCount();
    if (!layers) return fail(layers.error());
    // An unknown count becomes 0, so no layer lines are written.
    for (int layer = 0; layer < layers->value_or(0); ++layer) {
        // Layer 2 starts at byte 576. Its 288 bytes are eight rows of 36, two bytes for each of
        // the 18 codes.
        auto bytes = codes(layer * Via::layerBytes, Via::layerBytes);
        if (!bytes) return fail(bytes.error());
        for (int row = 0; row < 8; ++row)
            lines.push_back(fmt::format("via layer {} row {} -> {}", layer, row,
                                        hex(ByteView(*bytes).subspan(36 * row, 36))));
    }
    return {};
}

Result<std::optional<std::uint8_t>> ViaKeyboard::byteOf(Via::Order order) {
    auto reply = ask(Via::Request::command(order));
    if (!reply) return fail(reply.error());
    if (!*reply) return std::optional<std::uint8_t>();
    return std::optional<std::uint8_t>((**reply)[1]);
}

std::string ViaKeyboard::hex(ByteView bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // The text is empty only before the first byte, so no space leads or trails.
        if (!text.empty()) text += ' ';
        text += fmt::format("{:02x}", byte);
    }
    return text;
}

}  // namespace cobaltine::via

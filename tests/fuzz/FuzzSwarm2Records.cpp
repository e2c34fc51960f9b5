// Feeds arbitrary bytes to every Swarm II decoder: replies to each read (as they come, and with
// their header and check byte made right so the record decoders are reached), the status,
// profile and sensor records, button blocks from replies and stored bytes, and event reports.
// Nothing may read out of bounds or abort, and encoding must agree with decoding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "peripherals/EnumNames.h"
#include "peripherals/RawValue.h"
#include "turtle_beach_device/protocol/Swarm2.h"
#include "turtle_beach_device/protocol/Swarm2Buttons.h"
#include "turtle_beach_device/protocol/Swarm2Notice.h"
#include "turtle_beach_device/protocol/Swarm2Profiles.h"
#include "turtle_beach_device/protocol/Swarm2Sensor.h"
#include "turtle_beach_device/protocol/Swarm2Status.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The input as a 64-byte reply of `size` bytes to `selector` that Swarm2::reply accepts.
Bytes checkedReply(ByteView input, Swarm2::Selector selector, int size) {
    Bytes reply(64, 0x00);
    std::copy_n(input.begin(), std::min<std::size_t>(input.size(), static_cast<std::size_t>(size)),
                reply.begin());
    reply[0] = 0x10;
    reply[1] = rawValue(selector);
    reply[2] = 0x00;
    const unsigned sum = std::accumulate(reply.begin() + 2, reply.begin() + size - 1, 0U);
    reply[static_cast<std::size_t>(size - 1)] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    return reply;
}

void decodeRecords(ByteView reply, int profile) {
    if (auto status = Swarm2::Status::fromReply(reply))
        if (status->battery) check(status->battery->percent <= 100);
    if (auto profiles = Swarm2::Profiles::fromReply(reply)) {
        check(Swarm2::Profiles::make(profiles->active(), profiles->count(), profiles->saving()) ==
              profiles);
        check(profiles->order().bytes.size() == Swarm2::reportLength);
    }
    if (auto sensor = Swarm2::Sensor::fromReply(reply, profile)) {
        check(sensor->profile == profile);
        check(sensor->rateOrder().has_value());
        (void)sensor->liftOffOrders();
        (void)sensor->angleOrder();
        // The stages order writes back the steps and colours that were read.
        if (auto stages = sensor->stagesOrder()) {
            for (std::size_t j = 0; j < 5; ++j) {
                const std::size_t at = 10 + 7 * j;
                check(stages->bytes[4 + 2 * j] == reply[at + 1]);
                check(stages->bytes[5 + 2 * j] == reply[at + 2]);
                check(std::equal(reply.begin() + static_cast<std::ptrdiff_t>(at + 3),
                                 reply.begin() + static_cast<std::ptrdiff_t>(at + 6),
                                 stages->bytes.begin() + 14 + static_cast<std::ptrdiff_t>(3 * j)));
            }
        }
    }
}

void decodeButtons(const Swarm2::Buttons& buttons) {
    const auto entries = buttons.entries();
    check(entries.size() == buttons.records.size());
    for (std::size_t slot = 0; slot < entries.size(); ++slot) {
        const auto& record = buttons.records[slot];
        const auto back = Swarm2::Button::record(entries[slot].action, buttons.profile);
        const bool unmodifiedKey =
            record[3] == 0x06 && record[0] == 0 && record[1] != 0 && record[2] == 0;
        check(back == (unmodifiedKey ? Swarm2::Button::Record{0, 0, record[1], 0x0C} : record));
    }
    if (auto order = buttons.order())
        check(order->bytes.size() == Swarm2::reportLength);
    else
        check(buttons.records.size() > Swarm2::Buttons::orderLimit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    const int profile = size > 3 ? data[3] : 0;

    for (const Swarm2::Selector selector : allCases<Swarm2::Selector>()) {
        const int given = Swarm2::replySize(selector);
        // Button tables: as many records as the input's first byte says, at most 14.
        const int replySize = given > 0 ? given : 4 * (size > 0 ? data[0] % 15 : 0) + 5;
        if (auto reply = Swarm2::reply(input, selector, replySize)) {
            check(reply->size() == static_cast<std::size_t>(replySize));
            decodeRecords(*reply, profile);
        }
        const Bytes checked = checkedReply(input, selector, replySize);
        const auto accepted = Swarm2::reply(checked, selector, replySize);
        check(accepted.has_value());
        decodeRecords(*accepted, profile);
        if (selector == Swarm2::Selector::buttons || selector == Swarm2::Selector::layer) {
            const auto buttons =
                Swarm2::Buttons::fromReply(*accepted, profile, selector == Swarm2::Selector::layer);
            check(buttons.has_value() &&
                  buttons->records.size() == static_cast<std::size_t>(replySize - 5) / 4);
            decodeButtons(*buttons);
        }
    }

    // Decoders take whatever they are handed, not only accepted replies.
    decodeRecords(input, profile);
    if (auto buttons = Swarm2::Buttons::fromReply(input, profile, false)) decodeButtons(*buttons);
    if (auto stored = Swarm2::Buttons::fromBytes(input, profile, true)) {
        check(stored->bytes() == Bytes(input.begin(), input.end()));
        decodeButtons(*stored);
    } else {
        check(size % 4 != 0 || size == 0);
    }
    (void)Swarm2::Button::action(input, profile);

    for (const Swarm2::Order order : allCases<Swarm2::Order>())
        if (auto status = Swarm2::Notice::ack(input, size > 2 ? data[2] : 0, order))
            check(*status == 0 || *status > 2);
    if (auto rate = Swarm2::Notice::rate(input)) check(*rate >= 0 && *rate <= 0xFFFF);
    return 0;
}

// Feeds arbitrary bytes to every Razer reply decoder: 90-byte reports and their argument areas,
// 7-byte button blocks, travel records, and Bluetooth LE notifications and payloads. Nothing may
// read out of bounds or abort, and decoding must agree with encoding where both exist.
// The seeds in corpus/fuzz_razer_replies are whole 90-byte reports with a right checksum and
// longer inputs, so that mutation starts where the report path and bytes 80 and 81 are reached.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "razer_protocol/BluetoothCommand.h"
#include "razer_protocol/BluetoothPayload.h"
#include "razer_protocol/BluetoothReply.h"
#include "razer_protocol/ButtonAction.h"
#include "razer_protocol/ButtonCommands.h"
#include "razer_protocol/DPIStageRules.h"
#include "razer_protocol/GeneralCommands.h"
#include "razer_protocol/KeyboardCommands.h"
#include "razer_protocol/KnownModel.h"
#include "razer_protocol/LightingCommands.h"
#include "razer_protocol/LightingEffect.h"
#include "razer_protocol/PointerCommands.h"
#include "razer_protocol/PollingSlot.h"
#include "razer_protocol/Report.h"
#include "razer_protocol/TravelBatch.h"

using namespace cobaltine;
using namespace cobaltine::razer;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Effects and stored effects decode only to values that encode back to themselves.
void checkEffect(const LightingEffect& effect) {
    const Bytes parameters = effect.parameters();
    check(!parameters.empty() && parameters.size() <= LightingEffect::longestParameters);
    check(LightingEffect::fromParameters(parameters) == effect);
    check(LightingEffect::fromJson(effect.toJson()) == effect);
    (void)effect.step();
}

template <class T>
void decodeWith(const Command<T>& command, const Report& reply) {
    (void)command.response(reply);
    const auto raw = command.raw().response(reply);
    check(raw.has_value() && raw->size() == Report::argumentCapacity);
}

void decodeReport(const Report& reply, std::uint8_t selector) {
    decodeWith(commands::firmware(), reply);
    decodeWith(commands::serialNumber(), reply);
    decodeWith(commands::batteryPercent(), reply);
    decodeWith(commands::isCharging(), reply);
    decodeWith(commands::idleSeconds(), reply);
    decodeWith(commands::lowBatteryPercent(), reply);
    decodeWith(commands::profileCount(), reply);
    decodeWith(commands::profileIDs(1 + selector % 255), reply);
    decodeWith(commands::activeProfile(), reply);
    decodeWith(commands::liftOff(), reply);
    decodeWith(commands::indicators(), reply);
    decodeWith(commands::wheel(WheelSetting::smartReel), reply);
    decodeWith(commands::buttonIDs(), reply);
    decodeWith(commands::dpi(), reply);
    decodeWith(commands::actuation(1), reply);
    decodeWith(commands::continuousRapidTrigger(1), reply);
    decodeWith(commands::keyboardLayout(), reply);
    decodeWith(PollingSlot{selector}.read(), reply);
    decodeWith(commands::pollingRate(PollingKind::classic), reply);
    decodeWith(commands::pollingRate(PollingKind::highFrequency), reply);
    decodeWith(commands::lightingZones(), reply);
    decodeWith(commands::brightness(LightingZone{selector}), reply);
    decodeWith(commands::rapidTrigger(1), reply);
    decodeWith(commands::snapTap(1), reply);
    if (auto effect = commands::effect(LightingZone{reply.arguments[1]}).response(reply))
        checkEffect(*effect);
    if (auto stages = commands::dpiStages().response(reply)) {
        check(!stages->stages.empty() && stages->stages.size() <= 5);
        if (DPIStageRules::isValid(*stages))
            check(commands::dpiStages().response(Report(
                      0x02, 0x00, 0x26, 0x04, 0x86,
                      commands::setDPIStages(*stages).request(0, 0x01).arguments)) == stages);
    }

    const auto action = commands::button(0x01, 1).response(reply);
    check(action.has_value() && std::equal(reply.arguments.begin() + 3,
                                           reply.arguments.begin() + 10, action->block().begin()));
    decodeWith(commands::key(0x01, 1), reply);

    for (auto kind : {TravelBatch::Kind::actuation, TravelBatch::Kind::rapidTrigger}) {
        const auto batches = TravelBatch::all(kind);
        const auto& batch = batches[selector % batches.size()];
        const auto records = batch.read(1).response(reply);
        check(records.has_value() && records->size() <= Report::argumentCapacity);
        if (batch.isValid(*records)) {
            const Bytes setting(TravelBatch::settingLength(kind), 0x11);
            check(batch.replacing({batch.keys.front()}, setting, *records).size() ==
                  records->size());
        }
    }
}

// Notifications cut from the input: each starts with its own length byte.
void assembleBluetooth(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    BluetoothReply reply(data[0]);
    std::size_t offset = 1;
    while (offset < size) {
        const std::size_t length = std::min<std::size_t>(data[offset] % 32, size - offset - 1);
        const ByteView notification(data + offset + 1, length);
        offset += 1 + length;
        const auto outcome = reply.append(notification);
        if (outcome.kind == BluetoothReply::Outcome::Case::complete) {
            check(outcome.payload.size() <= 255);
            break;
        }
    }
}

void decodeBluetoothPayload(ByteView payload) {
    if (auto effect = BluetoothPayload::effect(payload)) checkEffect(*effect);
    if (auto stages = BluetoothPayload::stages(payload)) {
        const auto set = BluetoothCommand::setStages(*stages, payload);
        check(set.has_value() && set->payload.size() == BluetoothPayload::stagesLength);
        check(BluetoothPayload::stages(set->payload) == stages);
    }
    (void)BluetoothPayload::dpi(payload);
    (void)BluetoothPayload::idleSeconds(payload);
    check(BluetoothPayload::zones(payload).size() == payload.size());
    if (auto set = BluetoothCommand::setDPI(800, 800, payload)) check(set->payload.size() == 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);

    // The input as a whole buffer from the device, and as a reply whose checksum is right.
    if (auto report = Report::make(input)) {
        check(report->bytes().size() == Report::length);
        decodeReport(*report, size > 0 ? data[1] : 0);
    }
    Report::Arguments arguments{};
    std::copy_n(data, std::min(size, arguments.size()), arguments.begin());
    const std::uint8_t selector = size > 80 ? data[80] : 0;
    const std::uint8_t declared = size > 81 ? data[81] : 0;
    Bytes wire = Report(0x02, 0x00, 0x00, 0x00, 0x00, arguments).bytes();
    wire[5] = declared;  // a device may declare any data size
    wire[88] = Report::checksum(wire);
    const auto reply = Report::make(wire);
    check(reply.has_value() && reply->dataSize == declared);
    decodeReport(*reply, selector);

    // Every 7-byte window is a button block, and decoding it never changes its bytes.
    for (std::size_t i = 0; i + ButtonAction::blockLength <= size; i += ButtonAction::blockLength) {
        const ByteView block = input.subspan(i, ButtonAction::blockLength);
        const ButtonAction action = ButtonAction::fromBlock(block);
        check(std::ranges::equal(action.block(), block));
        check(ButtonAction::fromBlock(action.block()) == action);
        (void)action.isAssignable(block[0]);
    }

    // Product ids come from the device too.
    if (size >= 2) {
        const int productID = data[0] << 8 | data[1];
        if (auto model = KnownModel::make(productID)) check(KnownModel::knows(productID));
    }

    assembleBluetooth(data, size);
    decodeBluetoothPayload(input);

    // Stored effects come from files.
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (!json.is_discarded())
        if (auto effect = LightingEffect::fromJson(json)) checkEffect(*effect);
    return 0;
}

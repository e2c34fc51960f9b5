#pragma once
// Test helpers for the channel: a pause that records instead of sleeping, replies built from a
// request, and channels over the emulator or a scripted transport.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulators/razer/RazerEmulator.h"
#include "peripherals/contract/MonotonicClock.h"
#include "razer_device/ButtonFiles.h"
#include "razer_device/Channel.h"
#include "razer_protocol/Report.h"
#include "tests/support/FakeControlTransport.h"

namespace cobaltine::razer::testing {

struct PauseLog {
    std::vector<Seconds> pauses;
    // Run after each pause is logged: a test's way to act in the middle of an operation.
    std::function<void()> then;

    [[nodiscard]] Channel::Pause pause() {
        return [this](Seconds s) {
            pauses.push_back(s);
            if (then) then();
        };
    }
    [[nodiscard]] int count() const { return static_cast<int>(pauses.size()); }
};

// One poll's reply to a request.
struct Poll {
    enum class Kind {
        status,     // the request's class and id with this status, echoing its arguments
        other,      // an earlier command's reply (class 0x0F, id 0xFF)
        wrongEcho,  // status 0x02, first argument changed
        corrupt,    // a broken checksum
    };
    Kind kind = Kind::status;
    std::uint8_t status = 0x02;
    std::uint8_t dataSize = 0;  // 0: the request's

    static Poll with(std::uint8_t status, std::uint8_t dataSize = 0) {
        return {Kind::status, status, dataSize};
    }
    static Poll earlier() { return {Kind::other, 0x02, 0}; }
    static Poll misechoed() { return {Kind::wrongEcho, 0x02, 0}; }
    static Poll broken() { return {Kind::corrupt, 0x02, 0}; }
};

inline Bytes reply(const Report& request, const Poll& poll) {
    Report answer(poll.status, request.transactionID, request.dataSize, request.commandClass,
                  request.commandID, request.arguments);
    // A device may declare more data than a report holds.
    answer.dataSize = poll.dataSize == 0 ? request.dataSize : poll.dataSize;
    if (poll.kind == Poll::Kind::other) {
        answer.commandClass = 0x0F;
        answer.commandID = 0xFF;
    }
    if (poll.kind == Poll::Kind::wrongEcho) answer.arguments[0] ^= 0xFF;
    Bytes bytes = answer.bytes();
    if (poll.kind == Poll::Kind::corrupt) bytes[88] ^= 0xFF;
    return bytes;
}

inline std::vector<Poll> repeated(Poll poll, int times) {
    return std::vector<Poll>(static_cast<std::size_t>(times), poll);
}

// (store, id) of every button or key write the device received, in order.
inline std::vector<std::pair<int, int>> actionWrites(const RazerEmulator& device) {
    std::vector<std::pair<int, int>> writes;
    for (const Report& r : device.requests())
        if (r.commandClass == 0x02 && (r.commandID == 0x0C || r.commandID == 0x0D))
            writes.emplace_back(r.arguments[0], r.arguments[1]);
    return writes;
}

// Changes the buttons (or keys) of a profile through the journal, as the input editor does.
inline Status changeTable(Channel& channel, std::uint8_t profile,
                          const std::vector<ButtonEntry>& changes) {
    const auto table = channel.buttonTable(profile);
    if (!table || !*table) return fail(PeripheralError::invalidResponse);
    const auto bytes = ButtonFiles::data((*table)->applying(changes).entries());
    if (!bytes) return fail(PeripheralError::invalidValue);
    if (const auto kept = channel.original(**table, true); !kept) return fail(kept.error());
    auto memory = channel.memory();
    if (!memory) return fail(memory.error());
    return memory->transaction(std::vector<Step>{channel.tableStep(profile, *bytes)});
}

// A channel over a scripted transport: `script` gives the polls that answer each request.
struct ScriptedChannel {
    explicit ScriptedChannel(std::function<std::vector<Poll>(const Report&)> script,
                             std::optional<int> productID = 0x00E7)
        : transport(std::make_shared<FakeControlTransport>()),
          channel(transport, productID, std::nullopt, nullptr, log.pause()) {
        transport->respond([script = std::move(script)](ByteView sent) {
            const Report request = *Report::make(sent);
            std::vector<Bytes> replies;
            for (const Poll& poll : script(request))
                replies.push_back(reply(request, poll));
            return replies;
        });
    }

    [[nodiscard]] std::vector<Report> sent() const {
        std::vector<Report> reports;
        for (const Bytes& bytes : transport->sent())
            reports.push_back(*Report::make(bytes));
        return reports;
    }

    PauseLog log;
    std::shared_ptr<FakeControlTransport> transport;
    Channel channel;
};

// A channel over an emulated device.
struct EmulatedChannel {
    explicit EmulatedChannel(RazerEmulator::Model model,
                             std::optional<std::optional<int>> productID = std::nullopt,
                             std::optional<std::string> name = std::nullopt)
        : device(std::make_shared<RazerEmulator>(std::move(model))),
          channel(device, productID.value_or(device->model().productID),
                  name ? name : std::optional(device->model().name), nullptr, log.pause()) {}

    // The requests of one class and id the device received.
    [[nodiscard]] int requestsOf(std::uint8_t commandClass, std::uint8_t commandID) const {
        int count = 0;
        for (const Report& r : device->requests())
            count += r.commandClass == commandClass && r.commandID == commandID;
        return count;
    }

    PauseLog log;
    std::shared_ptr<RazerEmulator> device;
    Channel channel;
};

}  // namespace cobaltine::razer::testing

#include "emulators/via/ViaEmulator.h"

#include <algorithm>
#include <utility>

namespace cobaltine::via {

namespace {

// The keyboard's command bytes and settings sub-commands, from the protocol's tables.
constexpr std::uint8_t protocolVersionCommand = 0x01;
constexpr std::uint8_t getKeyCommand = 0x04;
constexpr std::uint8_t setKeyCommand = 0x05;
constexpr std::uint8_t layerCountCommand = 0x11;
constexpr std::uint8_t getKeysCommand = 0x12;
constexpr std::uint8_t firmwareCommand = 0xA1;
constexpr std::uint8_t baseLayerCommand = 0xA3;
constexpr std::uint8_t settingsCommand = 0xA7;
constexpr std::uint8_t receiverStateCommand = 0xB2;
constexpr std::uint8_t debounceSetting = 0x05;
constexpr std::uint8_t setDebounceSetting = 0x0A;
constexpr std::uint8_t sleepSetting = 0x0B;
constexpr std::uint8_t setSleepSetting = 0x0C;

constexpr std::size_t viaReportLength = 32;
constexpr int matrixRows = 8;
constexpr int matrixColumns = 18;
constexpr int bytesPerLayer = matrixRows * matrixColumns * 2;
constexpr std::size_t largestKeysRead = 28;  // what fits after the 4-byte echo

Bytes unhandledReply(const Bytes& request) {
    Bytes reply = request;
    reply[0] = 0xFF;
    return reply;
}

// One key of the B1 Pro's drawing: its matrix slot and the keycode of its legend on the Mac and
// on the Windows base layer.
struct FactoryKey {
    int slot;
    std::uint16_t mac;
    std::uint16_t windows;
};

// The B1 Pro's keys row by row, as its drawing places them (ISO: Enter two rows high, a key
// beside the left Shift), each with the basic keyboard usage of its legend; the bottom row
// differs between Mac (Control, Option, Command, Space, Command, Fn) and Windows (Control, Win,
// Alt, Space, Alt, Fn), where Fn holds the layer above its base layer.
constexpr FactoryKey factoryKeys[] = {
    // Esc, F1-F12, the screen lock (vendor functions 0x7E05 and 0x7E12).
    {131, 0x29, 0x29}, {20, 0x3A, 0x3A}, {58, 0x3B, 0x3B}, {32, 0x3C, 0x3C}, {22, 0x3D, 0x3D},
    {38, 0x3E, 0x3E}, {74, 0x3F, 0x3F}, {41, 0x40, 0x40}, {42, 0x41, 0x41}, {43, 0x42, 0x42},
    {46, 0x43, 0x43}, {44, 0x44, 0x44}, {61, 0x45, 0x45}, {98, 0x7E05, 0x7E12},
    // ` 1 2 3 4 5 6 7 8 9 0 - = Backspace
    {17, 0x35, 0x35}, {18, 0x1E, 0x1E}, {33, 0x1F, 0x1F}, {19, 0x20, 0x20}, {60, 0x21, 0x21},
    {30, 0x22, 0x22}, {31, 0x23, 0x23}, {95, 0x24, 0x24}, {96, 0x25, 0x25}, {97, 0x26, 0x26},
    {100, 0x27, 0x27}, {24, 0x2D, 0x2D}, {25, 0x2E, 0x2E}, {26, 0x2A, 0x2A},
    // Tab Q W E R T Y U I O P [ ] Enter
    {5, 0x2B, 0x2B}, {10, 0x14, 0x14}, {8, 0x1A, 0x1A}, {9, 0x08, 0x08}, {13, 0x15, 0x15},
    {14, 0x17, 0x17}, {59, 0x1C, 0x1C}, {55, 0x18, 0x18}, {21, 0x0C, 0x0C}, {40, 0x12, 0x12},
    {29, 0x13, 0x13}, {78, 0x2F, 0x2F}, {79, 0x30, 0x30}, {37, 0x28, 0x28},
    // Caps Lock A S D F G H J K L ; ' #
    {107, 0x39, 0x39}, {4, 0x04, 0x04}, {6, 0x16, 0x16}, {7, 0x07, 0x07}, {2, 0x09, 0x09},
    {35, 0x0A, 0x0A}, {116, 0x0B, 0x0B}, {28, 0x0D, 0x0D}, {56, 0x0E, 0x0E}, {27, 0x0F, 0x0F},
    {113, 0x33, 0x33}, {115, 0x34, 0x34}, {117, 0x32, 0x32},
    // Shift \ Z X C V B N M , . / Shift
    {16, 0xE1, 0xE1}, {76, 0x64, 0x64}, {0, 0x1D, 0x1D}, {15, 0x1B, 0x1B}, {1, 0x06, 0x06},
    {12, 0x19, 0x19}, {11, 0x05, 0x05}, {132, 0x11, 0x11}, {137, 0x10, 0x10}, {136, 0x36, 0x36},
    {134, 0x37, 0x37}, {135, 0x38, 0x38}, {105, 0xE5, 0xE5},
    // Control, Option/Win, Command/Alt, Space, Command/Alt, Fn, Left, Up, Down, Right
    {23, 0xE0, 0xE0}, {64, 0xE2, 0xE3}, {125, 0xE3, 0xE2}, {3, 0x2C, 0x2C}, {72, 0xE7, 0xE6},
    {45, 0x5221, 0x5223}, {71, 0x50, 0x50}, {53, 0x52, 0x52}, {89, 0x51, 0x51},
    {143, 0x4F, 0x4F},
};

// The function layers' media keys under F1, F2 and F7 to F12: brightness down and up, previous,
// play/pause, next, mute, volume down and up. Every other key of the drawing falls through.
constexpr std::pair<int, std::uint16_t> functionKeys[] = {
    {20, 0xBE}, {58, 0xBD}, {41, 0xAC}, {42, 0xAE},
    {43, 0xAB}, {46, 0xA8}, {44, 0xAA}, {61, 0xA9},
};

// The B1 Pro's own keymap: "Mac", its function layer, "Win", its function layer; matrix
// positions without a key hold 0 (none), layers beyond the fourth fall through.
Bytes factoryKeymap(int layers) {
    Bytes keymap(static_cast<std::size_t>(std::max(layers, 0) * bytesPerLayer), 0);
    const auto put = [&keymap](int layer, int slot, std::uint16_t code) {
        const auto at = static_cast<std::size_t>(layer * bytesPerLayer + 2 * slot);
        keymap[at] = static_cast<std::uint8_t>(code >> 8);
        keymap[at + 1] = static_cast<std::uint8_t>(code & 0xFF);
    };
    for (int layer = 0; layer < layers; ++layer) {
        const bool isWindows = layer == 2 || layer == 3;
        const bool isFunction = layer == 1 || layer == 3;
        for (const FactoryKey& key : factoryKeys) {
            if (layer >= 4 || isFunction)
                put(layer, key.slot, 0x0001);
            else
                put(layer, key.slot, isWindows ? key.windows : key.mac);
        }
        if (isFunction)
            for (const auto& [slot, code] : functionKeys)
                put(layer, slot, code);
    }
    return keymap;
}

}  // namespace

ViaEmulator::Model ViaEmulator::Model::b1ProWired() {
    return Model{};
}

ViaEmulator::Model ViaEmulator::Model::b1ProReceiver() {
    Model model;
    model.name = "Keychron Link";
    model.productID = 0x0F1B;  // this emulated receiver's own id
    model.receiver = Receiver{};
    return model;
}

ViaEmulator::Model ViaEmulator::Model::otherVendor() {
    Model model;
    model.name = "Open VIA Keyboard";
    model.vendorID = 0x1209;
    model.productID = 0x5601;
    model.firmware = "0.1";
    model.layers = 2;
    return model;
}

ViaEmulator::ViaEmulator() : ViaEmulator(Model::b1ProWired()) {}

ViaEmulator::ViaEmulator(Model model)
    : model_(std::move(model)), keymap_(factoryKeymap(model_.layers)) {}

void ViaEmulator::setFaults(Faults faults) {
    std::lock_guard guard(lock_);
    faults_ = std::move(faults);
}

void ViaEmulator::setElapse(std::function<void(Seconds)> elapse) {
    std::lock_guard guard(lock_);
    elapse_ = std::move(elapse);
}

void ViaEmulator::powerCycle() {
    std::lock_guard guard(lock_);
    isPowered_ = true;
    writes_ = 0;
    faults_.powerCutAfter.reset();
    inbox_.clear();
    lastReply_.reset();
}

bool ViaEmulator::isPowered() const {
    std::lock_guard guard(lock_);
    return isPowered_;
}

Bytes ViaEmulator::keymap() const {
    std::lock_guard guard(lock_);
    return keymap_;
}

void ViaEmulator::setKeymap(Bytes keymap) {
    std::lock_guard guard(lock_);
    keymap.resize(keymap_.size(), 0);
    keymap_ = std::move(keymap);
}

Bytes ViaEmulator::sleepRecord() const {
    std::lock_guard guard(lock_);
    return sleep_;
}

void ViaEmulator::setSleepRecord(Bytes record) {
    std::lock_guard guard(lock_);
    record.resize(sleep_.size(), 0);
    sleep_ = std::move(record);
}

std::pair<std::uint8_t, std::uint8_t> ViaEmulator::debounce() const {
    std::lock_guard guard(lock_);
    return {press_, release_};
}

void ViaEmulator::setDebounce(std::uint8_t press, std::uint8_t release) {
    std::lock_guard guard(lock_);
    press_ = press;
    release_ = release;
}

int ViaEmulator::writesStored() const {
    std::lock_guard guard(lock_);
    return writes_;
}

std::vector<Bytes> ViaEmulator::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

Status ViaEmulator::write(ByteView report) {
    std::vector<Bytes> replies;
    {
        std::lock_guard guard(lock_);
        replies = repliesLocked(report);
    }
    send(std::move(replies));
    return {};
}

std::vector<Bytes> ViaEmulator::repliesLocked(ByteView report) {
    const Bytes request(report.begin(), report.end());
    requests_.push_back(request);
    // A request of another length is not one; a keyboard without power hears nothing.
    if (request.size() != viaReportLength || !isPowered_) return {};
    const std::uint8_t command = request[0];
    if (faults_.silent.contains(command)) return {};
    std::optional<Bytes> reply =
        faults_.unhandled.contains(command) ? unhandledReply(request) : answer(request);
    if (!reply) return {};
    if (faults_.withoutPrefix.contains(command) && (*reply)[0] != 0xFF) {
        // The command byte stays when the echo is longer (a reply still taken as one), else it
        // becomes a reply prefix of no request.
        if (request.size() > 1 && (command == getKeyCommand || command == setKeyCommand ||
                                   command == getKeysCommand || command == settingsCommand))
            (*reply)[1] ^= 0xFF;
        else
            (*reply)[0] = 0xB3;
    }
    std::vector<Bytes> replies;
    if (faults_.stale.contains(command))
        replies.push_back(lastReply_.value_or(unhandledReply(Bytes(viaReportLength, 0x04))));
    replies.push_back(*reply);
    lastReply_ = *reply;
    return replies;
}

void ViaEmulator::send(std::vector<Bytes> replies) {
    Sink sink;
    {
        std::lock_guard guard(lock_);
        sink = sink_;
        if (!sink) {
            for (Bytes& reply : replies)
                inbox_.push_back(std::move(reply));
            return;
        }
    }
    // Outside the lock: the host may hand the report on to readers that write again.
    for (Bytes& reply : replies)
        sink(std::move(reply));
}

std::optional<Bytes> ViaEmulator::answer(const Bytes& request) {
    // A VIA keyboard answers in the request's own buffer: what it does not fill stays.
    Bytes reply = request;
    const auto layers = static_cast<std::size_t>(model_.layers);
    const bool isLinked = !model_.receiver || model_.receiver->isLinked;
    if (request[0] == receiverStateCommand) {
        if (!model_.receiver) {
            if (!model_.answersReceiverState) return std::nullopt;
            return unhandledReply(request);
        }
        const Receiver& receiver = *model_.receiver;
        reply[2] = static_cast<std::uint8_t>(receiver.vendorID & 0xFF);
        reply[3] = static_cast<std::uint8_t>(receiver.vendorID >> 8 & 0xFF);
        reply[4] = static_cast<std::uint8_t>(receiver.productID & 0xFF);
        reply[5] = static_cast<std::uint8_t>(receiver.productID >> 8 & 0xFF);
        reply[6] = receiver.isLinked ? 1 : 0;
        return reply;
    }
    // A receiver without a keyboard has nobody to ask.
    if (!isLinked) return std::nullopt;

    switch (request[0]) {
        case protocolVersionCommand:
            reply[1] = static_cast<std::uint8_t>(model_.protocolVersion >> 8);
            reply[2] = static_cast<std::uint8_t>(model_.protocolVersion & 0xFF);
            return reply;
        case getKeyCommand:
        case setKeyCommand: {
            const std::size_t layer = request[1], row = request[2], column = request[3];
            if (layer >= layers || row >= matrixRows || column >= matrixColumns)
                return unhandledReply(request);
            const std::size_t at = layer * bytesPerLayer + 2 * (row * matrixColumns + column);
            if (request[0] == getKeyCommand) {
                if (faults_.keymapBeforeKeyRead) {
                    Bytes other = std::move(*faults_.keymapBeforeKeyRead);
                    faults_.keymapBeforeKeyRead.reset();
                    other.resize(keymap_.size(), 0);
                    keymap_ = std::move(other);
                }
                reply[4] = keymap_[at];
                reply[5] = keymap_[at + 1];
                return reply;
            }
            if (!stored()) return std::nullopt;
            if (!faults_.losesKeys) {
                keymap_[at] = request[4];
                keymap_[at + 1] = request[5];
            }
            return reply;
        }
        case layerCountCommand:
            reply[1] = static_cast<std::uint8_t>(model_.layers);
            return reply;
        case getKeysCommand: {
            // Bytes beyond the keymap read as zeros.
            const std::size_t offset = request[1] << 8 | request[2], count = request[3];
            if (count > largestKeysRead) return unhandledReply(request);
            for (std::size_t i = 0; i < count; ++i)
                reply[4 + i] = offset + i < keymap_.size() ? keymap_[offset + i] : 0;
            return reply;
        }
        case firmwareCommand: {
            std::fill(reply.begin() + 1, reply.end(), 0);
            const std::size_t length = std::min(model_.firmware.size(), viaReportLength - 1);
            std::copy_n(model_.firmware.begin(), length, reply.begin() + 1);
            return reply;
        }
        case baseLayerCommand:
            reply[1] = model_.baseLayer;
            return reply;
        case settingsCommand:
            return settingsAnswer(std::move(reply));
        default:
            return unhandledReply(request);
    }
}

std::optional<Bytes> ViaEmulator::settingsAnswer(Bytes reply) {
    const std::uint8_t sub = reply[1];
    const auto refused = [&reply](std::uint8_t status) {
        reply[2] = status;
        return reply;
    };
    if (faults_.settingsStatus) return refused(*faults_.settingsStatus);
    switch (sub) {
        case debounceSetting:
            if (reply[2] != 0xFF) return refused(0x01);  // the read asks for every time
            reply[2] = 0;
            reply[3] = 1;
            reply[4] = press_;
            reply[5] = release_;
            return reply;
        case setDebounceSetting: {
            if (!stored()) return std::nullopt;
            const std::uint8_t limit = faults_.debounceLimit.value_or(0xFF);
            press_ = std::min(reply[2], limit);
            release_ = std::min(reply[3], limit);
            std::fill(reply.begin() + 2, reply.end(), 0);
            return reply;
        }
        case sleepSetting:
            reply[2] = 0;
            std::copy(sleep_.begin(), sleep_.end(), reply.begin() + 3);
            return reply;
        case setSleepSetting: {
            if (!stored()) return std::nullopt;
            Bytes record(reply.begin() + 2, reply.begin() + 8);
            if (faults_.sleepLimit) {
                const int seconds = std::min(record[2] | record[3] << 8, *faults_.sleepLimit);
                record[2] = static_cast<std::uint8_t>(seconds & 0xFF);
                record[3] = static_cast<std::uint8_t>(seconds >> 8 & 0xFF);
            }
            sleep_ = std::move(record);
            std::fill(reply.begin() + 2, reply.end(), 0);
            return reply;
        }
        default:
            return refused(0x01);
    }
}

bool ViaEmulator::stored() {
    if (faults_.powerCutAfter && writes_ >= *faults_.powerCutAfter) {
        isPowered_ = false;
        inbox_.clear();
        return false;
    }
    ++writes_;
    return true;
}

Result<Bytes> ViaEmulator::receive(Seconds timeout) {
    {
        std::lock_guard guard(lock_);
        if (!inbox_.empty()) {
            Bytes reply = std::move(inbox_.front());
            inbox_.pop_front();
            return reply;
        }
    }
    elapse(timeout);
    return fail(PeripheralError::timeout);
}

void ViaEmulator::discardPending() {
    std::lock_guard guard(lock_);
    inbox_.clear();
}

std::optional<Connection> ViaEmulator::connection() const {
    return model_.receiver ? Connection::wireless : Connection::wired;
}

void ViaEmulator::output(ByteView report) {
    (void)write(report);
}

void ViaEmulator::setSink(Sink sink) {
    std::lock_guard guard(lock_);
    sink_ = std::move(sink);
}

void ViaEmulator::elapse(Seconds span) {
    std::function<void(Seconds)> hook;
    {
        std::lock_guard guard(lock_);
        hook = elapse_;
    }
    if (hook) hook(span);
}

}  // namespace cobaltine::via

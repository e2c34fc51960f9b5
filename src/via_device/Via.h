#pragma once
// Via: the vocabulary of the VIA raw-HID configuration protocol: the two report formats, the
// command bytes, the settings sub-commands, the request builders and the translation between
// 16-bit VIA keycodes and input actions. Pure values and functions, safe from any thread; the
// device objects send the requests and apply the reply rule.
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/EnumNames.h"
#include "peripherals/contract/ReportFormat.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/KeyFunction.h"

namespace cobaltine::via {

struct Via {
    // Requests and replies are 32 bytes, without a report id.
    static constexpr int reportLength = 32;

    // The command byte of a request, in table order.
    enum class Order : std::uint8_t {
        protocolVersion = 0x01,
        getKey = 0x04,
        setKey = 0x05,
        layerCount = 0x11,
        getKeys = 0x12,
        firmware = 0xA1,
        baseLayer = 0xA3,
        settings = 0xA7,
        receiverState = 0xB2,
        receiverFirmware = 0xB3,  // never sent; only a reply prefix
    };

    // The sub-command of a settings request.
    enum class Setting : std::uint8_t {
        debounce = 0x05,
        setDebounce = 0x0A,
        sleep = 0x0B,
        setSleep = 0x0C,
    };

    // The format of the full driver: every order byte, then 0xFF, is a reply prefix.
    [[nodiscard]] static const ReportFormat& format();
    // The format of the read-only driver: prefixes 0x01, 0x11, 0x12 and 0xFF.
    [[nodiscard]] static const ReportFormat& genericFormat();

    // The order of a byte, none outside the table.
    [[nodiscard]] static std::optional<Order> order(std::uint8_t byte);

    // Matrix positions are numbered with 18 columns per row.
    static constexpr int columns = 18;
    // Bytes one layer takes in the full driver's keymap buffer (8 rows of 18 keycodes).
    static constexpr int layerBytes = 288;

    struct Request {
        Bytes bytes;     // always 32
        int echoLength;  // leading request bytes a reply must repeat

        // [0xA7, sub] + payload (at most 30 bytes); echo 2.
        [[nodiscard]] static Request setting(Setting setting, ByteView payload);
        // [0x04, layer, row, column]; echo 4.
        [[nodiscard]] static Request key(int layer, int slot);
        // [0x05, layer, row, column, code high, code low]; echo 4.
        [[nodiscard]] static Request setKey(int layer, int slot, std::uint16_t code);
        // [0x12, offset high, offset low, count]; echo 4.
        [[nodiscard]] static Request keys(int offset, int count);
        // [order] + 31 zeros; echo 1.
        [[nodiscard]] static Request command(Order order);

        friend bool operator==(const Request&, const Request&) = default;
    };

    // The reply rule: a reply carries data unless the firmware does not handle the command (byte
    // 0 is 0xFF) or the reply does not repeat the request's echo. (A settings reply must also
    // carry status 0 in byte 2; the settings exchange checks that.)
    [[nodiscard]] static bool yieldsData(const Request& request, ByteView reply);

    struct Code {
        // Whether a keycode's low byte is a basic keyboard usage (0x04...0xA4, 0xE0...0xE7).
        [[nodiscard]] static bool isKey(std::uint8_t usage);
        // The consumer usage of a media keycode byte.
        [[nodiscard]] static std::optional<std::uint16_t> media(std::uint8_t byte);
        // The system control of a keycode byte.
        [[nodiscard]] static std::optional<SystemControl> system(std::uint8_t byte);

        // Decodes a keycode; entry i of `named` is the function of the vendor code 0x7E00 + i.
        [[nodiscard]] static InputAction action(
            std::uint16_t code, const std::vector<std::optional<KeyFunction>>& named);
        // Encodes an action; none when VIA cannot express it.
        [[nodiscard]] static std::optional<std::uint16_t> code(
            const InputAction& action, const std::vector<std::optional<KeyFunction>>& named);
    };
};

}  // namespace cobaltine::via

template <>
struct cobaltine::EnumNames<cobaltine::via::Via::Order> {
    using O = cobaltine::via::Via::Order;
    static constexpr std::array cases{
        NamedCase{O::protocolVersion, "protocolVersion"},
        NamedCase{O::getKey, "getKey"},
        NamedCase{O::setKey, "setKey"},
        NamedCase{O::layerCount, "layerCount"},
        NamedCase{O::getKeys, "getKeys"},
        NamedCase{O::firmware, "firmware"},
        NamedCase{O::baseLayer, "baseLayer"},
        NamedCase{O::settings, "settings"},
        NamedCase{O::receiverState, "receiverState"},
        NamedCase{O::receiverFirmware, "receiverFirmware"},
    };
};

template <>
struct cobaltine::EnumNames<cobaltine::via::Via::Setting> {
    using S = cobaltine::via::Via::Setting;
    static constexpr std::array cases{
        NamedCase{S::debounce, "debounce"},
        NamedCase{S::setDebounce, "setDebounce"},
        NamedCase{S::sleep, "sleep"},
        NamedCase{S::setSleep, "setSleep"},
    };
};

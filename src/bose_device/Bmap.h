#pragma once
// Bmap: the wire vocabulary of the Bose headphones' configuration protocol over RFCOMM: the
// packet layout, the operators, the functions with their block and function numbers, the request
// encoder, the splitter of received bytes, the reading of offered-value masks, and the names of
// the settings' values (levels, prompt languages, button actions). Pure values and functions, safe
// from any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/device/NamedLevel.h"
#include "peripherals/input/DeviceAction.h"
#include "peripherals/input/InputAction.h"

namespace cobaltine::bose {

struct Bmap {
    // One received packet: [block, function, operation, length] + payload. The operation keeps
    // only the low four bits of the received byte.
    struct Packet {
        std::uint8_t block = 0;
        std::uint8_t function = 0;
        std::uint8_t operation = 0;
        Bytes payload;

        // The packet encoded again, for the reading log.
        [[nodiscard]] Bytes bytes() const;

        friend bool operator==(const Packet&, const Packet&) = default;
    };

    // The operator in the low four bits of the operation byte; only 1 to 7 exist.
    enum class Operator : std::uint8_t {
        get = 1,
        setGet = 2,
        status = 3,
        error = 4,
        start = 5,
        result = 6,
        processing = 7,
    };

    // The operator of a raw value, none for 0 and 8-15.
    [[nodiscard]] static std::optional<Operator> op(std::uint8_t raw);

    // What a request is about, in table order.
    enum class Function : std::uint8_t {
        version,
        product,
        firmware,
        battery,
        name,
        voicePrompts,
        autoOff,
        noiseCancelling,
        button,
        sidetone,
        deviceList,
        deviceInfo,
        connect,
        disconnect,
        remove,
    };

    [[nodiscard]] static std::uint8_t block(Function function);
    [[nodiscard]] static std::uint8_t number(Function function);
    // The function's case name, as the report writes it.
    [[nodiscard]] static std::string_view name(Function function);
    // The device-management functions carry addresses and host names and stay out of the log.
    [[nodiscard]] static bool isDeviceManagement(Function function);

    // One outgoing request; the payload is at most 255 bytes (the writers refuse longer ones).
    struct Request {
        Function function = Function::version;
        Operator op = Operator::get;
        Bytes payload;

        // [block, function, operator, payload length] + payload.
        [[nodiscard]] Bytes bytes() const;

        // A reading request: (function, get, no payload).
        [[nodiscard]] static Request get(Function function);
        // A writing request: (function, setGet, the new bytes).
        [[nodiscard]] static Request setGet(Function function, Bytes payload);
        // The start request of connect, disconnect or remove on a 6-byte address (connect puts
        // 0x00 in front of it); none for any other function or another address length.
        [[nodiscard]] static std::optional<Request> act(Function function, ByteView address);

        friend bool operator==(const Request&, const Request&) = default;
    };

    // Error codes that mean the headset lacks the function.
    [[nodiscard]] static bool isAbsent(std::uint8_t code);

    // Takes every complete packet off the front of the buffer, in order; an incomplete packet
    // stays for the next call. The front is always read as a header (no resynchronising).
    [[nodiscard]] static std::vector<Packet> packets(Bytes& buffer);

    // The set bits of an offered-values mask, ascending; bit n is bit n % 8 of the byte n / 8
    // from the end, so a mask of any length is read without overflow.
    [[nodiscard]] static std::vector<int> bits(ByteView mask);

    // The names of the noise-cancelling and sidetone levels 0 to 3.
    static constexpr std::array<NamedLevel, 4> noiseLevels{NamedLevel::off, NamedLevel::high,
                                                           NamedLevel::wind, NamedLevel::low};
    static constexpr std::array<NamedLevel, 4> sidetoneLevels{NamedLevel::off, NamedLevel::low,
                                                              NamedLevel::medium, NamedLevel::high};
    // The voice prompts' language tags, by language code.
    static constexpr std::array<std::string_view, 23> languages{
        "en-GB", "en-US", "fr", "it", "de", "es-ES", "es-MX", "pt-BR", "zh-CN", "ko", "ru", "pl",
        "he",    "tr",    "nl", "ja", "yue", "ar", "sv",    "da",    "nb",    "fi", "hi"};

    // The button action codes the user may assign, as device actions. Constant tables, so that
    // a device's worker may still read them while the program ends.
    struct ActionCode {
        int code;
        DeviceAction action;
    };
    static constexpr std::array<ActionCode, 2> actions{{
        {1, DeviceAction::voiceAssistant},
        {2, DeviceAction::noiseCycle},
    }};
    // The device action of a code the user may assign; none for any other code.
    [[nodiscard]] static std::optional<DeviceAction> action(int code);
    // The action shown for any button action code; codes without a case of their own are vendor
    // actions carrying the code as their one data byte.
    [[nodiscard]] static InputAction shown(std::uint8_t code);
};

}  // namespace cobaltine::bose

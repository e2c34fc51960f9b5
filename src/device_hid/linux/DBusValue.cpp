/*
 * Turns the rest of an sd-bus container into a tree of plain values, then answers typed questions
 * about that tree. readAll() peeks at each type, recurses into containers and leaves the other
 * types to readBasic(), which picks the scalar's alternative by type code. The accessors lean on
 * that pairing: once the signature matches, std::get takes the alternative that readBasic()
 * stored, and would throw on a value built with another one.
 */
#include "device_hid/linux/DBusValue.h"

#include <systemd/sd-bus.h>

namespace cobaltine {

namespace {

// Reads one basic value of the wire type `Wire` and keeps it as `Kept`.
template <class Wire, class Kept>
bool readAs(sd_bus_message* message, char type, DBusValue& value) {
    // sd-bus writes through an untyped pointer, so `Wire` must have exactly the size of the type
    // code's C type. Widening comes after: an INT16 of -5 is kept as a 64-bit -5.
    Wire read{};
    if (sd_bus_message_read_basic(message, type, &read) < 0) return false;
    value.scalar = static_cast<Kept>(read);
    return true;
}

// Reads one basic value of the given type code into `value`.
bool readBasic(sd_bus_message* message, char type, DBusValue& value) {
    switch (type) {
        case SD_BUS_TYPE_BOOLEAN: {
            // sd-bus stores a boolean as an int, so a bool here would be overrun.
            int read = 0;
            if (sd_bus_message_read_basic(message, type, &read) < 0) return false;
            value.scalar = static_cast<std::uint64_t>(read != 0);
            return true;
        }
        case SD_BUS_TYPE_BYTE:
            return readAs<std::uint8_t, std::uint64_t>(message, type, value);
        case SD_BUS_TYPE_UINT16:
            return readAs<std::uint16_t, std::uint64_t>(message, type, value);
        case SD_BUS_TYPE_UINT32:
            return readAs<std::uint32_t, std::uint64_t>(message, type, value);
        case SD_BUS_TYPE_UINT64:
            return readAs<std::uint64_t, std::uint64_t>(message, type, value);
        case SD_BUS_TYPE_INT16:
            return readAs<std::int16_t, std::int64_t>(message, type, value);
        case SD_BUS_TYPE_INT32:
        // Only the number is kept: the descriptor belongs to the message and is closed with it.
        case SD_BUS_TYPE_UNIX_FD:
            return readAs<std::int32_t, std::int64_t>(message, type, value);
        case SD_BUS_TYPE_INT64:
            return readAs<std::int64_t, std::int64_t>(message, type, value);
        case SD_BUS_TYPE_DOUBLE:
            return readAs<double, double>(message, type, value);
        case SD_BUS_TYPE_STRING:
        case SD_BUS_TYPE_OBJECT_PATH:
        case SD_BUS_TYPE_SIGNATURE: {
            const char* read = nullptr;
            if (sd_bus_message_read_basic(message, type, &read) < 0 || !read) return false;
            // The text read lies inside the message, so it is copied to outlive it.
            value.scalar = std::string(read);
            return true;
        }
        default:
            return false;
    }
}

// The complete signature of a container from its type code and its contents' signature.
std::string containerSignature(char type, const char* contents) {
    // The contents come without their brackets: an array of "{sv}" becomes "a{sv}", a struct of
    // "su" becomes "(su)".
    const std::string inner = contents ? contents : "";
    switch (type) {
        case SD_BUS_TYPE_ARRAY:
            return "a" + inner;
        case SD_BUS_TYPE_STRUCT:
            return "(" + inner + ")";
        case SD_BUS_TYPE_DICT_ENTRY:
            return "{" + inner + "}";
        default:
            // A variant is "v" whatever it holds; the type held is the signature of its one item.
            return "v";
    }
}

}  // namespace

// Appends to `values`. On failure the values completed before stay there, but a container read
// halfway is not added.
bool DBusValue::readAll(sd_bus_message* message, std::vector<DBusValue>& values) {
    for (;;) {
        char type = 0;
        const char* contents = nullptr;
        const int peeked = sd_bus_message_peek_type(message, &type, &contents);
        if (peeked < 0) return false;
        // Zero means the end of the current container, or of the message at the top level, and
        // ends this level of the recursion.
        if (peeked == 0) return true;
        DBusValue value;
        if (type == SD_BUS_TYPE_ARRAY || type == SD_BUS_TYPE_STRUCT ||
            type == SD_BUS_TYPE_DICT_ENTRY || type == SD_BUS_TYPE_VARIANT) {
            value.signature = containerSignature(type, contents);
            if (sd_bus_message_enter_container(message, type, contents) < 0) return false;
            if (!readAll(message, value.items)) return false;
            // Leaving succeeds only once the container is read to its end, which the recursive
            // call has just done.
            if (sd_bus_message_exit_container(message) < 0) return false;
        } else {
            value.signature = std::string(1, type);
            if (!readBasic(message, type, value)) return false;
        }
        // An empty array is added too, with its full signature, so strings() answers an empty list
        // for it rather than nothing.
        values.push_back(std::move(value));
    }
}

std::optional<bool> DBusValue::boolean() const {
    if (signature != "b") return std::nullopt;
    return std::get<std::uint64_t>(scalar) != 0;
}

std::optional<std::uint8_t> DBusValue::byte() const {
    if (signature != "y") return std::nullopt;
    // Nothing is lost in the cast, since a "y" was read from eight bits.
    return static_cast<std::uint8_t>(std::get<std::uint64_t>(scalar));
}

std::optional<std::string> DBusValue::string() const {
    if (signature != "s") return std::nullopt;
    return std::get<std::string>(scalar);
}

std::optional<std::string> DBusValue::path() const {
    if (signature != "o") return std::nullopt;
    return std::get<std::string>(scalar);
}

std::optional<std::vector<std::string>> DBusValue::strings() const {
    if (signature != "as") return std::nullopt;
    std::vector<std::string> result;
    for (const DBusValue& item : items)
        result.push_back(std::get<std::string>(item.scalar));
    return result;
}

std::optional<Bytes> DBusValue::bytes() const {
    if (signature != "ay") return std::nullopt;
    Bytes result;
    for (const DBusValue& item : items)
        result.push_back(static_cast<std::uint8_t>(std::get<std::uint64_t>(item.scalar)));
    return result;
}

const DBusValue& DBusValue::unboxed() const {
    // Opens one layer only: a variant inside a variant comes back still boxed. The reference
    // points into this value and lasts no longer than it.
    return signature == "v" && items.size() == 1 ? items.front() : *this;
}

std::optional<std::vector<std::pair<std::string, const DBusValue*>>> DBusValue::entries() const {
    // The length is tested first so that index 2 exists. "a{sv}" passes by its 's', while "a{qv}"
    // gives nothing.
    if (signature.size() < 4 || signature.compare(0, 2, "a{") != 0 ||
        (signature[2] != 's' && signature[2] != 'o'))
        return std::nullopt;
    std::vector<std::pair<std::string, const DBusValue*>> result;
    for (const DBusValue& entry : items) {
        if (entry.items.size() != 2) return std::nullopt;
        // The key is copied but the value is pointed to, so the result must not outlive this
        // value. Repeated keys each keep their entry.
        result.emplace_back(std::get<std::string>(entry.items[0].scalar), &entry.items[1]);
    }
    return result;
}

}  // namespace cobaltine

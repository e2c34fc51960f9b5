// The diagnostic report of CorsairPeripheral: the link's framing, the raw value of every property
// each target answers, and the on-board profile files with the active profile's part files in
// hexadecimal. It never fails: each failed read becomes the line that needed it. Device bytes
// reach the lines only as hexadecimal, long files are cut, the profile name is blanked, only the
// first bytes of the assignments file and only the length of the serial file are shown.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/files/FileBytes.h"
#include "peripherals/EnumNames.h"

namespace cobaltine::corsair {

namespace corsairreport {

// The most bytes of one file a line shows.
constexpr std::size_t shownBytes = 256;
// The most data bytes of one property answer a line shows.
constexpr std::size_t shownData = 8;
// The bytes of the assignments file a line shows.
constexpr std::size_t shownAssignments = 4;
// Where the profile name's length and the name itself sit in a profile file.
constexpr std::size_t reportNameLengthOffset = 30;
constexpr std::size_t reportNameOffset = 32;
constexpr std::uint16_t serialFile = BragiProfile::serialFile;

std::string errorText(PeripheralError error) {
    return std::string(toText(error));
}

// Every byte as two lowercase hex digits, one space between.
std::string hexAll(ByteView bytes) {
    return fmt::format("{:02x}", fmt::join(bytes, " "));
}

// The first 256 bytes, with " …" when there were more.
std::string hexCut(ByteView bytes) {
    if (bytes.size() <= shownBytes) return hexAll(bytes);
    return hexAll(bytes.first(shownBytes)) + " \u2026";
}

// A copy of a profile file with its name set to zeros. The name is as long as the 16-bit length
// at offsets 30-31 says, so a name of 256 bytes or more is blanked whole; never past the file.
Bytes blankedName(ByteView profileFile) {
    Bytes copy(profileFile.begin(), profileFile.end());
    if (copy.size() <= reportNameOffset) return copy;
    const std::size_t length = FileBytes::u16(profileFile, reportNameLengthOffset).value_or(0);
    const std::size_t end = std::min(copy.size(), reportNameOffset + length);
    std::fill(copy.begin() + static_cast<std::ptrdiff_t>(reportNameOffset),
              copy.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0});
    return copy;
}

// "bragi <name> <id> (<count>) -> <hex>", or "bragi <name> <id> -> <error>"; `limit` cuts the
// bytes shown without a mark.
std::string partLine(std::string_view name, std::uint16_t id, const Result<Bytes>& read,
                     std::optional<std::size_t> limit = std::nullopt) {
    if (!read) return fmt::format("bragi {} {:04x} -> {}", name, id, errorText(read.error()));
    const ByteView bytes(*read);
    const std::string shown =
        limit ? hexAll(bytes.first(std::min(*limit, bytes.size()))) : hexCut(bytes);
    return fmt::format("bragi {} {:04x} ({}) -> {}", name, id, bytes.size(), shown);
}

}  // namespace corsairreport

using namespace corsairreport;

std::vector<std::string> CorsairPeripheral::report() {
    const auto broken = [](PeripheralError error) {
        return std::vector<std::string>{"bragi framing -> " + errorText(error)};
    };
    auto wired = link_->isWired();
    if (!wired) return broken(wired.error());
    auto framing = link_->spoken(*wired ? 0 : 1);
    if (!framing) return broken(framing.error());
    auto again = link_->isWired();
    if (!again) return broken(again.error());
    std::vector<std::string> lines{
        std::string("bragi framing ") +
            (*framing == Bragi::Framing::classic ? "classic" : "sessions"),
        std::string("bragi wired ") + (*again ? "true" : "false"),
    };
    describe(lines);
    auto files = describeFiles();
    lines.insert(lines.end(), std::make_move_iterator(files.begin()),
                 std::make_move_iterator(files.end()));
    return lines;
}

void CorsairPeripheral::describe(std::vector<std::string>& lines) {
    // On a wired device both targets reach the device itself; each pass runs on its own.
    for (const Bragi::Target target : {Bragi::Target::peripheral, Bragi::Target::receiver}) {
        const std::string name(toText(target));
        for (const Bragi::Property property : Bragi::readable(target)) {
            std::string line = fmt::format("bragi {} {:x} -> ", name, Bragi::rawValue(property));
            auto settled = link_->settle(target);
            auto data = settled ? link_->send(Bragi::Request::read(property, target))
                                : Result<Bytes>(fail(settled.error()));
            if (data) {
                const ByteView shown = ByteView(*data).first(std::min(data->size(), shownData));
                line += fmt::format("{:x}", fmt::join(shown, " "));
                lines.push_back(std::move(line));
                continue;
            }
            lines.push_back(line + errorText(data.error()));
            if (isUnreachable(data.error())) {
                lines.push_back("bragi " + name + " -> no contesta: se salta el resto");
                break;
            }
        }
    }
}

std::vector<std::string> CorsairPeripheral::describeFiles() {
    std::vector<std::string> lines;
    std::optional<std::uint64_t> active;
    if (auto read = link_->number(Bragi::Property::activeProfile, Bragi::Target::peripheral, 1))
        active = *read;
    else
        lines.push_back("bragi active profile -> " + errorText(read.error()));

    auto body = link_->files<std::vector<std::string>>(
        [&](BragiLink::Files& files) -> Result<std::vector<std::string>> {
            std::vector<std::string> found;
            auto list = files.read(BragiProfile::listFile);
            if (!list) return fail(list.error());
            found.push_back(fmt::format("bragi file {:04x} ({}) -> {}", BragiProfile::listFile,
                                        list->size(), hexAll(*list)));
            const auto ids = BragiProfile::profileFiles(*list);
            for (const std::uint16_t id : ids) {
                auto file = files.read(id);
                found.push_back(
                    file ? fmt::format("bragi file {:04x} -> {} bytes", id, file->size())
                         : fmt::format("bragi file {:04x} -> {}", id, errorText(file.error())));
            }
            if (active && *active < ids.size()) {
                auto profile = describeProfile(ids[static_cast<std::size_t>(*active)], files);
                found.insert(found.end(), std::make_move_iterator(profile.begin()),
                             std::make_move_iterator(profile.end()));
            }
            auto serial = files.read(serialFile);
            if (!serial)
                found.push_back(
                    fmt::format("bragi file {:04x} -> {}", serialFile, errorText(serial.error())));
            else if (serial->empty())
                found.push_back(fmt::format("bragi file {:04x} -> absent", serialFile));
            else
                found.push_back(fmt::format("bragi file {:04x} -> present, {} bytes", serialFile,
                                            serial->size()));
            return found;
        });
    if (!body) {
        lines.push_back("bragi files -> " + errorText(body.error()));
        return lines;
    }
    lines.insert(lines.end(), std::make_move_iterator(body->begin()),
                 std::make_move_iterator(body->end()));
    return lines;
}

std::vector<std::string> CorsairPeripheral::describeProfile(std::uint16_t id,
                                                            BragiLink::Files& files) {
    auto profile = files.read(id);
    if (!profile)
        return {fmt::format("bragi profile {:04x} -> {}", id, errorText(profile.error()))};
    std::vector<std::string> lines{fmt::format("bragi profile {:04x} ({}) -> {} (nombre tapado)",
                                               id, profile->size(), hexCut(blankedName(*profile)))};

    const BragiProfile::Parts parts = BragiProfile::partsOf(*profile);
    const std::vector<std::pair<std::string_view, std::optional<std::uint16_t>>> named{
        {"properties", parts.properties},
        {"lights", parts.lights},
        {"keys", parts.keys},
        {"assignments", parts.assignments},
        {"actuation", parts.actuation},
        {"release", parts.release},
        {"trigger", parts.trigger},
    };
    for (const auto& [name, part] : named) {
        if (!part) continue;
        // Only the head of the assignments file: what follows is the user's own key bindings.
        const bool isAssignments = name == "assignments";
        lines.push_back(partLine(name, *part, files.read(*part),
                                 isAssignments ? std::optional(shownAssignments) : std::nullopt));
    }

    if (parts.lights) {
        auto lights = files.read(*parts.lights);
        if (!lights) {
            lines.push_back("bragi effect -> " + errorText(lights.error()));
        } else if (const auto effects = BragiProfile::effectFiles(*lights); !effects.empty()) {
            lines.push_back(partLine("effect", effects.front(), files.read(effects.front())));
        }
    }
    return lines;
}

}  // namespace cobaltine::corsair

/*
 * Builds the padded reports for the mouse and matches input reports against them. The fixed reads
 * are shared static objects, while requests with arguments are built on each call and, except for
 * the power-saving switch, come back empty when an argument is out of range. answer() then sorts a
 * report into not ours, done, refused or data.
 */
#include "turtle_beach_device/protocol/KoneRequest.h"

#include <algorithm>

#include "turtle_beach_device/protocol/Kone.h"

namespace cobaltine::turtlebeach::Kone {

namespace {

constexpr std::uint8_t requestDoneByte = 0xAC;

bool isProfileNumber(int number) {
    return number >= 1 && number <= 5;
}

}  // namespace

// The buffer is zero-filled first and the listed bytes overwrite its start; they must not be
// longer than reportLength, as the copy does not check.
Request::Request(const Bytes& listed) : bytes_(reportLength, 0x00) {
    std::copy(listed.begin(), listed.end(), bytes_.begin());
}

const Request& Request::sync() {
    static const Request request(Bytes{readPrefix, 0x00, 0x00, 0x00});
    return request;
}

const Request& Request::info() {
    static const Request request(
        Bytes{readPrefix, 0x00, 0x04, 0x00, token[0], token[1], token[2], token[3]});
    return request;
}

const Request& Request::battery() {
    static const Request request(Bytes{readPrefix, 0x0A, 0x00, 0x00});
    return request;
}

const Request& Request::table() {
    static const Request request(Bytes{readPrefix, 0x11, 0x00, 0x00});
    return request;
}

const Request& Request::saving() {
    static const Request request(Bytes{readPrefix, 0x72, 0x00, 0x00});
    return request;
}

const Request& Request::contents(Block block) {
    static const Request light(Bytes{readPrefix, 0x01, 0x00, 0x00});
    static const Request functions(Bytes{readPrefix, 0x02, 0x00, 0x00});
    static const Request entries(Bytes{readPrefix, 0x04, 0x00, 0x00});
    static const Request shifted(Bytes{readPrefix, 0x05, 0x00, 0x00});
    switch (block) {
        case Block::sensor:
            // The sensor block has no read code of its own; Sensor::info cuts it out of the answer
            // to the info request.
            return info();
        case Block::light:
            return light;
        case Block::functions:
            return functions;
        case Block::entries:
            return entries;
        case Block::shifted:
            return shifted;
    }
    return info();
}

std::optional<Request> Request::entry(int number, ByteView data) {
    if (!isProfileNumber(number) || data.size() != 5) return std::nullopt;
    // Byte 2 counts what follows the four header bytes: 6 here for the number and five data bytes,
    // 1 in select() and activate().
    Bytes listed{writePrefix, 0x11, 0x06, 0x00, static_cast<std::uint8_t>(number)};
    listed.insert(listed.end(), data.begin(), data.end());
    return Request(listed);
}

std::optional<Request> Request::select(int number) {
    if (!isProfileNumber(number)) return std::nullopt;
    return Request(Bytes{writePrefix, 0x13, 0x01, 0x00, static_cast<std::uint8_t>(number)});
}

std::optional<Request> Request::activate(int number) {
    if (!isProfileNumber(number)) return std::nullopt;
    return Request(Bytes{writePrefix, 0x03, 0x01, 0x00, static_cast<std::uint8_t>(number)});
}

std::optional<Request> Request::blockWrite(Block block, ByteView data) {
    if (data.size() != blockLength(block)) return std::nullopt;
    Bytes listed{writePrefix, 0x50, static_cast<std::uint8_t>(data.size()),
                 static_cast<std::uint8_t>(block)};
    listed.insert(listed.end(), data.begin(), data.end());
    return Request(listed);
}

Request Request::saving(bool on) {
    return Request(
        Bytes{writePrefix, 0x72, 0x01, 0x00, static_cast<std::uint8_t>(on ? 0xAA : 0x00)});
}

bool Request::isRead() const {
    return bytes_[0] == readPrefix;
}

bool Request::isWrite() const {
    return bytes_[0] == writePrefix;
}

std::optional<Request::Answer> Request::answer(ByteView report) const {
    // The length test comes first so that the indexing after it stays in bounds. Only two bytes
    // tie a report to a request, so sync() and info(), both starting 90 00, match the same
    // reports.
    if (report.size() != reportLength || report[0] != bytes_[0] || report[1] != bytes_[1])
        return std::nullopt;
    // Status has to be tested before the data case, or a read would return a refusal as its data.
    if (std::equal(status.begin(), status.end(), report.begin() + 2)) {
        if (report[5] == requestDoneByte) return Answer(Bytes{});
        return Answer(std::unexpected(Refusal::refused(report[6])));
    }
    // A matching report without the status bytes does not confirm a write, so the caller goes on
    // waiting.
    if (isWrite()) return std::nullopt;
    // Drops the four header bytes and leaves 60, so data byte 6 in Sensor::info is report byte 10.
    return Answer(Bytes(report.begin() + 4, report.end()));
}

}  // namespace cobaltine::turtlebeach::Kone

// The file store of BragiLink: opening, reading, writing, creating and deleting the numbered
// files of the peripheral, and the transaction that holds it in host mode around a body.
#include <algorithm>

#include "corsair_device/BragiLink.h"

namespace cobaltine::corsair {

using Bragi::Outcome;
using Bragi::Request;
using Bragi::Target;

namespace {

// Marked as not repeatable: a continueWrite payload, for one, carries no position, so sending it
// twice could put the same bytes into the file twice.
Request fileRequest(std::uint8_t order, Bytes payload) {
    return Request{.target = Target::peripheral,
                   .order = order,
                   .payload = std::move(payload),
                   .repeatable = false};
}

// Low byte first: file 0x1234 becomes {0x34, 0x12}.
Bytes fileID(std::uint16_t file) {
    return {static_cast<std::uint8_t>(file & 0xFF), static_cast<std::uint8_t>(file >> 8)};
}

Request openRequest(std::uint16_t file) {
    Bytes payload{0x00};
    const Bytes id = fileID(file);
    payload.insert(payload.end(), id.begin(), id.end());
    return fileRequest(Bragi::Order::open, std::move(payload));
}

// The size in a size answer's data bytes 2 to 5.
Result<std::size_t> sizeIn(const Bytes& data) {
    // Six bytes are the least that hold a four-byte number starting at index 2; a shorter answer
    // is an error, not a size of zero.
    if (data.size() < 6) return fail(PeripheralError::invalidResponse);
    return static_cast<std::size_t>(Bragi::number(ByteView(data).subspan(2), 4));
}

// The first error of the operation, else the close's.
Status firstError(Status operation, Status close) {
    // A failed close is reported only when the operation itself succeeded, so the earlier cause is
    // not hidden.
    if (!operation) return operation;
    return close;
}

}  // namespace

// Both ends of the range belong to it, except neverOwnFile and the ids in toolFiles. Creating,
// deleting and the search for an unused id all depend on this test.
bool BragiLink::isOwn(std::uint16_t file) {
    return file >= firstOwnFile && file <= lastOwnFile && file != neverOwnFile &&
           std::find(Bragi::toolFiles.begin(), Bragi::toolFiles.end(), file) ==
               Bragi::toolFiles.end();
}

bool BragiLink::isMissing(const Outcome& outcome) {
    return !outcome && outcome.error().meansMissing();
}

// Tries at most twice. The outer result of attempt tells whether the exchange worked, the inner
// one what the peripheral answered; only a missing answer leads to the release and second try.
Result<BragiLink::Opening> BragiLink::opening(std::uint16_t file) {
    for (int tries = 0; tries < 2; ++tries) {
        auto outcome = attempt(openRequest(file));
        if (!outcome) return fail(outcome.error());
        if (*outcome) return Opening::opened;
        if (!isMissing(*outcome)) return fail(outcome->error().error());
        if (tries == 1) break;
        // A file left open (by an interrupted operation) makes every opening answer missing.
        if (auto closed = attempt(Request::release()); !closed) return fail(closed.error());
    }
    // Missing twice, the second time after a release, so a leftover open file no longer explains
    // the answer.
    return Opening::missing;
}

// Expects the file to be open already and leaves it open on success and on failure; the caller
// sends the release.
Result<Bytes> BragiLink::boundContents() {
    auto answer = send(Request::size());
    if (!answer) return fail(answer.error());
    auto size = sizeIn(*answer);
    if (!size) return fail(size.error());
    // Checked before the reserve, so a nonsensical size cannot claim a huge amount of memory.
    if (*size > largestFile) return fail(PeripheralError::invalidResponse);
    Bytes contents;
    contents.reserve(*size);
    while (contents.size() < *size) {
        auto chunk = send(Request::chunk());
        if (!chunk) return fail(chunk.error());
        // An empty chunk would add nothing, and the loop would never end.
        if (chunk->empty()) return fail(PeripheralError::invalidResponse);
        // Cuts off what the last chunk holds beyond the size: for 100 bytes in chunks of 60, the
        // first gives 60 and the second only 40.
        const std::size_t taken = std::min(chunk->size(), *size - contents.size());
        contents.insert(contents.end(), chunk->begin(),
                        chunk->begin() + static_cast<std::ptrdiff_t>(taken));
    }
    return contents;
}

// Treats a missing file as an empty one; callers that must tell the two apart use stored.
Result<Bytes> BragiLink::contents(std::uint16_t file) {
    auto found = stored(file);
    if (!found) return fail(found.error());
    return std::move(*found).value_or(Bytes{});
}

Result<std::optional<Bytes>> BragiLink::stored(std::uint16_t file) {
    auto opened = opening(file);
    if (!opened) return fail(opened.error());
    if (*opened == Opening::missing) return std::optional<Bytes>{};
    auto read = boundContents();
    // Sent even when the read failed, so the file is not left open. The read's error is then
    // reported ahead of the release's.
    auto closed = send(Request::release());
    if (!read) return fail(read.error());
    if (!closed) return fail(closed.error());
    return std::optional(std::move(*read));
}

// Needs the file opened beforehand and does not release it. The chunk size depends on the framing,
// which is looked up separately for a wired and a wireless connection.
Status BragiLink::writeOpenFile(ByteView bytes) {
    auto wired = isWired();
    if (!wired) return fail(wired.error());
    auto framing = spoken(*wired ? 0 : 1);
    if (!framing) return fail(framing.error());
    const std::size_t chunk = chunkSize(*framing);
    // The first message also carries the total size as a 32-bit number, so it holds four bytes
    // fewer. With a chunk of 60, 150 bytes go out as 56, 60 and 34.
    std::size_t at = std::min(bytes.size(), chunk - 4);
    if (auto begun =
            send(Request::fileStart(bytes.first(at), static_cast<std::uint32_t>(bytes.size())));
        !begun)
        return fail(begun.error());
    while (at < bytes.size()) {
        const std::size_t next = std::min(chunk, bytes.size() - at);
        Bytes payload{0x00};
        payload.insert(payload.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + next));
        if (auto written = send(fileRequest(Bragi::Order::continueWrite, std::move(payload)));
            !written)
            return fail(written.error());
        at += next;
    }
    return ok();
}

Status BragiLink::replace(std::uint16_t file, ByteView bytes, bool creating) {
    // Refused before anything is opened, so a bad length leaves the peripheral untouched.
    if (bytes.empty() || bytes.size() > largestFile) return fail(PeripheralError::invalidValue);
    auto opened = opening(file);
    if (!opened) return fail(opened.error());
    if (*opened == Opening::missing) {
        // A missing file is created only when the caller asked for it and the id passes isOwn; an
        // existing file needs neither.
        if (!creating || !isOwn(file)) return fail(PeripheralError::failure);
        if (auto closed = attempt(Request::release()); !closed) return fail(closed.error());
        if (auto created = send(fileRequest(Bragi::Order::create, fileID(file))); !created)
            return fail(created.error());
        // The new file has to be opened before it can be written. If it is still missing, the
        // creation had no effect and the write is not tried.
        auto again = opening(file);
        if (!again) return fail(again.error());
        if (*again == Opening::missing) return fail(PeripheralError::failure);
    }
    const Status written = writeOpenFile(bytes);
    // The release follows a failed write too, so the file does not stay open.
    auto closed = send(Request::release());
    return firstError(written, closed ? ok() : Status(fail(closed.error())));
}

Result<std::uint16_t> BragiLink::unused(std::uint16_t from,
                                        const std::set<std::uint16_t>& besides) {
    // Counts in 32 bits so that the id can step past lastOwnFile without wrapping to zero, which
    // would keep the loop running if the range ended at 0xFFFF.
    for (std::uint32_t id = std::max<std::uint32_t>(from, firstOwnFile); id <= lastOwnFile; ++id) {
        const auto file = static_cast<std::uint16_t>(id);
        // Excluded ids are skipped before isFree, which would cost several exchanges for each of
        // them.
        if (!isOwn(file) || besides.contains(file)) continue;
        auto free = isFree(file);
        if (!free) return fail(free.error());
        if (*free) return file;
    }
    return fail(PeripheralError::notSupported);
}

// An id is free when its file is missing or has a size of zero.
Result<bool> BragiLink::isFree(std::uint16_t file) {
    auto opened = opening(file);
    if (!opened) return fail(opened.error());
    if (*opened == Opening::missing) return true;
    auto answer = send(Request::size());
    // Sent before the size answer is examined, so no error path below leaves the file open.
    auto closed = send(Request::release());
    if (!answer) return fail(answer.error());
    auto size = sizeIn(*answer);
    if (!size) return fail(size.error());
    if (!closed) return fail(closed.error());
    return *size == 0;
}

Status BragiLink::remove(std::uint16_t file) {
    // Deleting an id that is not the program's own would report success with nothing deleted.
    if (!isOwn(file)) return fail(PeripheralError::notSupported);
    auto removed = send(fileRequest(Bragi::Order::remove, fileID(file)));
    if (!removed) return fail(removed.error());
    return ok();
}

Status BragiLink::Files::count() {
    if (counting_ == Counting::uncounted) return ok();
    // The operation that reaches countedOperations still passes; the next one fails unless
    // something has been written.
    ++count_;
    // Past the bound only before the first write: refusing later would leave a transaction half
    // written, with its undo refused as well.
    if (count_ > countedOperations && !hasWritten_) return fail(PeripheralError::failure);
    return ok();
}

Result<Bytes> BragiLink::Files::read(std::uint16_t file) {
    if (auto counted = count(); !counted) return fail(counted.error());
    auto bytes = link_.contents(file);
    if (!bytes) return bytes;
    // Keeps an existing entry, so a repeated read does not alter what known returns; replace and
    // remove do overwrite it.
    cache_.try_emplace(file, *bytes);
    return bytes;
}

Result<std::optional<Bytes>> BragiLink::Files::present(std::uint16_t file) {
    if (auto counted = count(); !counted) return fail(counted.error());
    auto found = link_.stored(file);
    if (!found) return found;
    // A missing file is remembered as empty bytes, so known cannot tell it from an empty one,
    // though the result returned here can.
    cache_.try_emplace(file, found->value_or(Bytes{}));
    return found;
}

Status BragiLink::Files::replace(std::uint16_t file, ByteView bytes, bool creating) {
    if (auto counted = count(); !counted) return counted;
    // Set before the write because even a failed one may have changed the file. Lengths that the
    // link refuses without sending anything do not set it.
    if (!bytes.empty() && bytes.size() <= largestFile) hasWritten_ = true;
    if (auto written = link_.replace(file, bytes, creating); !written) return written;
    cache_[file] = Bytes(bytes.begin(), bytes.end());
    return ok();
}

Result<std::uint16_t> BragiLink::Files::unused(std::uint16_t from,
                                               const std::set<std::uint16_t>& besides) {
    return link_.unused(from, besides);
}

Status BragiLink::Files::remove(std::uint16_t file) {
    // Set ahead of the request for the same reason as in replace; a foreign id is refused by the
    // link with nothing sent, so it does not count as a write.
    if (isOwn(file)) hasWritten_ = true;
    if (auto removed = link_.remove(file); !removed) return removed;
    cache_[file] = Bytes{};
    return ok();
}

// Deletes a file if it is there. Foreign ids and missing files count as success, and the file is
// closed again before the delete.
Status BragiLink::Files::discard(std::uint16_t file) {
    if (!isOwn(file)) return ok();
    if (auto counted = count(); !counted) return counted;
    auto opened = link_.opening(file);
    if (!opened) return fail(opened.error());
    if (*opened == Opening::missing) return ok();
    if (auto closed = link_.send(Request::release()); !closed) return fail(closed.error());
    return remove(file);
}

Result<bool> BragiLink::Files::isFree(std::uint16_t file) {
    if (auto counted = count(); !counted) return fail(counted.error());
    return link_.isFree(file);
}

// Answers from the cache alone and sends nothing; none means this transaction has not successfully
// read, replaced or removed the file.
std::optional<Bytes> BragiLink::Files::known(std::uint16_t file) const {
    const auto found = cache_.find(file);
    if (found == cache_.end()) return std::nullopt;
    return found->second;
}

// Settles the peripheral, checks its mode, switches it to host mode, runs the body and ends in
// giveBack. The body must not keep its Files reference, since the object lives only for this call.
Status BragiLink::runFiles(const std::function<Status(Files&)>& body, Counting counting) {
    if (auto settled = settle(Target::peripheral); !settled) return settled;
    auto mode = modeOf(Target::peripheral);
    if (!mode) return fail(mode.error());
    // Any other mode is refused before hosted_ or the peripheral's mode is changed.
    if (*mode != 1) return fail(PeripheralError::hostControlled);
    Files access(*this, counting);
    // Entered before the mode request, so the address is on record even if that request fails
    // after reaching the peripheral.
    hosted_.insert(addressOf(Target::peripheral));
    Status operation = ok();
    if (auto held = send(Request::mode(Bragi::Mode::host, Target::peripheral)); !held) {
        // The body is skipped, yet the error still goes through giveBack instead of returning
        // directly.
        operation = fail(held.error());
    } else {
        operation = body(access);
    }
    return giveBack(Target::peripheral, std::nullopt, operation);
}

Result<std::optional<std::uint64_t>> BragiLink::Files::number(Bragi::Property property, int width) {
    if (auto counted = count(); !counted) return fail(counted.error());
    // Read as it stands: settling first would give host mode back in the middle of the body.
    auto data = link_.send(Request::read(property, Target::peripheral));
    if (!data) {
        // A property the peripheral lacks gives none instead of an error, so the body can carry on
        // without it.
        if (data.error() == PeripheralError::notSupported) return std::optional<std::uint64_t>{};
        return fail(data.error());
    }
    return std::optional<std::uint64_t>{Bragi::number(*data, width)};
}

Status BragiLink::Files::set(const Bragi::Change& change) {
    // Refused before counting, so a change for another target uses up none of the bounded
    // operations.
    if (change.target() != Target::peripheral) return fail(PeripheralError::invalidValue);
    if (auto counted = count(); !counted) return counted;
    auto wired = link_.isWired();
    if (!wired) return fail(wired.error());
    auto framing = link_.spoken(*wired ? 0 : 1);
    if (!framing) return fail(framing.error());
    // Set once the connection and framing are known, just before the write; failures up to that
    // point leave the transaction as unwritten.
    hasWritten_ = true;
    auto written = link_.write({change}, Target::peripheral, *framing);
    if (!written) return fail(written.error());
    return ok();
}

}  // namespace cobaltine::corsair

// Feeds a unit's journal files to the chain reader and to the store's journal state: a head
// "journal" and links "journal-1" to "journal-7", as raw bytes or as the files of a journal of
// entries chained at a small link size, with edits. Nothing may abort or read out of bounds, and a
// chain reads whole or as unreadable, never in part: pending only with every link the head names,
// each a journal of 1 to 255 entries, holding together exactly the entries the head counts.
//
// Input: a mode byte. Bit 0 clear: chunks (EditedInput) of a tag (the file: 0 the head, n the
// n-th link, modulo 8) and the file's bytes. Bit 0 set: a byte for the largest file (16 to 271
// bytes), then chunks whose tag below 0x80 is an entry (region "r" + tag, the first half of the
// bytes previous, the rest wanted) and from 0x80 up an edit of a file written (tag modulo 8,
// modulo the files). An empty file is no file, as on disk.
//
// Bit 1 set: the last chunk is no file or entry but the record of a recovery begun beside the
// journal (junk, cut short, run long, or a driver's record after it), on a unit without a serial.
// A record reads as one of its forms and is written again byte for byte, or is damaged; the
// driver's record read is the record's last bytes. A recovery of the journal over memory on its
// new side writes nothing unless the record reads, and leaves the journal and the record as they
// were unless it ends, which takes both away.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "peripherals/files/Journal.h"
#include "peripherals/files/PersistentStore.h"
#include "peripherals/files/RecoveryBegun.h"
#include "peripherals/files/UnitOriginals.h"
#include "tests/fuzz/EditedInput.h"
#include "tests/fuzz/MemoryOriginals.h"

using namespace cobaltine;

namespace {

void affirm(bool condition) {
    if (!condition) std::abort();
}

// The head and the seven links an input may hold.
constexpr std::size_t chainFileCount = 8;

struct ChainInput {
    // 0 the head, n the n-th link; only files of at least one byte.
    std::map<std::size_t, Bytes> files;
    // The entries the files were written from, when they were not edited since.
    std::optional<std::vector<Journal::Entry>> written;
    // The record of a recovery begun beside the journal, where the input gives one.
    std::optional<Bytes> begun;
};

std::optional<ChainInput> chainInput(ByteView input) {
    ChainInput read;
    if ((input[0] & 0x01) != 0 && input.size() < 2) return std::nullopt;
    auto chunks = EditedInput::chunks(input.subspan((input[0] & 0x01) == 0 ? 1 : 2));
    if ((input[0] & 0x02) != 0) {
        if (chunks.empty()) return std::nullopt;
        read.begun = Bytes(chunks.back().bytes.begin(), chunks.back().bytes.end());
        chunks.pop_back();
    }
    if ((input[0] & 0x01) == 0) {
        for (const auto& chunk : chunks)
            read.files[chunk.tag % chainFileCount] = Bytes(chunk.bytes.begin(), chunk.bytes.end());
    } else {
        std::vector<Journal::Entry> entries;
        std::vector<EditedInput::Chunk> edits;
        for (const auto& chunk : chunks) {
            if (chunk.tag & 0x80) {
                edits.push_back(chunk);
                continue;
            }
            const ByteView previous = chunk.bytes.first(chunk.bytes.size() / 2);
            const ByteView wanted = chunk.bytes.subspan(previous.size());
            entries.push_back({"r" + std::to_string(chunk.tag),
                               Bytes(previous.begin(), previous.end()),
                               Bytes(wanted.begin(), wanted.end())});
        }
        auto files = Journal::files(entries, 16 + std::size_t{input[1]});
        if (!files || files->size() > chainFileCount) return std::nullopt;
        for (const auto& edit : edits) {
            Bytes& file = (*files)[edit.tag % chainFileCount % files->size()];
            file = EditedInput::edited(std::move(file), edit.bytes);
        }
        for (std::size_t at = 0; at < files->size(); ++at) read.files[at] = (*files)[at];
        if (edits.empty()) read.written = std::move(entries);
    }
    std::erase_if(read.files, [](const auto& file) { return file.second.empty(); });
    return read;
}

std::uint32_t chainNumber(ByteView bytes) {
    return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) |
           static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The state the files stand for, read apart from the store: a journal of one file, or a chained
// head with all the links it names and exactly the entries it counts.
Journal::State expectedState(const std::map<std::size_t, Bytes>& files) {
    const auto head = files.find(0);
    if (head == files.end()) return Journal::None{};
    if (auto entries = Journal::entries(head->second)) return Journal::Pending{std::move(*entries)};
    const ByteView bytes = head->second;
    if (bytes.size() != 10 || bytes[0] != 0x00 || bytes[1] != 0x01) return Journal::Unreadable{};
    const std::uint32_t links = chainNumber(bytes.subspan(2, 4));
    const std::uint32_t count = chainNumber(bytes.subspan(6, 4));
    if (links == 0 || count == 0) return Journal::Unreadable{};
    std::vector<Journal::Entry> entries;
    for (std::size_t number = 1; number <= links; ++number) {
        const auto link = files.find(number);
        if (link == files.end()) return Journal::Unreadable{};
        const auto part = Journal::entries(link->second);
        if (!part || part->empty() || part->size() > 255) return Journal::Unreadable{};
        entries.insert(entries.end(), part->begin(), part->end());
    }
    if (entries.size() != count) return Journal::Unreadable{};
    return Journal::Pending{std::move(entries)};
}

// The record beside the journal `state` of `unit`, a unit without a serial: read alone, and by a
// recovery over memory on the journal's new side.
void checkRecord(UnitOriginals unit, const Journal::State& state, const Bytes& bytes) {
    const auto read = RecoveryBegun::read(bytes);
    if (read) affirm(read->bytes() == bytes);
    PersistentStore store(unit);
    const auto* pending = std::get_if<Journal::Pending>(&state);
    const Result<std::optional<Bytes>> record = store.recoveryRecord();
    if (!pending) {
        affirm(record == Result<std::optional<Bytes>>(std::optional<Bytes>()));
        return;
    }
    affirm(record.has_value() == read.has_value());
    if (record && *record) {
        affirm(!(*record)->empty() && (*record)->size() < bytes.size());
        affirm(std::equal((*record)->rbegin(), (*record)->rend(), bytes.rbegin()));
    }
    std::map<std::string, Bytes> memory;
    for (const Journal::Entry& entry : pending->entries)
        memory[entry.region] = entry.wanted;
    const auto before = memory;
    bool wrote = false;
    const PersistentStore::Lookup lookup =
        [&memory, &wrote](const Journal::Entry& entry) -> Result<std::optional<Step>> {
        const std::string region = entry.region;
        return std::optional(Step(
            region, entry.wanted, [](const Bytes&) { return true; },
            [&memory, region]() -> Result<Bytes> { return memory[region]; },
            [&memory, &wrote, region](const Bytes& bytes) -> Status {
                wrote = true;
                memory[region] = bytes;
                return ok();
            }));
    };
    const Result<Recovery> outcome = store.recover(lookup);
    if (!read) affirm(!outcome && outcome.error() == PeripheralError::damaged);
    if (!outcome) {
        affirm(!wrote && memory == before);
        affirm(store.state() == state);
        affirm(unit.journal(PersistentStore::begunName) == bytes);
        return;
    }
    affirm(std::holds_alternative<Journal::None>(store.state()));
    affirm(!unit.journal(PersistentStore::begunName));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto input = chainInput(ByteView(data, size));
    if (!input) return 0;

    UnitOriginals unit(
        std::make_shared<MemoryOriginals>(), "fuzz",
        input->begun ? UnitKey(0x1B1C, 0x1B2E, std::nullopt) : UnitKey(0x1B1C, 0x1B2E, "FUZZ1"));
    for (const auto& [at, bytes] : input->files) {
        const std::string name = at == 0 ? std::string(PersistentStore::journal)
                                         : std::string(PersistentStore::journalLink) +
                                               std::to_string(at);
        affirm(unit.setJournal(ByteView(bytes), name));
    }
    const Journal::State state = PersistentStore(unit).state();
    affirm(state == expectedState(input->files));
    if (input->written) affirm(state == Journal::State(Journal::Pending{*input->written}));
    if (input->begun && !input->begun->empty()) {
        affirm(unit.setJournal(ByteView(*input->begun), PersistentStore::begunName));
        checkRecord(unit, state, *input->begun);
        return 0;
    }

    // The reader alone: a head is never a journal of one file as well, and the links join only
    // all together.
    const auto head = input->files.find(0);
    if (head == input->files.end()) return 0;
    const auto chain = Journal::chain(head->second);
    if (!chain) return 0;
    affirm(!Journal::entries(head->second));
    affirm(chain->links >= 1 && chain->entries >= 1);
    std::vector<Bytes> links;
    for (std::size_t number = 1; number < chainFileCount && number <= chain->links; ++number) {
        const auto link = input->files.find(number);
        if (link == input->files.end()) break;
        links.push_back(link->second);
    }
    const auto joined = Journal::joined(*chain, links);
    affirm(joined.has_value() == std::holds_alternative<Journal::Pending>(state));
    if (joined) affirm(state == Journal::State(Journal::Pending{*joined}));
    for (std::size_t left = 0; left < links.size(); ++left) {
        std::vector<Bytes> fewer = links;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(left));
        affirm(!Journal::joined(*chain, fewer));
    }
    return 0;
}

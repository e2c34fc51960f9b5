// The Bragi file store against the Bragi emulator: opening, reading, writing, creating, free ids,
// deleting, and the transaction with its cache and count.
#include <gtest/gtest.h>

#include <numeric>

#include "BragiFixture.h"

namespace cobaltine::corsair {
namespace {

// Lies outside the ids BragiLink::isOwn accepts, so the link replaces this file where it exists
// but neither creates nor removes it.
constexpr std::uint16_t profileFile = 0x000F;
constexpr std::uint16_t ownFile = 0x6D60;

// The bytes run upwards from `from` and wrap after 255: counting(300) holds 0 at offset 256 and 43
// at its end. A chunk of 55 or 59 bytes stored at the wrong place therefore changes the contents.
Bytes counting(std::size_t size, std::uint8_t from = 0) {
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), from);
    return bytes;
}

class BragiFilesTest : public BragiFixture {
  protected:
    // A wired sessions mouse with the given files, its framing and session already found.
    BragiLink& withFiles(std::map<std::uint16_t, Bytes> files, int length = 64) {
        Config config = wiredConfig();
        config.length = length;
        config.files = std::move(files);
        BragiLink& link = connect(std::move(config));
        EXPECT_TRUE(link.isWired());
        // Finding the framing and the session cost requests of its own; dropping them lets the
        // tests compare exact counts and order lists.
        device->clearRequests();
        return link;
    }
    // The same, with the peripheral in host mode as a transaction holds it: the state the link's
    // file operations run in.
    BragiLink& held(std::map<std::uint16_t, Bytes> files, int length = 64) {
        BragiLink& link = withFiles(std::move(files), length);
        // Set in the emulator directly, so no request is recorded for it.
        device->setProperty(0, 0x0003, 2);
        return link;
    }
};

TEST_F(BragiFilesTest, AFileTheDeviceCannotOpenReadsEmptyAfterOneClose) {
    BragiLink& link = held({});
    EXPECT_EQ(link.contents(profileFile), Bytes{});
    // Open, close, open again: the device holds one file open at a time, so the first refusal can
    // also come from a file left open. After the second refusal the file counts as absent and
    // reads as empty, not as an error.
    EXPECT_EQ(orders(), (std::vector<std::uint8_t>{0x0D, 0x05, 0x0D}));
}

TEST_F(BragiFilesTest, ReadsSizesZeroAndTooLarge) {
    BragiLink& link = held({{1, {}}, {2, Bytes(5000, 1)}, {3, counting(300)}});
    EXPECT_EQ(link.contents(1), Bytes{});
    // A size of 0 ends the read after the size order 0x09: no data order 0x08 goes out, yet the
    // file is closed.
    EXPECT_EQ(orders(), (std::vector<std::uint8_t>{0x0D, 0x09, 0x05}));
    EXPECT_EQ(link.contents(2), fail(PeripheralError::invalidResponse));
    EXPECT_EQ(link.contents(3), counting(300));
    // 300 bytes need five full answers of 59 and a sixth for the last 5. The count spans all three
    // files, so it also shows that no data was asked for the empty or the oversized one.
    EXPECT_EQ(requestsOf(0x08).size(), 6u);  // 59 bytes of data per 64-byte answer
    EXPECT_EQ(orders().back(), 0x05);        // every opened file is closed again
}

TEST_F(BragiFilesTest, WritesInReportSizedChunks) {
    BragiLink& link = held({{profileFile, {1}}});
    const Bytes file = counting(300);
    // The last argument says whether a file that does not exist may be created; with false that
    // case is a failure.
    ASSERT_TRUE(link.replace(profileFile, file, false));
    EXPECT_EQ(device->files().at(profileFile), file);
    const auto begin = requestsOf(0x06);
    const auto more = requestsOf(0x07);
    ASSERT_EQ(begin.size(), 1u);
    ASSERT_EQ(more.size(), 5u);  // 55 + 59 × 4 + 9
    // The first write announces the whole size in four bytes, low byte first: 300 = 0x012C. They
    // take room from the data, so it carries 55 bytes where a continued write carries 59.
    EXPECT_EQ(Bytes(begin[0].payload.begin() + 1, begin[0].payload.begin() + 5),
              (Bytes{0x2C, 0x01, 0, 0}));
    EXPECT_EQ(Bytes(begin[0].payload.begin() + 5, begin[0].payload.end()),
              Bytes(file.begin(), file.begin() + 55));
    EXPECT_EQ(Bytes(more[0].payload.begin() + 1, more[0].payload.end()),
              Bytes(file.begin() + 55, file.begin() + 114));
    // The fifth continued write starts at 55 + 4 × 59 = 291 and brings the last nine bytes; the
    // byte after them is padding.
    EXPECT_EQ(Bytes(more[4].payload.begin() + 1, more[4].payload.begin() + 10),
              Bytes(file.begin() + 291, file.end()));
    EXPECT_EQ(more[4].payload[10], 0);
    EXPECT_EQ(orders().back(), 0x05);
}

TEST_F(BragiFilesTest, ReplacesTheLargestFileInAtMostSeventyWrites) {
    BragiLink& link = held({{profileFile, {1}}});
    ASSERT_TRUE(link.replace(profileFile, counting(4096, 7), false));
    EXPECT_EQ(device->files().at(profileFile), counting(4096, 7));
    // The first write carries 55 bytes. The other 4041 take 68 full writes and one of 29, so 1 +
    // 69 = 70.
    EXPECT_LE(requestsOf(0x06).size() + requestsOf(0x07).size(), 70u);
    EXPECT_EQ(link.contents(profileFile), counting(4096, 7));

    BragiLink& wide = held({{profileFile, {1}}}, 512);
    ASSERT_TRUE(wide.replace(profileFile, counting(4096, 3), false));
    EXPECT_EQ(device->files().at(profileFile), counting(4096, 3));
    EXPECT_EQ(requestsOf(0x06).size() + requestsOf(0x07).size(), 9u);  // 503 + 507 × 7 + 44
}

TEST_F(BragiFilesTest, RefusesEmptyAndOversizedFilesBeforeSending) {
    BragiLink& link = withFiles({{profileFile, {1}}});
    EXPECT_EQ(link.replace(profileFile, Bytes{}, false), fail(PeripheralError::invalidValue));
    // 4096 bytes is the largest size accepted. The check comes before any request, so it does not
    // matter that the device is not in host mode here.
    EXPECT_EQ(link.replace(profileFile, Bytes(4097, 0), false),
              fail(PeripheralError::invalidValue));
    EXPECT_TRUE(device->requests().empty());
}

TEST_F(BragiFilesTest, CreatesOnlyInsideItsOwnRange) {
    BragiLink& link = held({});
    ASSERT_TRUE(link.replace(ownFile, Bytes{1, 2, 3}, true));
    EXPECT_EQ(device->files().at(ownFile), (Bytes{1, 2, 3}));
    // Leave to create does not reach past the link's own ids. The replace after this one is the
    // reverse case: an own id, but no leave to create.
    EXPECT_EQ(link.replace(profileFile, Bytes{1, 2, 3}, true), fail(PeripheralError::failure));
    EXPECT_FALSE(device->files().contains(profileFile));
    EXPECT_EQ(link.replace(0x6D61, Bytes{1}, false), fail(PeripheralError::failure));
    EXPECT_FALSE(device->files().contains(0x6D61));
    // The first replace sent the one create order 0x0B; the two refused ones sent none.
    EXPECT_TRUE(requestsOf(0x0B).size() == 1);
}

TEST_F(BragiFilesTest, FindsAFreeOwnId) {
    EXPECT_EQ(held({}).unused(0x6D90, {0x6D92}), 0x6D90);
    // A file that exists but is empty counts as free too; a write cut short leaves such a file
    // behind.
    EXPECT_EQ(held({{0x6D90, {}}}).unused(0x6D90, {0x6D92}), 0x6D90);
    BragiLink& link = held({{0x6D90, {1}}});
    // 0x6D90 holds a byte and is taken. 0x6D91 is not an own id and 0x6D92 is on the caller's
    // list, so both are passed over unopened, and 0x6D93 is the next one tried.
    EXPECT_EQ(link.unused(0x6D90, {0x6D92}), 0x6D93);
    std::vector<std::uint16_t> opened;
    for (const auto& request : requestsOf(0x0D))
        opened.push_back(static_cast<std::uint16_t>(request.payload[1] | request.payload[2] << 8));
    EXPECT_EQ(opened, (std::vector<std::uint16_t>{0x6D90, 0x6D93,
                                                  0x6D93}));  // missing: closed, opened again

    // The own ids end at 0x6EEB and have a hole at 0x6D91, so comparing with both ends of the
    // range would not be enough.
    EXPECT_TRUE(BragiLink::isOwn(0x6EEB));
    EXPECT_FALSE(BragiLink::isOwn(0x6EEC));
    EXPECT_FALSE(BragiLink::isOwn(0x6D91));
    EXPECT_FALSE(BragiLink::isOwn(0x6D5F));
}

TEST_F(BragiFilesTest, DeletesOnlyItsOwnFiles) {
    BragiLink& link = held({{profileFile, {1}}, {ownFile, {2}}});
    // Reporting success for a file that is not the program's would claim a deletion never made.
    EXPECT_EQ(link.remove(profileFile), fail(PeripheralError::notSupported));
    // The id is checked before anything is sent.
    EXPECT_TRUE(device->requests().empty());
    ASSERT_TRUE(link.remove(ownFile));
    EXPECT_FALSE(device->files().contains(ownFile));
    EXPECT_TRUE(device->files().contains(profileFile));
}

TEST_F(BragiFilesTest, ATransactionHoldsHostModeAndKeepsWhatItRead) {
    BragiLink& link = withFiles({{profileFile, {1, 2}}, {ownFile, {3}}});
    auto known = link.files<std::optional<Bytes>>(
        [this](BragiLink::Files& files) -> Result<std::optional<Bytes>> {
            EXPECT_EQ(device->property(0, 0x0003), 2u);
            // known() answers from what the transaction has kept: nothing before the first read,
            // and afterwards the contents without another request.
            EXPECT_EQ(files.known(profileFile), std::nullopt);
            if (auto read = files.read(profileFile); !read) return fail(read.error());
            device->clearRequests();
            EXPECT_EQ(files.known(profileFile), (Bytes{1, 2}));
            EXPECT_TRUE(device->requests().empty());
            // A successful write updates the cache as well, so known() at the end gives 9 although
            // this file was not read in the transaction.
            if (auto written = files.replace(ownFile, Bytes{9}, false); !written)
                return fail(written.error());
            // 0x6D61 is an own id, but the device has no such file. Removing it must fail; a
            // success would end the body with an error.
            if (auto removed = files.remove(0x6D61); removed) return fail(PeripheralError::failure);
            return files.known(ownFile);
        });
    ASSERT_TRUE(known);
    EXPECT_EQ(*known, std::optional<Bytes>(Bytes{9}));
    EXPECT_EQ(device->property(0, 0x0003), 1u);
    EXPECT_TRUE(link.hosted().empty());
}

TEST_F(BragiFilesTest, RefusesATransactionOnADeviceAnotherHostControls) {
    BragiLink& link = withFiles({});
    device->setFaults(Faults{.otherHost = true});
    bool ran = false;
    auto status = link.files<int>([&](BragiLink::Files&) -> Result<int> {
        ran = true;
        return 1;
    });
    // The body does not run and no set order 0x01 goes out, so the link leaves the mode as the
    // other host has it.
    EXPECT_EQ(status, fail(PeripheralError::hostControlled));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(requestsOf(0x01).empty());
}

TEST_F(BragiFilesTest, CountsOperationsUntilTheFirstWrite) {
    BragiLink& link = withFiles({{profileFile, {1}}});
    auto status = link.files<int>([this](BragiLink::Files& files) -> Result<int> {
        // Each round counts twice, for read and isFree, so 64 × 2 = 128 operations use up the
        // count. known() and the remove() of an id that is not an own one send nothing and do not
        // count.
        for (int i = 0; i < 64; ++i) {
            // `stale` marks a refusal that comes too early and keeps it apart from `failure`,
            // which an exhausted count returns.
            if (!files.read(profileFile)) return fail(PeripheralError::stale);
            // isFree gives a Result, so the `!` asks whether the question could be answered. The
            // answer itself is no, as the file holds a byte.
            if (!files.isFree(profileFile)) return fail(PeripheralError::stale);
            (void)files.known(profileFile);
            (void)files.remove(profileFile);
        }
        const auto before = device->requests().size();
        auto past = files.read(profileFile);
        EXPECT_EQ(past, fail(PeripheralError::failure));
        EXPECT_EQ(device->requests().size(), before);
        return 1;
    });
    // An operation refused by the count does not fail the transaction; the result is what the body
    // returns.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(device->property(0, 0x0003), 1u);

    auto uncounted = link.files<int>(
        [](BragiLink::Files& files) -> Result<int> {
            // 130 operations are more than the 128 of a counted transaction, so they pass only
            // with counting off.
            for (int i = 0; i < 130; ++i)
                if (!files.isFree(profileFile)) return fail(PeripheralError::failure);
            return 1;
        },
        BragiLink::Counting::uncounted);
    EXPECT_EQ(uncounted, 1);
}

TEST_F(BragiFilesTest, ATransactionPastItsCountAfterItsFirstWriteStillUndoesAFailingStep) {
    BragiLink& link = withFiles({{ownFile, {1}}, {0x6D62, {2}}});
    auto status = link.files<int>([this](BragiLink::Files& files) -> Result<int> {
        auto previous = files.read(ownFile);
        if (!previous) return fail(previous.error());
        // From the first write on the count no longer refuses anything. Otherwise the steps that
        // undo a half-made change could be refused and the change would stay.
        if (auto written = files.replace(ownFile, Bytes{7, 7}, false); !written)
            return fail(written.error());
        for (int i = 0; i < 130; ++i)
            if (!files.isFree(0x6D62)) return fail(PeripheralError::stale);
        // Only the next beginning of a write is refused: the second replace fails, and the undo
        // after it goes through.
        device->setFaults(Faults{.orders = {{0x06, Refusal{.status = 9, .times = 1}}}});
        if (files.replace(0x6D62, Bytes{8}, false)) return fail(PeripheralError::stale);
        // The undo of the first step must still run.
        if (auto undone = files.replace(ownFile, *previous, false); !undone)
            return fail(undone.error());
        return 1;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(device->files().at(ownFile), (Bytes{1}));
}

TEST_F(BragiFilesTest, AFailingBodyStillGivesHostControlBack) {
    BragiLink& link = withFiles({});
    auto status = link.files<int>(
        [](BragiLink::Files&) -> Result<int> { return fail(PeripheralError::stale); });
    EXPECT_EQ(status, fail(PeripheralError::stale));
    EXPECT_EQ(device->property(0, 0x0003), 1u);
    EXPECT_TRUE(link.hosted().empty());
}

// A file takes the bytes of a write only once all the bytes announced at its start arrived: a
// power cut or a close before then leaves it empty, and the close is refused; a cut as the last
// bytes are taken leaves the file whole.
TEST_F(BragiFilesTest, AFileCutMidWriteIsLeftEmptyAndPowerCycleKeepsFiles) {
    BragiLink& link = held({{profileFile, {1}}, {ownFile, {2}}});
    const Bytes file = counting(300);
    device->setFaults(Faults{.powerCutAfter = 3});  // the beginning and two more chunks
    EXPECT_EQ(link.replace(profileFile, file, false), fail(PeripheralError::timeout));
    EXPECT_TRUE(device->isPoweredOff());
    device->powerCycle();
    // 55 + 2 × 59 = 173 of the 300 bytes had arrived. The old content is gone as well, so a write
    // cut short cannot be undone from the device itself.
    EXPECT_EQ(device->files().at(profileFile), Bytes{});
    EXPECT_EQ(device->files().at(ownFile), Bytes{2});
    // A restart puts the device back in device mode, so the direct writes below must set host mode
    // again first.
    EXPECT_EQ(device->property(0, 0x0003), 1u);
    // The transaction's first read of the mode opens a new session for the restarted device.
    EXPECT_EQ(link.files<Bytes>([](BragiLink::Files& files) { return files.read(ownFile); }),
              Bytes{2});

    // The first continue-write refused: the link closes the file with 55 of its 300 bytes sent.
    device->setProperty(0, 0x0003, 2);
    device->setFaults(Faults{.orders = {{0x07, Refusal{.status = 9, .times = 1}}}});
    device->clearRequests();
    EXPECT_EQ(link.replace(ownFile, file, false), fail(PeripheralError::failure));
    EXPECT_EQ(orders().back(), 0x05);
    EXPECT_EQ(device->files().at(ownFile), Bytes{});

    // The power fails as the last chunk is taken: the file holds every byte, and neither that
    // chunk nor anything after it is answered.
    device->setProperty(0, 0x0003, 2);
    device->setFaults(Faults{.powerCutTaking = device->stateChanges() + 6});  // 55 + 5 chunks
    // A timeout does not mean that nothing was written: this file turns out complete after the
    // restart.
    EXPECT_EQ(link.replace(ownFile, file, false), fail(PeripheralError::timeout));
    EXPECT_TRUE(device->isPoweredOff());
    device->powerCycle();
    EXPECT_EQ(device->files().at(ownFile), file);
}

TEST_F(BragiFilesTest, AContinueWritePastTheAnnouncedSizeIsRefusedAndStoresNothing) {
    BragiEmulator device({.files = {{profileFile, {}}}});
    // Speaks to the emulator without a link. The request is padded to the 64-byte report, and byte
    // 4 of the answer is its status; 0xFF stands for no answer and matches none of the statuses
    // expected below.
    auto exchange = [&](Bytes request) {
        request.resize(64, 0);
        EXPECT_TRUE(device.write(request));
        auto answer = device.receive(Seconds{1.0});
        return answer ? (*answer)[4] : std::uint8_t{0xFF};
    };
    EXPECT_EQ(exchange({0x00, 0x01, 0x00, 0x1B, 0x01, 1, 0, 0, 0}), 0);
    const std::uint8_t session = device.requests().empty() ? 0 : 1;
    EXPECT_EQ(exchange({0x00, 0x01, session, 0x01, 0x03, 0x00, 2, 0, 0, 0}), 0);  // host mode
    EXPECT_EQ(exchange({0x00, 0x01, session, 0x0D, 0x00, 0x0F, 0x00}), 0);
    // Announces two bytes and brings both, so one more continued write is already too much.
    EXPECT_EQ(exchange({0x00, 0x01, session, 0x06, 0x00, 2, 0, 0, 0, 0xAA, 0xBB}), 0);
    EXPECT_EQ(exchange({0x00, 0x01, session, 0x07, 0x00, 0xCC}), 3);
    EXPECT_EQ(device.files().at(profileFile), (Bytes{0xAA, 0xBB}));
    // No close was sent, so the file opened above is still open.
    EXPECT_EQ(exchange({0x00, 0x01, session, 0x0D, 0x00, 0x0F, 0x00}),
              3);  // one file open at a time
}

}  // namespace
}  // namespace cobaltine::corsair

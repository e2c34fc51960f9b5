/*
 * Checks how findings about a device model are saved, read back, and moved from a key without a
 * connection to one with it. The FindingFiles tests work on real temporary folders and follow an
 * unusable file as it is renamed aside and a fresh one takes its name. The FindingStore tests call
 * adopted(), mostly on an in-memory store that can count reads and refuse saves, and once on real
 * files to see a fault passed on.
 */
#include <gtest/gtest.h>

#include <functional>

#include "peripherals/files/FindingFiles.h"
#include "tests/peripherals/TemporaryFolder.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using namespace std::chrono_literals;

namespace {

// The two keys differ only in the connection, so unconnected is the old key under which adopted()
// looks for wired's findings.
const ModelKey wired({0x046D, 0xC539}, "12.1", Connection::wired);
const ModelKey unconnected({0x046D, 0xC539}, "12.1", std::nullopt);

// The date is fixed, so findings built by separate calls compare equal.
Findings someFindings() {
    Findings f;
    f.record(Probe::Outcome::editable, Stored::rate, "1", Findings::Date(5s), true);
    return f;
}

// Counts the calls of an in-memory store, to show which files adopted() touches.
class MemoryFindings : public FindingStore {
  public:
    // A missing key reads as empty findings without a fault, as a missing file does in
    // FindingFiles. Each call counts, found or not.
    FindingsReading read(const ModelKey& key) override {
        ++reads;
        const auto found = files.find(key);
        return {found == files.end() ? Findings() : found->second, std::nullopt};
    }
    std::expected<void, FileFault> save(const Findings& findings, const ModelKey& key) override {
        // Refuses before touching the map, so a failed save leaves the stored findings as they
        // were.
        if (refusesSaving) return std::unexpected(FileFault{"memory", FileError::unwritable, {}});
        files[key] = findings;
        return {};
    }
    bool forget(const ModelKey& key) override {
        files.erase(key);
        return true;
    }
    std::unordered_map<ModelKey, Findings> files;
    int reads = 0;
    bool refusesSaving = false;
};

std::string textOf(const std::filesystem::path& path) {
    const Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(FindingFiles, SavesPrivateJsonUnderTheModelKey) {
    TemporaryFolder folder;
    // Lifts the umask so that the modes checked below are those the store asks for.
    ScopedUmask open(0);
    FindingFiles files(folder.store());
    EXPECT_EQ(files.findings(wired), Findings()) << "no folder yet";
    ASSERT_TRUE(files.save(Findings(), wired));
    const auto path = folder.store() / ("discovery-" + wired.text() + ".json");
    // Empty findings still write every member; the test below shows that a file with the format
    // alone is malformed.
    const std::string empty = R"({"format":2,"verdicts":{},"silences":{},"unprobed":{},)"
                              R"("rejectedAt":{},"sideEffects":{},"withMeans":[],"revisions":{}})";
    EXPECT_EQ(readFile(path), Bytes(empty.begin(), empty.end()));
    EXPECT_EQ(permissionsOf(folder.store()), 0700u);
    EXPECT_EQ(permissionsOf(path), 0600u);

    ASSERT_TRUE(files.save(someFindings(), wired));
    EXPECT_EQ(files.findings(wired), someFindings());
    EXPECT_TRUE(files.forget(wired));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(files.forget(wired)) << "nothing to forget";
}

// A file that cannot be used reads as empty findings, which the device's probes fill again: it is
// kept aside at once, so that the findings saved next neither replace it nor are lost at the next
// start, which reads them.
TEST(FindingFiles, AnUnusableFileIsKeptAsideAndTheFreshFindingsReadNextTime) {
    const std::string good = someFindings().json();
    std::string wrongType = good;
    // Ten is the length of "format":2 with its quotes. Only the type of the value changes, so the
    // text stays valid JSON; were the member not found, replace would throw.
    wrongType.replace(wrongType.find("\"format\":2"), 10, "\"format\":\"2\"");
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& file, const TemporaryFolder& folder)> make;
        FileError error;
    };
    // The returned function holds its own copy of the content, as it runs long after this call has
    // ended.
    const auto text = [](std::string content) {
        return [content](const std::filesystem::path& file, const TemporaryFolder&) {
            writeFile(file, Bytes(content.begin(), content.end()));
        };
    };
    const Case cases[] = {
        {"truncated", text(good.substr(0, good.size() / 2)), FileError::malformed},
        {"garbled", text("not json"), FileError::malformed},
        {"a member missing", text(R"({"format":2})"), FileError::malformed},
        {"a value of another type", text(wrongType), FileError::malformed},
        {"over 1 MiB", text(std::string(1'048'577, ' ')), FileError::tooLarge},
        {"a folder",
         [](const std::filesystem::path& file, const TemporaryFolder&) {
             std::filesystem::create_directory(file);
         },
         FileError::unreadable},
        // A link to readable findings elsewhere is not followed, and only the link moves.
        {"a link",
         [good](const std::filesystem::path& file, const TemporaryFolder& folder) {
             writeFile(folder.root() / "elsewhere", Bytes(good.begin(), good.end()));
             std::filesystem::create_symlink(folder.root() / "elsewhere", file);
         },
         FileError::unreadable},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder;
        // The store makes its folder only on a save, and the case has to put its file there before
        // that.
        std::filesystem::create_directory(folder.store());
        FindingFiles files(folder.store());
        const std::string name = FindingFiles::fileName(wired);
        const auto path = folder.store() / name;
        c.make(path, folder);
        // Noted before the read and without following links, so that the entry moved aside can be
        // shown to be the same folder, link or file.
        const auto kind = std::filesystem::symlink_status(path).type();
        const std::string before = kind == std::filesystem::file_type::regular ? textOf(path) : "";

        // This one read both reports the fault and does the renaming: afterwards the folder holds
        // the .bad name alone.
        const FindingsReading reading = files.read(wired);
        EXPECT_EQ(reading.findings, Findings()) << c.name;
        EXPECT_EQ(reading.fault, (FileFault{path, c.error, name + ".bad"})) << c.name;
        EXPECT_EQ(namesIn(folder.store()), std::set<std::string>{name + ".bad"}) << c.name;
        const auto aside = folder.store() / (name + ".bad");
        EXPECT_EQ(std::filesystem::symlink_status(aside).type(), kind) << c.name;
        // Reads the file again at each call, once before the save and once after it, to show that
        // the save leaves the kept file alone.
        const auto keptText = [&] {
            return kind == std::filesystem::file_type::regular ? textOf(aside) : "";
        };
        EXPECT_EQ(keptText(), before) << c.name;

        // The name is free again, so the save makes a new private file and the next read has no
        // fault.
        ASSERT_TRUE(files.save(someFindings(), wired)) << c.name;
        EXPECT_EQ(files.read(wired), (FindingsReading{someFindings(), std::nullopt})) << c.name;
        EXPECT_EQ(permissionsOf(path), 0600u) << c.name;
        EXPECT_EQ(keptText(), before) << c.name;
        // The link's target still has its text, so neither the rename nor the save went through
        // the link.
        if (kind == std::filesystem::file_type::symlink) {
            EXPECT_EQ(textOf(folder.root() / "elsewhere"), good) << c.name;
        }
    }
}

TEST(FindingFiles, AnEarlierBadFileKeepsItsNameAndASaveNeverReplacesAnUnusableFile) {
    TemporaryFolder folder;
    std::filesystem::create_directory(folder.store());
    FindingFiles files(folder.store());
    const std::string name = FindingFiles::fileName(wired);
    // With .bad taken, the next unusable file becomes .bad.2 and the one after it .bad.3; no
    // earlier one is overwritten.
    writeFile(folder.store() / (name + ".bad"), Bytes{'1'});
    writeFile(folder.store() / name, Bytes{'2'});
    EXPECT_EQ(files.read(wired).fault->keptAs, name + ".bad.2");
    EXPECT_EQ(textOf(folder.store() / (name + ".bad")), "1");

    // Garbled after it was read: the save keeps it aside before it writes.
    writeFile(folder.store() / name, Bytes{'3'});
    // The save itself has to look at what is under the name, as no read came between the garbling
    // and this call.
    ASSERT_TRUE(files.save(someFindings(), wired));
    EXPECT_EQ(textOf(folder.store() / (name + ".bad.3")), "3");
    EXPECT_EQ(files.findings(wired), someFindings());
}

TEST(FindingFiles, AFailedSaveSaysWhichFile) {
    TemporaryFolder folder;
    // A file where the folder should be: nothing can be saved there.
    writeFile(folder.store(), Bytes{'x'});
    // The parent of this path is a regular file, so the folder cannot be made.
    const auto place = folder.store() / "data";
    FindingFiles files(place);
    // The fault names the full path of the file, and its last member is empty because nothing was
    // moved aside.
    EXPECT_EQ(files.save(someFindings(), wired),
              std::unexpected(FileFault{place / FindingFiles::fileName(wired),
                                        FileError::unwritable, std::nullopt}));
    // On reading, a path that runs through a file counts as one with nothing there: empty findings
    // and no fault.
    EXPECT_EQ(files.read(wired), FindingsReading{});
}

TEST(FindingStore, AdoptedMovesFindingsSavedWithoutConnection) {
    MemoryFindings store;
    store.files[unconnected] = someFindings();
    // The findings are saved under the new key and the old entry is removed, so they exist only
    // once afterwards.
    EXPECT_EQ(adopted(store, wired).findings, someFindings());
    EXPECT_EQ(store.files.count(unconnected), 0u);
    EXPECT_EQ(store.files.at(wired), someFindings());

    // Findings under the new key win; the old file stays.
    MemoryFindings both;
    Findings newer = someFindings();
    // The extra record makes the two sets differ, so the result shows which key was used.
    newer.record(Probe::Outcome::rejected, Stored::effect, "1", Findings::Date(9s), true);
    both.files[wired] = newer;
    both.files[unconnected] = someFindings();
    EXPECT_EQ(adopted(both, wired).findings, newer);
    EXPECT_EQ(both.files.count(unconnected), 1u);

    // A store that cannot save keeps the old file and gives what the new key has.
    MemoryFindings refusing;
    refusing.refusesSaving = true;
    refusing.files[unconnected] = someFindings();
    // The unsaved findings are not returned either: the answer is empty, and the old entry stays
    // for a later try.
    EXPECT_EQ(adopted(refusing, wired).findings, Findings());
    EXPECT_EQ(refusing.files.count(unconnected), 1u);

    // Without firmware (or without connection) there is no old key to look for.
    MemoryFindings plain;
    const ModelKey noFirmware({0x046D, 0xC539}, std::nullopt, Connection::wired);
    plain.files[ModelKey({0x046D, 0xC539}, std::nullopt, std::nullopt)] = someFindings();
    EXPECT_EQ(adopted(plain, noFirmware).findings, Findings());
    // One read means that only the device's own key was tried, although findings lie under the key
    // with neither firmware nor connection.
    EXPECT_EQ(plain.reads, 1);
}

TEST(FindingStore, AdoptedTellsTheFaultOfAnUnusableFileItAdoptsOver) {
    TemporaryFolder folder;
    FindingFiles files(folder.store());
    ASSERT_TRUE(files.save(someFindings(), unconnected));
    const auto path = folder.store() / FindingFiles::fileName(wired);
    // A lone brace is cut-off JSON, so wired has an unusable file while unconnected has good
    // findings.
    writeFile(path, Bytes{'{'});
    // The result joins both: the findings come from the old key and the fault from the new key's
    // file, so the caller still learns of the file set aside.
    const FindingsReading reading = adopted(files, wired);
    EXPECT_EQ(reading.findings, someFindings());
    EXPECT_EQ(reading.fault,
              (FileFault{path, FileError::malformed, FindingFiles::fileName(wired) + ".bad"}));
    // The fault is told once; the adopted findings now lie under the new key and read normally.
    EXPECT_EQ(files.read(wired), (FindingsReading{someFindings(), std::nullopt}));
}

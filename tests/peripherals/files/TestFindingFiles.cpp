#include <gtest/gtest.h>

#include "peripherals/files/FindingFiles.h"
#include "tests/peripherals/TemporaryFolder.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using namespace std::chrono_literals;

namespace {

const ModelKey wired({0x046D, 0xC539}, "12.1", Connection::wired);
const ModelKey unconnected({0x046D, 0xC539}, "12.1", std::nullopt);

Findings someFindings() {
    Findings f;
    f.record(Probe::Outcome::editable, Stored::rate, "1", Findings::Date(5s), true);
    return f;
}

// Counts the calls of an in-memory store, to show which files adopted() touches.
class MemoryFindings : public FindingStore {
  public:
    Findings findings(const ModelKey& key) const override {
        ++reads;
        const auto found = files.find(key);
        return found == files.end() ? Findings() : found->second;
    }
    bool save(const Findings& findings, const ModelKey& key) override {
        if (refusesSaving) return false;
        files[key] = findings;
        return true;
    }
    bool forget(const ModelKey& key) override {
        files.erase(key);
        return true;
    }
    std::unordered_map<ModelKey, Findings> files;
    mutable int reads = 0;
    bool refusesSaving = false;
};

}  // namespace

TEST(FindingFiles, SavesPrivateJsonUnderTheModelKey) {
    TemporaryFolder folder;
    ScopedUmask open(0);
    FindingFiles files(folder.store());
    EXPECT_EQ(files.findings(wired), Findings()) << "no folder yet";
    ASSERT_TRUE(files.save(Findings(), wired));
    const auto path = folder.store() / ("discovery-" + wired.text() + ".json");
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

TEST(FindingFiles, UnreadableFilesReadAsEmptyFindings) {
    TemporaryFolder folder;
    FindingFiles files(folder.store());
    ASSERT_TRUE(files.save(someFindings(), wired));
    const auto path = folder.store() / FindingFiles::fileName(wired);
    for (const std::string& content :
         {std::string("not json"), std::string(R"({"format":2})"), std::string(1'048'577, ' ')}) {
        writeFile(path, Bytes(content.begin(), content.end()));
        EXPECT_EQ(files.findings(wired), Findings());
    }
    // A link to readable findings elsewhere is not followed.
    std::filesystem::remove(path);
    const std::string elsewhere = someFindings().json();
    writeFile(folder.root() / "elsewhere", Bytes(elsewhere.begin(), elsewhere.end()));
    std::filesystem::create_symlink(folder.root() / "elsewhere", path);
    EXPECT_EQ(files.findings(wired), Findings());
}

TEST(FindingStore, AdoptedMovesFindingsSavedWithoutConnection) {
    MemoryFindings store;
    store.files[unconnected] = someFindings();
    EXPECT_EQ(adopted(store, wired), someFindings());
    EXPECT_EQ(store.files.count(unconnected), 0u);
    EXPECT_EQ(store.files.at(wired), someFindings());

    // Findings under the new key win; the old file stays.
    MemoryFindings both;
    Findings newer = someFindings();
    newer.record(Probe::Outcome::rejected, Stored::effect, "1", Findings::Date(9s), true);
    both.files[wired] = newer;
    both.files[unconnected] = someFindings();
    EXPECT_EQ(adopted(both, wired), newer);
    EXPECT_EQ(both.files.count(unconnected), 1u);

    // A store that cannot save keeps the old file and gives what the new key has.
    MemoryFindings refusing;
    refusing.refusesSaving = true;
    refusing.files[unconnected] = someFindings();
    EXPECT_EQ(adopted(refusing, wired), Findings());
    EXPECT_EQ(refusing.files.count(unconnected), 1u);

    // Without firmware (or without connection) there is no old key to look for.
    MemoryFindings plain;
    const ModelKey noFirmware({0x046D, 0xC539}, std::nullopt, Connection::wired);
    plain.files[ModelKey({0x046D, 0xC539}, std::nullopt, std::nullopt)] = someFindings();
    EXPECT_EQ(adopted(plain, noFirmware), Findings());
    EXPECT_EQ(plain.reads, 1);
}

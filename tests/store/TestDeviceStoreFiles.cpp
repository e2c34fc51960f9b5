// The files the store cannot use are published as notices until they are mended, and logged: a
// findings file that does not read (kept aside, its device probed again, and the findings saved
// then read at the next start), one that cannot be saved (the findings kept for the run), and the
// settings file's faults beside them.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/LogCapture.h"
#include "tests/store/DiscoveryFixture.h"
#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

const ModelKey viper(ProductID{0x1532, 0x0099}, "1.2", Connection::wired);

// A wired mouse whose one setting, its DPI, it can probe.
std::shared_ptr<FakeScript> viperScript(DiscoveryFixture& f, const DeviceCandidate& mouse) {
    auto script = f.answer<PointerDevice, ProbingDevice>(mouse);
    PeripheralIdentity identity;
    identity.name = "Viper";
    identity.connection = Connection::wired;
    identity.firmware = "1.2";
    identity.product = ProductID{0x1532, 0x0099};
    script->identity = identity;
    PointerSettings pointer(800, std::nullopt, DPIRange::make(100, {{26000, 50}}));
    pointer.editable = {PointerSetting::dpi};
    script->pointer = pointer;
    return script;
}

int probesOf(FakeScript& script) {
    int count = 0;
    for (const std::string& call : script.callsSoFar())
        count += call == "rewrite(pointer.dpi)";
    return count;
}

bool logHas(const LogCapture& log, const std::string& line) {
    const auto lines = log.messages("deteccion");
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(DeviceStoreFiles, AnUnreadableFindingsFileIsToldKeptAsideAndTheFreshOneReadAtTheNextStart) {
    DiscoveryFixture f;
    const auto mouse = f.candidate(1, 20);
    const auto script = viperScript(f, mouse);
    const std::string name = FindingFiles::fileName(viper);
    const auto path = f.folder.store() / name;
    std::filesystem::create_directory(f.folder.store());
    writeFile(path, Bytes{'{', '"'});

    const LogCapture log;
    f.report({mouse});
    const FileNotice told{FileFault{path, FileError::malformed, name + ".bad"}, "Viper"};
    EXPECT_EQ(f.store->fileNotices(), std::vector{told});
    EXPECT_TRUE(logHas(log, name +
                                " of <private> does not read (malformed): its findings start "
                                "empty, the file is kept as " +
                                name + ".bad"));

    // Probed again, the findings are saved beside the kept file; the notice stays for the run.
    ASSERT_TRUE(f.drained());
    EXPECT_EQ(probesOf(*script), 1);
    EXPECT_EQ(f.findings->read(viper).findings[Stored::pointer(PointerSetting::dpi)],
              Finding::editable);
    EXPECT_EQ(readFile(f.folder.store() / (name + ".bad")), (Bytes{'{', '"'}));
    EXPECT_EQ(f.store->fileNotices(), std::vector{told});

    // The next start reads them: no notice and no probe.
    f.store = f.makeStore();
    f.store->start();
    f.report({mouse});
    ASSERT_EQ(f.store->links.get().size(), 1u);
    ASSERT_TRUE(f.drained());
    EXPECT_EQ(probesOf(*script), 1);
    EXPECT_EQ(f.store->fileNotices(), std::vector<FileNotice>{});
    EXPECT_EQ((*f.store->links.get()[0].device.findings)[Stored::pointer(PointerSetting::dpi)],
              Finding::editable);
}

TEST(DeviceStoreFiles, FindingsThatCannotBeSavedAreToldAndKeptUntilASaveWorks) {
    WriteFixture f(Findings{});
    // A file where the folder of the findings should be: no findings can be saved.
    std::filesystem::remove_all(f.folder.store());
    writeFile(f.folder.store(), Bytes{'x'});
    const auto path = f.folder.store() / FindingFiles::fileName(f.model);
    const LogCapture log;

    f.store->record(std::nullopt, {dpiKey}, f.id);
    EXPECT_EQ((*f.link().device.findings)[dpiKey], Finding::editable);
    const FileNotice told{FileFault{path, FileError::unwritable, std::nullopt}, "Mouse"};
    EXPECT_EQ(f.store->fileNotices(), std::vector{told});
    EXPECT_TRUE(logHas(log, FindingFiles::fileName(f.model) +
                                " of <private> could not be saved; the findings are kept for "
                                "this run"));

    // Mended: the next change saves everything learnt, and the notice ends.
    std::filesystem::remove(f.folder.store());
    f.store->record(std::nullopt, {liftOffKey}, f.id);
    EXPECT_EQ(f.store->fileNotices(), std::vector<FileNotice>{});
    EXPECT_EQ(f.findings->findings(f.model), *f.link().device.findings);
    EXPECT_EQ(f.findings->findings(f.model)[dpiKey], Finding::editable);
    EXPECT_TRUE(logHas(log, FindingFiles::fileName(f.model) + " is saved again"));
}

TEST(DeviceStoreFiles, TheSettingsFilesFaultsComeFirst) {
    StoreFixture f;
    // A file where the configuration folder should be.
    writeFile(f.folder.root() / "config", Bytes{'x'});
    f.store->setSelection("hid.20");
    const FileNotice settings{
        FileFault{f.folder.root() / "config" / "defaults.json", FileError::unwritable, {}},
        std::nullopt};
    EXPECT_EQ(f.store->fileNotices(), std::vector{settings});
    f.store->tell("model",
                  FileNotice{FileFault{"discovery-model.json", FileError::tooLarge, {}}, "Mouse"});
    EXPECT_EQ(f.store->fileNotices().size(), 2u);
    EXPECT_EQ(f.store->fileNotices().front(), settings);
}

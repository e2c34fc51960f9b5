#pragma once
// expectNoRestoreOfferBesideJournal: the restore offer of a device that holds changes a restore
// would undo, while its own write journal is pending or unreadable. A restore refuses to write
// then, so canRestore() answers false; once the journal is recovered, or an unreadable one set
// aside, the offer is back. `journal` is the file of the device's journal in its originals
// folder: the one a cut left, or, where there is none, a journal of no entries written there.
//
// expectRestoreOfferAtEveryReading: the restore offer judged by every whole reading against what
// the device holds then, whoever wrote it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "peripherals/Result.h"
#include "peripherals/policies/DeviceReading.h"
#include "tests/peripherals/TemporaryFolder.h"

namespace cobaltine::testing {

// The journal files in an originals folder: "journal" after a unit's prefix.
inline std::vector<std::filesystem::path> journalFilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().ends_with("-journal")) found.push_back(entry.path());
    return found;
}

// `Device` is a driver's device object: a RestorableDevice and a JournaledDevice.
template <class Device>
void expectNoRestoreOfferBesideJournal(Device& device, const std::filesystem::path& journal) {
    // A journal of no entries, and bytes that are no journal (an entry count with no entry).
    if (!std::filesystem::exists(journal)) writeFile(journal, Bytes{0x00});
    const Bytes pending = readFile(journal);
    const Bytes broken{0x01};

    EXPECT_EQ(device.canRestore(), false) << "journal pending";
    writeFile(journal, broken);
    EXPECT_EQ(device.canRestore(), false) << "journal unreadable";

    writeFile(journal, pending);
    ASSERT_TRUE(device.recoverJournal().has_value());
    EXPECT_EQ(device.canRestore(), true) << "journal recovered";

    writeFile(journal, broken);
    EXPECT_EQ(device.canRestore(), false) << "journal unreadable again";
    ASSERT_EQ(device.setJournalAside(), ok());
    EXPECT_EQ(device.canRestore(), true) << "journal set aside";
}

// `device` holds a change this program made to one setting. Another writer (the device's own
// state changed directly, or a second link) puts the setting's original back (`putBack`) or moves
// it away from the original (`moveAway`); each whole reading then offers the restore exactly when
// the device differs from the kept originals, also after this program's own restore.
template <class Device>
void expectRestoreOfferAtEveryReading(Device& device, const std::function<void()>& putBack,
                                      const std::function<void()>& moveAway) {
    const auto offered = [&device] {
        const Result<DeviceState> read = state(device);
        EXPECT_TRUE(read.has_value()) << toText(read.error());
        return read && read->canRestore;
    };
    EXPECT_TRUE(offered()) << "changed by this program";
    putBack();
    EXPECT_FALSE(offered()) << "the original put back by another writer";
    moveAway();
    EXPECT_TRUE(offered()) << "moved away by another writer";
    ASSERT_EQ(device.restoreOriginal(), ok());
    EXPECT_FALSE(offered()) << "restored";
    moveAway();
    EXPECT_TRUE(offered()) << "moved away by another writer after the restore";
}

}  // namespace cobaltine::testing

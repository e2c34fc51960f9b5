#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/DemoFolderStores.h"

namespace cobaltine {
namespace {

TEST(DemoFolderStores, KeepOriginalsJournalsAndConfirmationsInTheirFolders) {
    QTemporaryDir root;
    const std::filesystem::path folder = root.path().toStdString();
    DemoFolderStores stores(folder);
    const Bytes bytes{1, 2, 3};
    EXPECT_TRUE(stores.keep(bytes, "mouse.dpi"));
    EXPECT_EQ(stores.original("mouse.dpi"), bytes);
    EXPECT_TRUE(stores.setJournal(ByteView(bytes), "mouse.journal"));
    EXPECT_EQ(stores.journal("mouse.journal"), bytes);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "originals" / "mouse.dpi"));
}

// Device workers are not joined at quit. Writers that go on while the folder is removed, and
// after, must leave nothing: neither a file in the folder being removed nor the folder made anew.
TEST(DemoFolderStores, NothingIsWrittenOnceClosedSoTheRemovedFolderStaysGone) {
    QTemporaryDir root;
    const std::filesystem::path folder = std::filesystem::path(root.path().toStdString()) / "run";
    std::filesystem::create_directory(folder);
    DemoFolderStores stores(folder);
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker)
        workers.emplace_back([&, worker] {
            for (int i = 0; i < 400; ++i) {
                const std::string name =
                    "device" + std::to_string(worker) + ".region" + std::to_string(i);
                const Bytes bytes{static_cast<std::uint8_t>(i), 0x5A};
                (void)stores.keep(bytes, name);
                (void)stores.setJournal(ByteView(bytes), name + ".journal");
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stores.close();
    std::filesystem::remove_all(folder);
    for (auto& worker : workers)
        worker.join();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(std::filesystem::is_empty(root.path().toStdString()));
    EXPECT_FALSE(stores.keep(Bytes{1}, "late"));
    EXPECT_EQ(stores.original("late"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// Devices still being opened read their originals without pause, from many workers at once, and
// their reads overlap: closing must not wait for a moment when none is reading, which may not come
// before the workers end.
TEST(DemoFolderStores, ClosingEndsWhileReadsKeepComing) {
    QTemporaryDir root;
    DemoFolderStores stores(root.path().toStdString());
    ASSERT_TRUE(stores.keep(Bytes{1, 2, 3}, "mouse.dpi"));
    std::atomic<bool> isDone = false;
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 16; ++worker)
        workers.emplace_back([&] {
            while (!isDone)
                (void)stores.original("mouse.dpi");
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto started = std::chrono::steady_clock::now();
    std::thread closing([&] {
        stores.close();
        isDone = true;
    });
    // Well above the time one read takes, well below the test's own limit.
    while (!isDone && std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool closedInTime = isDone;
    isDone = true;
    closing.join();
    for (auto& worker : workers)
        worker.join();
    EXPECT_TRUE(closedInTime);
    EXPECT_EQ(stores.original("mouse.dpi"), std::nullopt);
}

}  // namespace
}  // namespace cobaltine

// The demo folders of runs that ended without removing theirs: removed at the next start when
// their owner process is gone, and nothing else is.
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/DemoFolderOwner.h"
#include "app/shell/DemoSources.h"

namespace cobaltine {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// A demo folder as a run leaves it: its owner file and a file in each subfolder.
fs::path demoFolder(const fs::path& root, const std::string& name, const std::string& owner) {
    const fs::path folder = root / name;
    fs::create_directories(folder / "originals");
    fs::create_directories(folder / "confirmations");
    write(folder / "originals" / "razer-1", "bytes");
    write(folder / "confirmations" / "razer-1", "{}");
    if (!owner.empty()) write(folder / "owner", owner + "\n");
    return folder;
}

// The owner text of this process under a start time it does not have: a process that took
// over a dead run's id.
std::string gone() {
    return std::to_string(::getpid()) + " 1";
}

TEST(DemoFolderOwner, OnlyOwnDemoFoldersOfRunsThatEndedAreRemovedNeverThroughALink) {
    ASSERT_TRUE(DemoFolderOwner::self().has_value());
    QTemporaryDir temporary;
    const fs::path root = temporary.path().toStdString();
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    write(outside / "kept", "mine");

    const fs::path abandoned = demoFolder(root, "cobaltine-demo-Ab12Cd", gone());
    // A link in it to a file elsewhere: the link goes, the file stays.
    fs::create_symlink(outside / "kept", abandoned / "originals" / "link");
    const fs::path running = demoFolder(root, "cobaltine-demo-Ef34Gh", *DemoFolderOwner::self());
    const fs::path unmarked = demoFolder(root, "cobaltine-demo-Ij56Kl", "");
    const fs::path garbled = demoFolder(root, "cobaltine-demo-Mn78Op", "not a process");
    const fs::path otherName = demoFolder(root, "cobaltine-demo-Qr9", gone());
    const fs::path foreign = demoFolder(root, "cobaltine-other-Qr90St", gone());
    // A link under a demo folder's name to an abandoned-looking folder: never followed.
    const fs::path target = demoFolder(outside, "cobaltine-demo-Uv12Wx", gone());
    fs::create_symlink(target, root / "cobaltine-demo-Yz34Ab");
    // A folder laid out otherwise (a folder of its own inside) stays, its owner file with it.
    const fs::path unusual = demoFolder(root, "cobaltine-demo-Cd56Ef", gone());
    fs::create_directories(unusual / "originals" / "deeper");

    EXPECT_EQ(DemoFolderOwner::removeAbandoned(root), 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(abandoned)));
    EXPECT_TRUE(fs::exists(outside / "kept"));
    for (const fs::path& kept : {running, unmarked, garbled, otherName, foreign})
        EXPECT_TRUE(fs::exists(kept / "originals" / "razer-1")) << kept;
    EXPECT_TRUE(fs::is_symlink(root / "cobaltine-demo-Yz34Ab"));
    EXPECT_TRUE(fs::exists(target / "originals" / "razer-1"));
    EXPECT_TRUE(fs::exists(unusual / "owner"));
    EXPECT_TRUE(fs::exists(unusual / "originals" / "deeper"));
}

TEST(DemoFolderOwner, ADemoMarksItsFolderAndRemovesThoseOfEndedRuns) {
    QTemporaryDir temporary;
    const fs::path root = temporary.path().toStdString();
    const fs::path abandoned = demoFolder(root, "cobaltine-demo-Gh78Ij", gone());
    auto demo = DemoSources::make(root);
    ASSERT_TRUE(demo.has_value()) << demo.error();
    EXPECT_FALSE(fs::exists(abandoned));
    const fs::path own = (*demo)->folder();
    std::ifstream owner(own / "owner");
    std::string text;
    std::getline(owner, text);
    EXPECT_EQ(text, *DemoFolderOwner::self());
    struct stat info {};
    ASSERT_EQ(::stat((own / "owner").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
    // A later start leaves the folder of this run, which goes on.
    auto later = DemoSources::make(root);
    ASSERT_TRUE(later.has_value());
    EXPECT_TRUE(fs::exists(own / "owner"));
    (*later)->removeFolder();
    (*demo)->removeFolder();
}

}  // namespace
}  // namespace cobaltine

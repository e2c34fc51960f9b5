/*
 * Runs the file and folder helpers against real temporary directories and checks size limits,
 * permission modes, link handling and the error returned for each refusal. Results are mostly read
 * back through separate helpers or std::filesystem, not through the call under test. The two
 * directory tests touch no files: they change process-wide environment variables and put them back
 * by hand at the end, so nothing else in the process may depend on those variables meanwhile.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "peripherals/files/Folder.h"
#include "peripherals/files/UserFiles.h"
#include "tests/peripherals/TemporaryFolder.h"

using namespace cobaltine;
using namespace cobaltine::testing;

TEST(UserFiles, ReadsWholeFilesUpToOneMebibyte) {
    TemporaryFolder folder;
    struct Case {
        std::size_t size;
        std::optional<FileError> error;
    };
    // The limit itself is still accepted: 1'048'576 is 1024 * 1024, and one byte more is refused.
    const Case cases[] = {
        {0, std::nullopt},
        {1, std::nullopt},
        {1'048'576, std::nullopt},
        {1'048'577, FileError::tooLarge},
        {3'000'000, FileError::tooLarge},
    };
    for (const Case& c : cases) {
        const auto path = folder.root() / ("file-" + std::to_string(c.size));
        Bytes content(c.size);
        // Seven is odd, so the pattern takes all 256 byte values before it repeats (index 37 gives
        // 259, stored as 3). Lost or shifted bytes then show up in the comparison.
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<std::uint8_t>(i * 7);
        writeFile(path, content);
        const auto read = UserFiles::read(path);
        // Too large a file must give the error and no shortened content.
        if (c.error) {
            EXPECT_EQ(read, std::unexpected(*c.error)) << c.size;
        } else {
            EXPECT_EQ(read, content) << c.size;
        }
    }
}

TEST(UserFiles, RefusesWhatIsNotARegularFile) {
    TemporaryFolder folder;
    const auto pipe = folder.root() / "pipe";
    // Must stop the test on failure: with no pipe there, the read below would be refused as a
    // missing file and pass for the wrong reason.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A pipe without a writer would block an ordinary open for good.
    EXPECT_EQ(UserFiles::read(pipe), std::unexpected(FileError::unreadable));
    EXPECT_EQ(UserFiles::read(folder.root()), std::unexpected(FileError::unreadable));
    EXPECT_EQ(UserFiles::read(folder.root() / "missing"), std::unexpected(FileError::unreadable));
    EXPECT_EQ(UserFiles::read(""), std::unexpected(FileError::unreadable));
}

TEST(UserFiles, SavesAtomicallyWithPrivateModeFromTheStart) {
    TemporaryFolder folder;
    // With a umask of 0 the modes seen below are exactly those the save asked for. Under 022 the
    // shared file would show 0644, and under 077 even a file saved without the private flag would
    // look private.
    ScopedUmask open(0);
    const auto path = folder.root() / "report.txt";
    // The old content is longer than the new, so an overwrite in place without truncation would
    // leave two nines behind.
    writeFile(path, {9, 9, 9, 9, 9});
    ASSERT_TRUE(UserFiles::save(Bytes{1, 2, 3}, path, true));
    EXPECT_EQ(readFile(path), (Bytes{1, 2, 3}));
    EXPECT_EQ(permissionsOf(path), 0600u);
    // Only the file itself: the temporary copy is gone.
    EXPECT_EQ(namesIn(folder.root()), std::set<std::string>{"report.txt"});

    const auto shared = folder.root() / "shared.json";
    ASSERT_TRUE(UserFiles::save(Bytes{4}, shared, false));
    EXPECT_EQ(permissionsOf(shared), 0666u);

    // A missing parent folder is not created on the way, and a folder cannot be replaced by a
    // file; both give the same error.
    EXPECT_EQ(UserFiles::save(Bytes{1}, folder.root() / "missing" / "file", true),
              std::unexpected(FileError::unwritable));
    EXPECT_EQ(UserFiles::save(Bytes{1}, folder.root(), true),
              std::unexpected(FileError::unwritable));
}

TEST(UserFiles, SavingOverALinkReplacesTheLinkNotItsTarget) {
    TemporaryFolder folder;
    const auto target = folder.root() / "target";
    writeFile(target, {7, 7});
    const auto link = folder.root() / "link";
    std::filesystem::create_symlink(target, link);
    // The save acts on the name it is given: the link gives way to a regular file, and the target
    // keeps its two bytes.
    ASSERT_TRUE(UserFiles::save(Bytes{1}, link, true));
    EXPECT_EQ(readFile(target), (Bytes{7, 7}));
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(link), Bytes{1});
}

TEST(UserFiles, DirectoryFollowsXdgDataHome) {
    const char* savedData = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may overwrite or move the text getenv points to. Afterwards the
    // pointer itself serves only to tell whether the variable was set.
    const std::string restoreData = savedData ? savedData : "";
    const char* savedHome = std::getenv("HOME");
    const std::string restoreHome = savedHome ? savedHome : "";

    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    // These checks are EXPECT and not ASSERT: a failed ASSERT would return at once and leave the
    // changed environment to later tests.
    EXPECT_EQ(UserFiles::directory(), "/data/home/org.cobaltine.Cobaltine");
    // A relative value is invalid and ignored.
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(UserFiles::directory(), "/home/someone/.local/share/org.cobaltine.Cobaltine");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(UserFiles::directory(), "/home/someone/.local/share/org.cobaltine.Cobaltine");

    // A variable that was unset is removed again, not set to an empty string, which other code
    // could treat differently.
    if (savedData)
        ::setenv("XDG_DATA_HOME", restoreData.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    if (savedHome)
        ::setenv("HOME", restoreHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(UserFiles, ConfigurationDirectoryFollowsXdgConfigHome) {
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string restoreConfig = savedConfig ? savedConfig : "";
    const char* savedHome = std::getenv("HOME");
    const std::string restoreHome = savedHome ? savedHome : "";

    ::setenv("HOME", "/home/someone", 1);
    struct Case {
        const char* value;  // none: unset
        const char* expected;
    };
    // Only an absolute value is used. Relative, empty and unset all fall back to .config under
    // HOME.
    const Case cases[] = {
        {"/settings", "/settings/org.cobaltine.Cobaltine"},
        {"relative", "/home/someone/.config/org.cobaltine.Cobaltine"},
        {"", "/home/someone/.config/org.cobaltine.Cobaltine"},
        {nullptr, "/home/someone/.config/org.cobaltine.Cobaltine"},
    };
    for (const Case& c : cases) {
        if (c.value)
            ::setenv("XDG_CONFIG_HOME", c.value, 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(UserFiles::configurationDirectory(), c.expected) << (c.value ? c.value : "unset");
    }

    if (savedConfig)
        ::setenv("XDG_CONFIG_HOME", restoreConfig.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    if (savedHome)
        ::setenv("HOME", restoreHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(Folder, MakesEveryMissingFolderPrivate) {
    TemporaryFolder folder;
    ScopedUmask open(0);
    const auto deep = folder.root() / "a" / "b";
    ASSERT_TRUE(Folder::make(deep));
    // The folder made on the way must be private too, not just the last one; with the umask at 0
    // nothing else would narrow its mode.
    EXPECT_EQ(permissionsOf(folder.root() / "a"), 0700u);
    EXPECT_EQ(permissionsOf(deep), 0700u);
    // An existing folder is made private too.
    std::filesystem::permissions(deep, std::filesystem::perms::all);
    ASSERT_TRUE(Folder::make(deep));
    EXPECT_EQ(permissionsOf(deep), 0700u);
    // The program's folder is never reached through a link.
    const auto link = folder.root() / "link";
    std::filesystem::create_directory_symlink(deep, link);
    // The link leads to a folder that make has just accepted, so the refusal can only come from
    // the link. Following one has to be asked for explicitly.
    EXPECT_FALSE(Folder::make(link));
    EXPECT_FALSE(Folder::open(link));
    EXPECT_TRUE(Folder::open(link, Folder::Links::follow));
}

TEST(Folder, RemovesOnlyFilesAndLinksNeverWhatALinkPointsTo) {
    TemporaryFolder folder;
    auto opened = Folder::open(folder.root());
    ASSERT_TRUE(opened);
    const auto inner = folder.root() / "inner";
    std::filesystem::create_directory(inner);
    writeFile(inner / "kept", {1});
    writeFile(folder.root() / "target", {2});
    std::filesystem::create_symlink(folder.root() / "target", folder.root() / "link");
    std::filesystem::create_directory_symlink(inner, folder.root() / "folderLink");

    // A real folder is refused, while the link to that same folder is removed below with its
    // contents untouched.
    EXPECT_FALSE(opened->remove("inner"));
    EXPECT_TRUE(std::filesystem::exists(inner / "kept"));
    EXPECT_TRUE(opened->remove("link"));
    EXPECT_TRUE(opened->remove("folderLink"));
    EXPECT_EQ(readFile(folder.root() / "target"), Bytes{2});
    EXPECT_TRUE(std::filesystem::exists(inner / "kept"));
    // A name that is not there counts as removed, so a repeated removal succeeds.
    EXPECT_TRUE(opened->remove("nothing"));
    // Reading never follows a link either.
    std::filesystem::create_symlink(folder.root() / "target", folder.root() / "link");
    EXPECT_EQ(opened->read("link"), std::unexpected(FileError::unreadable));
}

TEST(Folder, CreatesOnceAndRemovesAFileThatFailsVerificationOnlyWhileItIsOurs) {
    TemporaryFolder folder;
    auto opened = Folder::open(folder.root());
    ASSERT_TRUE(opened);
    const auto yes = [] { return true; };
    EXPECT_EQ(opened->create("name", Bytes{1}, yes), Folder::Creation::created);
    // An existing name is reported apart from a failure, and its first content stays.
    EXPECT_EQ(opened->create("name", Bytes{2}, yes), Folder::Creation::existed);
    EXPECT_EQ(readFile(folder.root() / "name"), Bytes{1});

    EXPECT_EQ(opened->create("refused", Bytes{3}, [] { return false; }), Folder::Creation::failed);
    EXPECT_FALSE(opened->contains("refused"));

    // Someone else's file took the name meanwhile: it stays.
    EXPECT_EQ(opened->create("taken", Bytes{4},
                             [&] {
                                 // The check runs while create is still under way, so it can put
                                 // another file under the same name before it reports failure. The
                                 // clean-up must then notice that the name no longer leads to the
                                 // file it made; removing by name alone would delete the 5.
                                 EXPECT_TRUE(opened->remove("taken"));
                                 EXPECT_TRUE(opened->replace("taken", Bytes{5}, true));
                                 return false;
                             }),
              Folder::Creation::failed);
    EXPECT_EQ(readFile(folder.root() / "taken"), Bytes{5});
    EXPECT_EQ(namesIn(folder.root()), (std::set<std::string>{"name", "taken"}));
}

TEST(Folder, StoreNameRules) {
    for (const char* name : {"a", "discovery-46d-c539-wired-e3b0c44298fc1c14.json",
                             "protocol-key.board_x-1-2-3.json", "journal.12"})
        EXPECT_TRUE(isStoreName(name)) << name;
    // One more than the 255 bytes that common Linux file systems allow for a name.
    const std::string tooLong(256, 'a');
    // The explicit length 3 keeps the zero byte inside the string; without it the text would end
    // at "a", which is a valid name.
    for (const std::string& name :
         {std::string(""), std::string("."), std::string(".."), std::string(".hidden"),
          std::string("a/b"), std::string("a..b"), std::string("a\nb"), std::string("a\x7f"),
          std::string("a\tb"), std::string("a\0b", 3), tooLong})
        EXPECT_FALSE(isStoreName(name)) << name;
}

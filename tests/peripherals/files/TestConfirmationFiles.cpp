/*
 * Checks how the protocol confirmation of one device is stored as a small JSON file and read back.
 * The tests separate three answers: a stored value, no value where there is no file or the key is
 * refused, and asked where something is there that does not decode. Each test works in a temporary
 * folder of its own.
 */
#include <gtest/gtest.h>

#include "peripherals/contract/PeripheralIdentity.h"
#include "peripherals/files/ConfirmationFiles.h"
#include "tests/peripherals/TemporaryFolder.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

const ConfirmationKey keyboardKey{"keyboard", {0x3434, 0x0A11}, "256"};

}  // namespace

TEST(ConfirmationKey, Text) {
    // The product id 0x0A11 appears as a11: lower-case hex without its leading zero.
    EXPECT_EQ(keyboardKey.text(), "keyboard-3434-a11-" + PeripheralIdentity::storageKey("256"));
    EXPECT_EQ(PeripheralIdentity::storageKey("256").size(), 16u);
}

TEST(ConfirmationFiles, StoresOneJsonString) {
    TemporaryFolder folder;
    // With a umask of 0 nothing is masked off, so the 0600 and 0700 below must come from the store
    // itself.
    ScopedUmask open(0);
    ConfirmationFiles files(folder.store());
    EXPECT_EQ(files.confirmation(keyboardKey), std::nullopt);
    for (const ProtocolConfirmation value : allCases<ProtocolConfirmation>()) {
        ASSERT_TRUE(files.setConfirmation(value, keyboardKey));
        EXPECT_EQ(files.confirmation(keyboardKey), value);
    }
    const auto path = folder.store() / ("protocol-" + keyboardKey.text() + ".json");
    // The loop ends on whichever case comes last, so a known value is written before the bytes are
    // compared.
    ASSERT_TRUE(files.setConfirmation(ProtocolConfirmation::confirmed, keyboardKey));
    const std::string confirmed = "\"confirmed\"";
    EXPECT_EQ(readFile(path), Bytes(confirmed.begin(), confirmed.end()));
    EXPECT_EQ(permissionsOf(path), 0600u);
    EXPECT_EQ(permissionsOf(folder.store()), 0700u);
}

TEST(ConfirmationFiles, AFileThatDoesNotDecodeCountsAsAsked) {
    TemporaryFolder folder;
    ConfirmationFiles files(folder.store());
    ASSERT_TRUE(files.setConfirmation(ProtocolConfirmation::denied, keyboardKey));
    const auto path = folder.store() / ConfirmationFiles::fileName(keyboardKey);
    // In turn: empty, no quotes, wrong case, a list instead of a string, and one byte over 1 MiB.
    for (const std::string& content :
         {std::string(""), std::string("confirmed"), std::string("\"Confirmed\""),
          std::string("[\"confirmed\"]"), std::string(1'048'577, ' ')}) {
        writeFile(path, Bytes(content.begin(), content.end()));
        EXPECT_EQ(files.confirmation(keyboardKey), ProtocolConfirmation::asked) << content.size();
    }
    // A folder under the file's name cannot be read as a file, yet it gives asked and not the
    // empty answer of a missing file.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(files.confirmation(keyboardKey), ProtocolConfirmation::asked);
}

TEST(ConfirmationFiles, ProfileIdsThatWouldLeaveTheFolderAreRefused) {
    TemporaryFolder folder;
    ConfirmationFiles files(folder.store());
    // Separators, control characters and a bare ".." are refused, while the dot inside
    // "via.keyboard_2" below passes.
    for (const char* profile : {"../../escape", "a/b", "line\nbreak", "bell\a", ".."}) {
        const ConfirmationKey key{profile, {1, 2}, "3"};
        EXPECT_FALSE(files.setConfirmation(ProtocolConfirmation::confirmed, key)) << profile;
        EXPECT_EQ(files.confirmation(key), std::nullopt) << profile;
    }
    EXPECT_TRUE(namesIn(folder.root()).empty()) << "not even the folder is made";
    // Ordinary profile ids pass.
    EXPECT_TRUE(files.setConfirmation(ProtocolConfirmation::asked,
                                      ConfirmationKey{"unclaimed-46d", {1, 2}, "3"}));
    EXPECT_TRUE(files.setConfirmation(ProtocolConfirmation::asked,
                                      ConfirmationKey{"via.keyboard_2", {1, 2}, "3"}));
}

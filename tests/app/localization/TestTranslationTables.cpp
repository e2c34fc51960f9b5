/*
 * Tests how TranslationTables finds, keeps and replaces tables. Each test writes its JSON files
 * first, then asks for tables by code; an unusable one is answered with the English table and a
 * problem passed to the callback.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/localization/TranslationTables.h"

namespace cobaltine {
namespace {

class TranslationTablesTest : public ::testing::Test {
  protected:
    void write(const QString& name, const QByteArray& content) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The callback writes into the fixture, which outlives the object returned here.
    TranslationTables tables() {
        return TranslationTables(
            folder.path(), [this](const std::string& problem) { problems.push_back(problem); });
    }

    QTemporaryDir folder;
    std::vector<std::string> problems;
};

TEST_F(TranslationTablesTest, ALanguagesOwnTable) {
    write("en.json", R"({"menu.quit": "Quit"})");
    write("de.json", R"({"menu.quit": "Beenden"})");
    auto t = tables();
    EXPECT_EQ(*t.table("de")->find("menu.quit"), "Beenden");
    EXPECT_EQ(t.table("de"), t.table("de"));  // read once, the same table after
    EXPECT_TRUE(problems.empty());
}

TEST_F(TranslationTablesTest, AnUnusableTableFallsBackToEnglishAndIsReportedOnce) {
    write("en.json", R"({"menu.quit": "Quit"})");
    write("fr.json", R"({"menu.quit": )");             // cut short
    write("it.json", R"(["menu.quit"])");              // not an object
    write("es.json", R"({"menu.quit": 3})");           // a value that is not text
    write("ru.json", QByteArray((1 << 20) + 1, ' '));  // too large
    auto t = tables();
    for (const char* code : {"fr", "it", "es", "ru", "de"}) {  // de is missing
        // Compares the tables' identity, not their content: the fallback is the English table
        // itself. The second request must report nothing, so five codes asked for twice give 5
        // problems.
        EXPECT_EQ(t.table(code), t.english()) << code;
        EXPECT_EQ(t.table(code), t.english()) << code;
    }
    EXPECT_EQ(problems.size(), 5u);
}

TEST_F(TranslationTablesTest, OnlyOfferedCodesNameAFile) {
    write("en.json", R"({"menu.quit": "Quit"})");
    write("pt.json", R"({"menu.quit": "Sair"})");
    QDir(folder.path()).mkdir("sub");
    write("sub/de.json", R"({"menu.quit": "Beenden"})");
    auto t = tables();
    // pt.json and sub/de.json exist and could be read, so it is the code that is refused, not a
    // missing file.
    for (const char* code : {"pt", "sub/de", "../en", ""})
        EXPECT_EQ(t.table(code), t.english()) << code;
    EXPECT_EQ(problems.size(), 4u);
}

TEST_F(TranslationTablesTest, WithoutEnglishEveryLookupMisses) {
    write("de.json", R"({"menu.quit": "Beenden"})");
    auto t = tables();
    // Even with no English to fall back on, table() gives something that find() can be called on.
    EXPECT_EQ(t.table("fr")->find("menu.quit"), nullptr);
    EXPECT_EQ(t.table("fr"), t.english());
    EXPECT_EQ(problems.size(), 2u);  // fr and en, once each
}

}  // namespace
}  // namespace cobaltine

/*
 * Tests how Language chooses the interface language and what tr() then shows. The fixtures keep
 * two temporary folders apart: one holds the stored choice, the other, in the derived fixture,
 * holds translation tables written by the test. start() builds a Defaults and a Language over the
 * first folder and installs that Language as the shared one, which is how tr(), a free function,
 * comes to answer from it. Stored codes and table files are therefore written before start().
 * Further checks count log messages and change callbacks, so a repeated message or a needless
 * notification fails a test.
 */
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/localization/Tr.h"
#include "runtime/LogCapture.h"

namespace cobaltine {
namespace {

// A language over its own defaults folder, installed as the shared one while the test runs.
class LanguageTest : public ::testing::Test {
  protected:
    // Puts the earlier shared pointer back before the members are destroyed, since the shared
    // pointer would otherwise outlive the Language it points to. A test that never called start()
    // has nothing to undo.
    ~LanguageTest() override {
        if (language) Language::setShared(previous);
    }

    // May be called again within a test, as the loops do. The folder stays the same, so whatever
    // was stored earlier is found by the new Language, just as after a restart of the program.
    Language& start(Language::Sources sources = {.uiLanguages = {"en-US"},
                                                 .systemLocale = QLocale(QLocale::English)}) {
        // Must come before the reset: the old Language is still the shared one here, and the
        // setShared() below would otherwise return a dangling pointer as previous.
        if (language) Language::setShared(previous);
        // The old Language ends before the Defaults it was built on is replaced in the next step.
        language.reset();
        defaults = std::make_unique<Defaults>(folder.path().toStdString());
        language = std::make_unique<Language>(*defaults, std::move(sources));
        previous = Language::setShared(language.get());
        return *language;
    }
    Language& restart(Language::Sources sources) { return start(std::move(sources)); }

    // Writes through a Defaults of its own, which is gone when the statement ends. Call it before
    // start(), so that the Language under test meets the code when it is built.
    void store(const std::string& code) {
        Defaults(folder.path().toStdString()).setString("language", code);
    }

    QTemporaryDir folder;
    // Declared before language and after folder: members are destroyed in reverse, so the Language
    // goes first, then its Defaults, then the folder on disk.
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<Language> language;
    Language* previous = nullptr;
};

// Sets no tablesFolder, so a Language started with these sources uses its default tables, not ones
// written by a test.
Language::Sources system(QStringList uiLanguages, QLocale locale = QLocale(QLocale::English)) {
    return {.uiLanguages = std::move(uiLanguages), .systemLocale = std::move(locale)};
}

TEST_F(LanguageTest, AStoredCodeThatIsNotOfferedExactlyFollowsTheSystem) {
    // "EN" differs from an offered code in case alone and is still refused; the match is exact.
    for (const char* stored : {"pt", "EN", "xx"}) {
        store(stored);
        // Created before start() and anew in each round, so the list compared below holds this
        // round's message and none from the round before.
        const LogCapture log;
        Language& l = start(system({"fr-FR"}));
        EXPECT_EQ(l.code(), std::nullopt) << stored;
        EXPECT_EQ(
            log.messages("language"),
            std::vector<std::string>{fmt::format(
                R"("language" holds "{}", which is no offered language; the desktop's is used)",
                stored)});
        EXPECT_EQ(tr("menu.quit"), "Quitter Cobaltine") << stored;
        // Left stored until the next choice.
        EXPECT_EQ(defaults->string("language"), stored);
    }
}

TEST_F(LanguageTest, WithoutAnOfferedSystemLanguageEnglish) {
    start(system({"pt-BR", "ja-JP"}));
    EXPECT_EQ(tr("menu.quit"), "Quit Cobaltine");
}

TEST_F(LanguageTest, ChoosingRussianChangesShownTextsAtOnceAndAfterARestart) {
    Language& l = start();
    QString shown;
    int renders = 0;
    auto render = [&] {
        ++renders;
        shown = tr("menu.quit");
    };
    bool changed = false;
    // track() runs render once itself, which is why shown is filled without a call. A change runs
    // the second callback, which sets the flag but does not render; the test renders again by
    // hand.
    Tracking tracking = track(render, [&] { changed = true; });
    EXPECT_EQ(shown, "Quit Cobaltine");
    l.setCode("ru");
    EXPECT_TRUE(changed);
    render();
    EXPECT_EQ(shown, "Завершить Cobaltine");
    EXPECT_EQ(defaults->string("language"), "ru");

    // This destroys the Language that l refers to, so the checks below go through the language
    // member instead.
    restart(system({"en-US"}));
    EXPECT_EQ(language->code(), "ru");
    EXPECT_EQ(tr("menu.quit"), "Завершить Cobaltine");
}

TEST_F(LanguageTest, FollowingTheSystemAgainRemovesTheStoredChoice) {
    Language& l = start(system({"de-DE"}));
    l.setCode("it");
    ASSERT_EQ(defaults->string("language"), "it");
    // No code means following the desktop: the stored entry is removed, not overwritten, and the
    // de-DE desktop gives German again.
    l.setCode(std::nullopt);
    EXPECT_EQ(defaults->string("language"), std::nullopt);
    EXPECT_EQ(tr("menu.quit"), "Cobaltine beenden");
}

TEST_F(LanguageTest, ObserversHearOnlyOfRealChanges) {
    Language& l = start(system({"de-DE"}));
    int codeChanges = 0;
    int tableChanges = 0;
    // Reading the value inside the tracked function is what subscribes to it. The returned
    // Tracking is kept in a variable, and code is watched anew after its change has been heard.
    auto watchCode = [&] { return track([&] { (void)l.code(); }, [&] { ++codeChanges; }); };
    auto watchTable = [&] { return track([&] { (void)l.strings(); }, [&] { ++tableChanges; }); };

    // Choosing the language the system already gives: a new code, the same table.
    Tracking code = watchCode();
    Tracking table = watchTable();
    l.setCode("de");
    EXPECT_EQ(codeChanges, 1);
    EXPECT_EQ(tableChanges, 0);

    // The same choice again: nobody hears of it.
    code = watchCode();
    l.setCode("de");
    EXPECT_EQ(codeChanges, 1);
    EXPECT_EQ(tableChanges, 0);

    // Both watches are still waiting here, as the repeated "de" set off neither. Spanish changes
    // the code and the table, so the counts go from 1 and 0 to 2 and 1.
    l.setCode("es");
    EXPECT_EQ(codeChanges, 2);
    EXPECT_EQ(tableChanges, 1);
}

TEST_F(LanguageTest, NumbersFollowTheChosenLanguageElseTheSystemLocale) {
    struct Case {
        std::optional<std::string> code;
        QLocale system;
        const char* millimetres;
        const char* percent;
    };
    // The third case shows the two sources apart: with no code, the German locale writes 1,5 while
    // the en-US desktop language picks the English wording, hence "40%" without a space.
    const std::vector<Case> cases{
        {"de", QLocale(QLocale::English), "1,5 mm", "40 %"},
        {"en", QLocale(QLocale::German), "1.5 mm", "40%"},
        {std::nullopt, QLocale(QLocale::German), "1,5 mm", "40%"},
        {std::nullopt, QLocale(QLocale::English), "1.5 mm", "40%"},
        {"fr", QLocale(QLocale::English), "1,5 mm", "40 %"},
    };
    for (const auto& c : cases) {
        Language& l = start(system({"en-US"}, c.system));
        // The folder still holds the code of the round before; this replaces it, or removes it
        // when the case has none.
        l.setCode(c.code);
        EXPECT_EQ(tr("unit.millimetres", 1.5), c.millimetres) << c.code.value_or("system");
        EXPECT_EQ(tr("unit.percent", 40), c.percent) << c.code.value_or("system");
        EXPECT_EQ(tr("unit.hertz", 8000), "8000 Hz");  // never grouped
    }
}

TEST_F(LanguageTest, AnArgumentIsNeverReadAsAFormat) {
    start();
    EXPECT_EQ(tr("battery.low.body", "%s%n", 15), "%s%n has 15% battery left.");
    EXPECT_EQ(tr("hosts.confirm.forget", QString("100%")), "Forget 100%?");
}

class LanguageFixtureTest : public LanguageTest {
  protected:
    // The file is closed when the function returns, so its content is on disk for the next reader.
    // A failed ASSERT leaves this helper but does not stop the test that called it.
    void write(const QString& name, const QByteArray& content) {
        QFile file(tables.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    Language::Sources fixture(QStringList uiLanguages = {"en"}) {
        return {.tablesFolder = tables.path(),
                .uiLanguages = std::move(uiLanguages),
                .systemLocale = QLocale(QLocale::English)};
    }

    QTemporaryDir tables;
    LogCapture log;
};

TEST_F(LanguageFixtureTest, AMissingOrMalformedTableShowsEnglishAndIsLoggedOnce) {
    write("en.json", R"({"menu.quit": "Quit"})");
    write("fr.json", R"({"menu.quit": "Quitter")");
    Language& l = start(fixture({"de"}));  // no German table
    EXPECT_EQ(tr("menu.quit"), "Quit");
    l.setCode("fr");
    EXPECT_EQ(tr("menu.quit"), "Quit");
    // Going back to both languages must add no message: one for the missing German table and one
    // for the French table without its closing brace make the 2 below.
    l.setCode("de");
    l.setCode("fr");
    EXPECT_EQ(tr("menu.quit"), "Quit");
    EXPECT_EQ(log.messages("language").size(), 2u);
}

TEST_F(LanguageFixtureTest, WithoutAnEnglishTableKeysAreShown) {
    // The handler is shared by the whole test program, so the returned one is kept and put back at
    // the end; otherwise later tests would run without it.
    auto strict = Language::setMissingKeyHandler(nullptr);
    start(fixture({"it"}));
    EXPECT_EQ(tr("menu.quit"), "menu.quit");
    EXPECT_EQ(tr("unit.percent", 5), "unit.percent");
    Language::setMissingKeyHandler(strict);
    EXPECT_EQ(log.messages("language").size(), 2u);  // it, then en
}

TEST_F(LanguageFixtureTest, ABadPlaceholderInATableIsShownLiterallyAndLoggedOnce) {
    write("en.json",
          R"({"unit.percent": "%d%", "receiver.light": "Light %s", "hosts.slot": "%2$d"})");
    start(fixture());
    // The second round shows the same texts but must log nothing more: three faulty keys give
    // three messages, not six. In "%d%" the number is still filled in and just the last percent
    // sign stays literal.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(tr("unit.percent", 7), "7%");
        EXPECT_EQ(tr("receiver.light", 2), "Light %s");
        EXPECT_EQ(tr("hosts.slot", 2), "%2$d");
    }
    EXPECT_EQ(log.messages("language").size(), 3u);
}

TEST_F(LanguageFixtureTest, StrictModeReportsOnlyKeysEnglishLacks) {
    write("en.json", R"({"menu.quit": "Quit", "nav.about": "About"})");
    write("de.json", R"({"menu.quit": "Beenden"})");
    std::vector<std::string> missing;
    auto strict =
        Language::setMissingKeyHandler([&](std::string_view key) { missing.emplace_back(key); });
    Language& l = start(fixture({"de"}));
    EXPECT_EQ(tr("nav.about"), "About");  // missing from German only
    EXPECT_EQ(tr("nav.nowhere"), "nav.nowhere");
    // Trying a key reports nothing: it has a text in German or in English, or none.
    EXPECT_TRUE(l.hasText("menu.quit"));
    EXPECT_TRUE(l.hasText("nav.about"));
    EXPECT_FALSE(l.hasText("nav.elsewhere"));
    // Put back before the test ends, because the handler above writes into the local vector
    // missing.
    Language::setMissingKeyHandler(strict);
    EXPECT_EQ(missing, (std::vector<std::string>{"nav.nowhere"}));
}

// Without the tests' strict handler, as in the program: a key the chosen table lacks shows the
// English text with its arguments, and is logged once however often it is shown.
TEST_F(LanguageFixtureTest, AKeyMissingFromATranslationShowsEnglishAndIsLoggedOnce) {
    write("en.json", R"({"menu.quit": "Quit", "battery.low.body": "%s at %d%%"})");
    write("ru.json", R"({"menu.quit": "Выйти"})");
    auto strict = Language::setMissingKeyHandler(nullptr);
    start(fixture({"ru"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tr("battery.low.body", "Naga", 5), "Naga at 5%");
        EXPECT_EQ(tr("menu.quit"), "Выйти");
    }
    EXPECT_EQ(log.messages("language"),
              std::vector<std::string>{"no ru text for battery.low.body: shown in English"});
    Language::setMissingKeyHandler(strict);
}

}  // namespace
}  // namespace cobaltine

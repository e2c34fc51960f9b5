// The wording of the built-in tables: one form of address in each language that has two, no
// English left in the texts of another language, recovering a write worded unlike restoring the
// originals, and the access help for a device the udev rule does not list.
#include <QString>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/localization/LanguageCode.h"
#include "app/localization/StringTable.h"
#include "app/localization/TranslationTables.h"

namespace cobaltine {
namespace {

StringTable wordingTable(std::string_view code) {
    auto table = StringTable::load(TranslationTables::builtInFolder, code);
    EXPECT_TRUE(table.has_value()) << code;
    return table ? *table : StringTable();
}

// The words of a text: its runs of letters, case kept.
std::vector<QString> wordsOf(const std::string& text) {
    std::vector<QString> words;
    QString word;
    for (const QChar c : QString::fromStdString(text)) {
        if (c.isLetter()) {
            word += c;
        } else if (!word.isEmpty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.isEmpty()) words.push_back(word);
    return words;
}

// Each language addresses the user one way: German, French and Russian formally ("Sie", "vous",
// "вы"), as desktop software in them does; Spanish, Italian and Chinese informally ("tú", "tu",
// "你"), as most of their tables did. The markers are words of the other form: pronouns and
// imperatives that only it has; one ending in "*" stands for every word it begins. Chinese words
// are not separated, so its marker is looked for anywhere.
TEST(TableWording, EachLanguageKeepsToOneFormOfAddress) {
    const std::map<std::string, std::vector<QString>> otherForm{
        {"de",
         {"du", "Du", "dich", "dir", "dein*", "Dein*", "Wähle", "Drücke", "Schließe", "Wecke",
          "Vergiss", "Schalte", "Sichere", "Gib", "prüfe", "Installiere", "Kopiere"}},
        {"fr", {"tu", "toi", "ton", "ta", "tes", "te", "Tu"}},
        {"es",
         {"usted", "Usted", "ustedes", "Pulse", "Elija", "Conecte", "Instale", "Cierre",
          "Compruebe", "Guarde", "Seleccione", "Vuelva", "Copie", "Recargue", "Añada"}},
        {"it", {"Lei", "Sua", "Suo", "Suoi", "Sue", "Prema", "Scelga", "Installi", "Salvi"}},
        {"ru",
         {"ты", "тебя", "тебе", "тобой", "твой", "твоя", "твоё", "твое", "твои", "твоего", "твоей",
          "твоих", "твоим", "твою", "Нажми", "Выбери", "Подключи"}},
    };
    const auto isMarked = [](const QString& word, const QString& marker) {
        return marker.endsWith('*') ? word.startsWith(marker.chopped(1)) : word == marker;
    };
    for (const auto& [code, markers] : otherForm) {
        const StringTable table = wordingTable(code);
        for (const auto& [key, text] : table.texts())
            for (const QString& word : wordsOf(text))
                for (const QString& marker : markers)
                    EXPECT_FALSE(isMarked(word, marker))
                        << code << " " << key << ": \"" << word.toStdString() << "\" in " << text;
    }
    const StringTable chinese = wordingTable("zh-Hans");
    for (const auto& [key, text] : chinese.texts())
        EXPECT_FALSE(QString::fromStdString(text).contains(QStringLiteral("您")))
            << "zh-Hans " << key << ": " << text;
}

// The rights notice, the Menu key's cap and the hint printed without a display were English
// under every language; French and Italian write "Menu" themselves.
TEST(TableWording, NoEnglishLeftUnderAnotherLanguage) {
    const StringTable english = wordingTable(englishCode);
    const std::map<std::string, std::vector<std::string>> translatedIn{
        {"about.rights", {"de", "fr", "es", "it", "ru", "zh-Hans"}},
        {"key.menu", {"de", "es", "ru", "zh-Hans"}},
        {"display.missing", {"de", "fr", "es", "it", "ru", "zh-Hans"}},
        {"display.virtual", {"de", "fr", "es", "it", "ru", "zh-Hans"}},
    };
    for (const auto& [key, codes] : translatedIn) {
        const std::string* reference = english.find(key);
        ASSERT_NE(reference, nullptr) << key;
        for (const std::string& code : codes) {
            const StringTable table = wordingTable(code);
            const std::string* text = table.find(key);
            ASSERT_NE(text, nullptr) << code << " " << key;
            EXPECT_NE(*text, *reference) << code << " " << key;
        }
    }
}

// Recovering an interrupted write and restoring the device's original settings (its settings, or
// its button assignments in the input editor) are different actions, and their buttons can
// stand on one screen: neither's text holds the other's. German, Russian and Chinese called
// both "Wiederherstellen", "Восстановить" and "恢复".
TEST(TableWording, RecoveringAWriteReadsUnlikeRestoringTheOriginals) {
    for (const auto& language : offeredLanguages) {
        const StringTable table = wordingTable(language.code);
        const std::string* recover = table.find("journal.recover");
        ASSERT_NE(recover, nullptr) << language.code;
        const QString recovering = QString::fromStdString(*recover).toCaseFolded();
        for (const char* key : {"restore.title", "buttons.restore"}) {
            const std::string* restore = table.find(key);
            ASSERT_NE(restore, nullptr) << language.code << " " << key;
            const QString restoring = QString::fromStdString(*restore).toCaseFolded();
            EXPECT_FALSE(restoring.contains(recovering) || recovering.contains(restoring))
                << language.code << ": \"" << *recover << "\" and " << key << " \"" << *restore
                << "\"";
        }
    }
}

// A LampArray device of a vendor the shipped rule does not list gets access only from a local
// rule line with its vendor and product: both help texts of the input access give it, in every
// language.
TEST(TableWording, TheAccessHelpGivesTheLocalRuleForAnUnlistedDevice) {
    const std::string rule =
        R"(SUBSYSTEM=="hidraw", KERNELS=="[0-9A-F][0-9A-F][0-9A-F][0-9A-F]:VVVV:PPPP.*", TAG+="uaccess")";
    for (const auto& language : offeredLanguages) {
        const StringTable table = wordingTable(language.code);
        for (const char* key : {"permission.help.Privacy_ListenEvent",
                                "permission.help.Privacy_ListenEvent.install"}) {
            const std::string* text = table.find(key);
            ASSERT_NE(text, nullptr) << language.code << " " << key;
            EXPECT_TRUE(text->contains("\n\n" + rule + "\n\n")) << language.code << " " << key;
            EXPECT_TRUE(text->contains("/etc/udev/rules.d/71-cobaltine-local.rules"))
                << language.code << " " << key;
            EXPECT_TRUE(text->contains("sudo udevadm trigger --subsystem-match=hidraw"))
                << language.code << " " << key;
        }
    }
}

}  // namespace
}  // namespace cobaltine

#pragma once
// QtTranslations: Qt's own texts (the file dialog's "Look in" and "File name", the standard
// buttons' "Save" and "Cancel") in the interface language. Qt ships them as translation catalogues
// in its translations folder ("qt_de.qm" and the module catalogues it names); the program's own
// tables never hold them. While an instance lives, the catalogue of the language last given to
// `use` is installed in the application; English needs none.
#include <QString>
#include <QTranslator>
#include <memory>
#include <string>
#include <string_view>

namespace cobaltine {

class QtTranslations {
  public:
    // Over Qt's own translations folder, or a fixture folder in tests.
    QtTranslations();
    explicit QtTranslations(QString folder);
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Shows Qt's texts in the language of an offered code ("de", "zh-Hans"). Gives whether a
    // catalogue is installed now: false for English and when the folder lacks the language
    // (logged once per language), in which case Qt's texts are its English ones.
    bool use(std::string_view code);

    // The name Qt's catalogues carry for an offered code: "zh-Hans" is "zh_CN".
    [[nodiscard]] static QString catalogueLanguage(std::string_view code);

  private:
    QString folder_;
    std::string used_;
    std::unique_ptr<QTranslator> translator_;
};

}  // namespace cobaltine

/*
 * Keeps at most one of Qt's translation catalogues installed and swaps it when the language
 * changes. `use` takes the old catalogue out before it tries the new one, so a failed load leaves
 * none installed. The destructor removes the last one.
 */
#include "app/localization/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include "app/localization/LanguageCode.h"
#include "runtime/Log.h"

namespace cobaltine {
namespace {

const Log& qtTranslationsLog() {
    static const Log instance("language");
    return instance;
}

}  // namespace

QtTranslations::QtTranslations()
    : QtTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath)) {}

QtTranslations::QtTranslations(QString folder) : folder_(std::move(folder)) {}

QtTranslations::~QtTranslations() {
    if (translator_) QCoreApplication::removeTranslator(translator_.get());
}

QString QtTranslations::catalogueLanguage(std::string_view code) {
    if (code == "zh-Hans") return QStringLiteral("zh_CN");
    return QString::fromUtf8(code.data(), qsizetype(code.size()));
}

bool QtTranslations::use(std::string_view code) {
    // A repeated code gives the earlier result without loading again. `used_` is set before the
    // load, so a failure is not retried or logged again until another code has been used.
    if (code == used_) return translator_ != nullptr;
    used_ = std::string(code);
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    if (code == englishCode) return false;
    auto translator = std::make_unique<QTranslator>();
    const QString name = QStringLiteral("qt_") + catalogueLanguage(code);
    if (!translator->load(name, folder_)) {
        qtTranslationsLog().error("Qt's own texts stay in English: no {}.qm in {}",
                                  name.toStdString(), folder_.toStdString());
        return false;
    }
    // Qt keeps only the pointer, so `translator_` takes ownership. Moving the `unique_ptr` leaves
    // the object's address as it was.
    QCoreApplication::installTranslator(translator.get());
    translator_ = std::move(translator);
    return true;
}

}  // namespace cobaltine

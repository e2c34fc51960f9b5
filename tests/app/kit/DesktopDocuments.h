#pragma once
// DesktopDocuments: while it lives, the desktop names a temporary folder as the user's documents
// folder (user-dirs.dirs under a private XDG_CONFIG_HOME), as a desktop in another language
// names its own ("Dokumente").
#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>
#include <filesystem>
#include <fstream>

namespace cobaltine {

struct DesktopDocuments {
    QTemporaryDir root;
    std::filesystem::path base = root.path().toStdString();
    std::filesystem::path documents = base / "Dokumente";
    QByteArray configHome = qgetenv("XDG_CONFIG_HOME");

    DesktopDocuments() {
        std::filesystem::create_directories(base / "config");
        std::filesystem::create_directories(documents);
        std::ofstream(base / "config" / "user-dirs.dirs")
            << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((base / "config").string()));
    }
    ~DesktopDocuments() {
        if (configHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome);
    }
    DesktopDocuments(const DesktopDocuments&) = delete;
    DesktopDocuments& operator=(const DesktopDocuments&) = delete;

    // A folder beside the documents, made.
    [[nodiscard]] std::filesystem::path folder(const std::string& name) const {
        std::filesystem::create_directories(base / name);
        return base / name;
    }
};

}  // namespace cobaltine

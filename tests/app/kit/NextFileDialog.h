#pragma once
// Answers the file dialog that opens next: `answer` runs on it once it is shown, and ends it
// (accepts or rejects it).
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

namespace cobaltine {

inline void onNextFileDialog(std::function<void(QFileDialog&)> answer) {
    QTimer::singleShot(0, [answer = std::move(answer)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no file dialog open";
        answer(*dialog);
    });
}

// Chooses the file as the user would, typing its path and pressing the dialog's default button.
inline void chooseFile(QFileDialog& dialog, const std::filesystem::path& file) {
    dialog.selectFile(QString::fromStdString(file.string()));
    // QFileDialog's own accept, which reads the name typed, is protected.
    static_cast<QDialog&>(dialog).accept();
}

// The folder the dialog shows.
inline std::filesystem::path shownFolder(const QFileDialog& dialog) {
    return dialog.directory().absolutePath().toStdString();
}

}  // namespace cobaltine

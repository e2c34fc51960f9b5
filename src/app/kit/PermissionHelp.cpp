/*
 * Keeps at most one help window and fills it with a text chosen by the pane and by what the rule
 * folders hold. present() makes the window if none is alive, sets its text, then sizes, shows and
 * raises it. Closing deletes the window and the shared QPointer becomes null by itself, so the
 * next present() makes a new one.
 */
#include "app/kit/PermissionHelp.h"

#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "app/kit/KitFont.h"
#include "app/kit/PlainText.h"
#include "app/localization/Tr.h"

namespace cobaltine {

namespace {

QPointer<PermissionHelp>& presentedHelp() {
    static QPointer<PermissionHelp> window;
    return window;
}

std::optional<std::filesystem::path> installedRule(
    const std::vector<std::filesystem::path>& folders) {
    // The first match wins, so the order of the folders decides which path the text names. With
    // the error_code overload a missing folder counts as not holding the rule instead of throwing.
    for (const auto& folder : folders) {
        std::error_code error;
        const auto rule = folder / PermissionHelp::ruleName;
        if (std::filesystem::is_regular_file(rule, error)) return rule;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::filesystem::path> PermissionHelp::systemRuleFolders() {
    return {"/etc/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
}

QString PermissionHelp::text(SystemSettings::Pane pane,
                             const std::vector<std::filesystem::path>& ruleFolders) {
    const std::string key = "permission.help." + std::string(toText(pane));
    // Bluetooth returns before the disk is searched, as its text does not depend on the rule.
    if (pane == SystemSettings::Pane::bluetooth) return cobaltine::tr(key);
    if (const auto rule = installedRule(ruleFolders)) return cobaltine::tr(key, rule->string());
    return cobaltine::tr(key + ".install");
}

PermissionHelp::PermissionHelp() : QWidget(nullptr, Qt::Window) {
    // The window has no parent to delete it, so closing it must.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(cobaltine::tr("nav.permissions"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    body_ = new QLabel(this);
    body_->setFont(kitFont(13));
    body_->setWordWrap(true);
    // The commands can be copied from the text.
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_->setMinimumWidth(600);
    column->addWidget(body_);
    close_ = new QPushButton(cobaltine::tr("permission.help.close"), this);
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    column->addWidget(close_, 0, Qt::AlignRight);
}

void PermissionHelp::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PermissionHelp::present(SystemSettings::Pane pane,
                             const std::vector<std::filesystem::path>& ruleFolders) {
    auto& window = presentedHelp();
    if (!window) window = new PermissionHelp();
    // The text goes in before adjustSize, which works from the size hint; a reused window then
    // fits the new text, not the old.
    setPlainText(*window->body_, text(pane, ruleFolders));
    window->adjustSize();
    window->show();
    window->raise();
    window->activateWindow();
}

PermissionHelp* PermissionHelp::current() {
    return presentedHelp();
}

}  // namespace cobaltine

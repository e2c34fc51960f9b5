/*
 * Registers a factory that picks an accessible interface by an object's dynamic type. Connection
 * glyphs get one that reports their value, battery glyphs one flagged invisible, and for other
 * objects the factory returns null, which lets Qt go on to its other factories.
 */
#include "app/kit/GlyphAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <mutex>

#include "app/kit/BatteryGlyph.h"
#include "app/kit/ConnectionGlyph.h"

namespace cobaltine {

namespace {

class ConnectionAccessible : public QAccessibleWidget {
  public:
    explicit ConnectionAccessible(ConnectionGlyph* glyph)
        : QAccessibleWidget(glyph, QAccessible::Graphic), glyph_(glyph) {}

    QString text(QAccessible::Text kind) const override {
        // Other kinds of text, such as the name, come from the widget through the base class.
        if (kind == QAccessible::Value) return glyph_->accessibleValue();
        return QAccessibleWidget::text(kind);
    }
    // The count and child must agree: reporting none keeps the glyph a single element.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

  private:
    ConnectionGlyph* glyph_;
};

class HiddenAccessible : public QAccessibleWidget {
  public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

// The glyphs carry no meta-object of their own, so they are recognised by their type.
QAccessibleInterface* glyphInterface(const QString&, QObject* object) {
    // Qt takes ownership of the interface returned.
    if (auto* glyph = dynamic_cast<ConnectionGlyph*>(object))
        return new ConnectionAccessible(glyph);
    if (auto* battery = dynamic_cast<BatteryGlyph*>(object)) return new HiddenAccessible(battery);
    return nullptr;
}

}  // namespace

void installGlyphAccessibility() {
    // The flag is static, so calls after the first install nothing.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(glyphInterface); });
}

}  // namespace cobaltine

#pragma once
// ConnectionGlyph: a monochrome picture of how a device is attached, in `secondary`: a cable, a
// receiver's radio waves, or the Bluetooth rune. Its tooltip names the connection
// ("connection." and the connection's name); for accessibility it is one element labelled
// "label.connection" whose value (and description) is that same name.
#include <QWidget>

#include "app/kit/TextLookup.h"
#include "peripherals/device/Connection.h"

namespace cobaltine {

class ConnectionGlyph : public QWidget {
  public:
    ConnectionGlyph(Connection connection, TextLookup text, QWidget* parent = nullptr);

    void setConnection(Connection connection);
    [[nodiscard]] Connection connection() const { return connection_; }
    // The system symbol drawn, none for the rune.
    [[nodiscard]] const char* symbol() const;
    // The connection's name: the tooltip, and the value read out for accessibility.
    [[nodiscard]] const QString& accessibleValue() const { return name_; }

    [[nodiscard]] QSize sizeHint() const override;

    static constexpr qreal runeLineWidth = 2.2;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Connection connection_;
    TextLookup text_;
    QString name_;
};

}  // namespace cobaltine

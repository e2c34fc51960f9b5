#pragma once
// AboutView: the main window's about page. A card with the version ("—" without one), the
// description, the rights notice (in the user's language) and the sister brand's link; the
// diagnostic report's card; while a device is selected whose model has findings, the card that
// forgets them and probes the settings again (its button disabled while the store is busy); and
// while the selected device has settings notes, a card with them. Renders again when what it read
// changes; leaving the screen stops the report (a recording ends, a running production is
// cancelled).
#include <QWidget>
#include <functional>
#include <string>

#include "app/kit/SystemSettings.h"
#include "app/report/DeviceReport.h"
#include "store/Observation.h"

class QPushButton;
class QVBoxLayout;

namespace cobaltine {

class DeviceReportCard;

class AboutView : public QWidget {
  public:
    // What the page reads of the store beyond the report's view of it.
    struct Discovery {
        std::function<bool()> canRediscover;
        std::function<bool()> isBusy;
        std::function<void()> rediscover;
    };
    struct Fields {
        ReportStore& store;
        DeviceReport& report;
        Discovery discovery;
        SystemSettings::OpenUrl openUrl = {};
    };

    explicit AboutView(Fields fields, QWidget* parent = nullptr);
    ~AboutView() override;

    void render();

    // The shown cards, for tests: the report card, and the rediscovery card's button and the
    // notes card (null while absent).
    [[nodiscard]] DeviceReportCard* reportCard() const { return reportCard_; }
    [[nodiscard]] QPushButton* rediscoverButton() const { return rediscover_; }
    [[nodiscard]] QWidget* notesCard() const { return notes_; }
    [[nodiscard]] QWidget* content() const { return content_; }

    // The version shown: the running version, or an em dash without one.
    [[nodiscard]] static QString version(const RunningVersion& running);

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    void renderLater();

    Fields fields_;
    QVBoxLayout* stack_ = nullptr;
    QWidget* content_ = nullptr;
    DeviceReportCard* reportCard_ = nullptr;
    QPushButton* rediscover_ = nullptr;
    QWidget* notes_ = nullptr;
    Tracking tracking_;
    bool isRenderQueued_ = false;
};

}  // namespace cobaltine

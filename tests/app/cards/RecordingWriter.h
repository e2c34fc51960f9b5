/*
 * Each override turns its arguments into one line of text and appends it to a shared list, so the
 * order of calls to different setters can be compared too. Stage lists and polling rates are also
 * kept whole in lists of their own, because their lines leave details out. Nothing clears the
 * lists, so a test that reuses a writer still sees the earlier calls.
 */
#pragma once
// A setting writer that records every call as text, such as "setDPI(1250, none)", so a test can
// assert the exact writes and how many.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/cards/SettingWriter.h"
#include "peripherals/EnumNames.h"

namespace cobaltine {

class RecordingWriter : public SettingWriter {
  public:
    std::vector<std::string> calls;
    std::vector<DPIStages> stages;  // the lists passed to setStages, in order
    std::vector<PollingRate> rates;

    void setDPI(int dpi, std::optional<int> vertical) override {
        calls.push_back(fmt::format("setDPI({}, {})", dpi, text(vertical)));
    }
    void setStages(const DPIStages& list) override {
        stages.push_back(list);
        // The line carries no arguments, so a test that cares about the contents compares stages,
        // whose nth entry belongs to the nth such line.
        calls.push_back("setStages");
    }
    void setHoldStage(const HoldStage& hold) override {
        // The colour is reduced to present or absent, so two holds that differ only in the shade
        // give the same line.
        calls.push_back(fmt::format("setHoldStage({}, {}, {})", hold.dpi, hold.isEnabled,
                                    hold.color ? "colour" : "none"));
    }
    void setLiftOff(int level) override { calls.push_back(fmt::format("setLiftOff({})", level)); }
    void setPollingRate(const PollingRate& rate) override {
        rates.push_back(rate);
        calls.push_back(fmt::format("setPollingRate({})", rate.hertz));
    }
    void setWheel(WheelSetting setting, bool isOn) override {
        calls.push_back(fmt::format("setWheel({}, {})", toText(setting), isOn));
    }
    void setSensor(SensorSetting setting, int value) override {
        calls.push_back(fmt::format("setSensor({}, {})", toText(setting), value));
    }
    void setSwitch(SwitchSetting setting, int value) override {
        calls.push_back(fmt::format("setSwitch({}, {})", toText(setting), value));
    }
    void setPowerSwitch(PowerSwitch power, bool isOn) override {
        calls.push_back(fmt::format("setPowerSwitch({}, {})", toText(power), isOn));
    }
    void setPower(PowerSetting setting, int value) override {
        calls.push_back(fmt::format("setPower({}, {})", toText(setting), value));
    }
    void setPowerTo(PowerSetting setting, std::optional<int> value) override {
        calls.push_back(fmt::format("setPowerTo({}, {})", toText(setting), text(value)));
    }

  private:
    // Keeps an absent value apart from zero: std::nullopt gives none, while 0 gives 0.
    static std::string text(std::optional<int> v) { return v ? std::to_string(*v) : "none"; }
};

}  // namespace cobaltine

#pragma once
// Findings: what the program learnt of one device model: which settings keep written values,
// which went unanswered, which could not be probed or changed other settings, under which probe
// revision each verdict was made. Every table is keyed by the setting's stored name
// ("pointer.dpi", "rate"), never by the key itself, because the names are what the file holds.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "peripherals/contract/ModelKey.h"
#include "peripherals/contract/PeripheralError.h"
#include "peripherals/device/Means.h"
#include "peripherals/device/Stored.h"
#include "peripherals/policies/Finding.h"
#include "peripherals/policies/Probe.h"

namespace cobaltine {

class Findings {
  public:
    using Date = std::chrono::system_clock::time_point;

    // The number in the file's "format" member; files of any other format read as empty.
    static constexpr int format = 2;

    std::map<std::string, Finding> verdicts;
    // Unanswered probes since the last verdict.
    std::map<std::string, std::int64_t> silences;
    // The version under which a probe of the setting changed other settings.
    std::map<std::string, std::string> sideEffects;
    // Settings whose last recorded outcome was seen while their means were available.
    std::set<std::string> withMeans;
    // The version under which the device could not probe the setting.
    std::map<std::string, std::string> unprobed;
    // When a rejected verdict was made, seconds since 1970.
    std::map<std::string, double> rejectedAt;
    // The probe revision the device declared when the verdict or silence was recorded (absent: 1).
    std::map<std::string, std::int64_t> revisions;
    // The probe revisions the current device declares (only those other than 1); never stored.
    std::map<std::string, std::int64_t> declared;
    // Settings whose probe learnt nothing in this run and waits for its next try, or rests until
    // the next start: no verdict, and not locked against the user's own writes; never stored.
    std::set<std::string> waiting;

    // The verdict on the setting, or none.
    [[nodiscard]] std::optional<Finding> operator[](const Stored& key) const;
    // A finding made while the permission was missing is stale once the means are available.
    [[nodiscard]] bool isCurrent(const Stored& key, std::optional<Means> means) const;
    [[nodiscard]] bool isUnprobed(const Stored& key, std::string_view version) const;
    [[nodiscard]] bool hasSideEffect(const Stored& key, std::string_view version) const;

    // Learns from a probe's outcome; true when anything changed.
    bool record(Probe::Outcome outcome, const Stored& key, std::string_view version, Date now,
                bool hasMeans);
    // Learns from an ordinary write of the user (none: it succeeded); true when anything changed.
    bool record(std::optional<PeripheralError> write, const Stored& key, Date now, bool hasMeans);
    bool recordSideEffect(const Stored& key, std::string_view version, Date now, bool hasMeans);
    // Forgets rejections older than Probe::rejectionDays of a model without firmware text.
    bool expire(const ModelKey& key, Date now);
    // The findings with every setting forgotten whose recorded probe revision differs from the
    // one the device declares now, and `declared` set to the declared revisions other than 1.
    [[nodiscard]] Findings revised(const std::map<Stored, int>& declared) const;

    // The file form: compact JSON, members in their fixed order; `declared` is not written.
    [[nodiscard]] std::string json() const;
    // Reads the file form: none when it is not JSON or breaks a rule; empty findings for a file
    // without "format" or of another format.
    [[nodiscard]] static std::optional<Findings> fromJSON(std::string_view text);

    friend bool operator==(const Findings&, const Findings&) = default;

  private:
    void forget(const std::string& name);
    void setVerdict(const std::string& name, Finding verdict, Date now);
    // Returns whether the mark changed.
    bool markMeans(const std::string& name, bool hasMeans);
};

}  // namespace cobaltine

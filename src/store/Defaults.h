#pragma once
// Defaults: the user defaults of the application, a typed key/value store kept as one JSON object
// in "defaults.json" inside the configuration folder. Every change replaces the file at once
// (0600, atomically, in a 0700 folder). Reads are strict: a value of another JSON type than the
// one asked for reads as absent and is logged, and nothing throws. A file that cannot be read,
// holds no JSON object or is larger than 1 MiB gives empty defaults; it is logged and renamed
// aside before the first save would replace it. Safe to use from any thread.
//
// What keeps the file from being used is published as faults, observed like a model object's
// field: the unusable file found at start (for the whole run: the values it held are gone from
// this run, and it is kept aside at the first save) and a failed save (until a later save works).
// Their change notifies on the thread that made it; the application changes its defaults on the
// main thread only.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "peripherals/files/FileFault.h"
#include "store/Observation.h"

namespace cobaltine {

class Folder;

class Defaults {
  public:
    static constexpr std::string_view fileName = "defaults.json";
    // The name a bad file is kept under; a number follows when that name is taken.
    static constexpr std::string_view asideName = "defaults.json.bad";

    // The defaults kept in the folder; the folder is created at the first change.
    explicit Defaults(std::filesystem::path folder);
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    // The folder of the user's defaults: the configuration folder of the application.
    [[nodiscard]] static std::filesystem::path directory();

    [[nodiscard]] std::optional<bool> boolean(std::string_view key) const;
    // A JSON integer that fits 64 bits; never a float.
    [[nodiscard]] std::optional<std::int64_t> integer(std::string_view key) const;
    // Any JSON number.
    [[nodiscard]] std::optional<double> number(std::string_view key) const;
    [[nodiscard]] std::optional<std::string> string(std::string_view key) const;
    // The JSON value stored as data ("chosen.", "light.", "software.keys"): any type, decoded
    // strictly by its owner.
    [[nodiscard]] std::optional<nlohmann::json> data(std::string_view key) const;

    void setBoolean(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    // JSON has no form for an infinite or undefined number: such a value removes the key.
    void setNumber(std::string_view key, double value);
    void setString(std::string_view key, const std::string& value);
    void setData(std::string_view key, const nlohmann::json& value);
    void remove(std::string_view key);

    // Whether every change so far is on disk; false after a failed save until a later one works.
    [[nodiscard]] bool isSaved() const;
    // The file found unusable at start, then a failed save; empty while all is well.
    [[nodiscard]] std::vector<FileFault> faults() const { return faults_.get(); }

    // The file's content: a JSON object, or none for anything else.
    [[nodiscard]] static std::optional<nlohmann::json> decode(std::string_view text);
    // The file's form of an object: compact, members in key order, texts that are not UTF-8
    // written with replacement characters.
    [[nodiscard]] static std::string encode(const nlohmann::json& object);

  private:
    // The stored value when it has the JSON type asked for; logs and gives none otherwise.
    [[nodiscard]] std::optional<nlohmann::json> value(std::string_view key,
                                                      bool (*fits)(const nlohmann::json&),
                                                      std::string_view expected) const;
    void change(std::string_view key, std::optional<nlohmann::json> value);
    void load();
    // Writes every value to the file; called with the lock held.
    void save();
    // Renames the unusable file aside in the folder; false when it is still in the way.
    [[nodiscard]] bool keepAside(const Folder& folder);
    // The faults as they stand; called with the lock held.
    [[nodiscard]] std::vector<FileFault> currentFaults() const;

    const std::filesystem::path folder_;
    mutable std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();
    bool isSaved_ = true;
    // The file found at start could not be used; it is renamed aside before the first save.
    bool isBad_ = false;
    std::optional<FileFault> unusable_;
    ObservationRegistrar registrar_;
    Observed<std::vector<FileFault>> faults_{registrar_, {}};
};

}  // namespace cobaltine

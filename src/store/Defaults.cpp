/*
 * Holds the whole settings object in memory and rewrites its file on each effective change. The
 * constructor loads the file once; afterwards the typed getters read only memory through value(),
 * and the setters go through change(), which edits the object, saves it and publishes the faults.
 * One mutex guards the values and the save state, and the faults are published after it is
 * released. A failed save loses nothing in memory: the next change, even to an equal value, tries
 * to write the whole object again.
 */
#include "store/Defaults.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <utility>

#include "peripherals/files/Folder.h"
#include "peripherals/files/UserFiles.h"
#include "runtime/Log.h"

namespace cobaltine {
namespace {

using Json = nlohmann::json;

// Lines appear as "defaults: ..." in the system log.
const Log& log() {
    static const Log log("defaults");
    return log;
}

}  // namespace

Defaults::Defaults(std::filesystem::path folder) : folder_(std::move(folder)) {
    load();
    // load() only records what went wrong; this publishes it, so it must come second. No lock is
    // taken, as no other thread can hold the object yet.
    faults_.set(currentFaults());
}

std::filesystem::path Defaults::directory() {
    return UserFiles::configurationDirectory();
}

std::optional<Json> Defaults::decode(std::string_view text) {
    // Without exceptions a text that is no JSON gives a discarded value, which is no object.
    Json json = Json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    return json;
}

std::string Defaults::encode(const Json& object) {
    // The replace handler matters: with the default one, dump() throws on text that is not UTF-8,
    // and the exception would leave save().
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Defaults::load() {
    const auto folder = Folder::open(folder_);
    // A folder that does not open, or one without the file, leaves the values empty and records no
    // fault.
    if (!folder || !folder->contains(fileName)) return;
    // The read opens nothing through a symbolic link: a link at the name is unreadable.
    const auto bytes = folder->read(fileName);
    std::optional<Json> decoded;
    if (bytes)
        decoded =
            decode(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (decoded) {
        values_ = std::move(*decoded);
        return;
    }
    // Either the read failed, and its own error is kept, or the bytes came but did not decode to
    // an object.
    const FileError error = bytes ? FileError::malformed : bytes.error();
    const char* why = error == FileError::tooLarge    ? "is larger than 1 MiB"
                      : error == FileError::malformed ? "holds no JSON object"
                                                      : "cannot be read";
    log().notice("{} {}; starting empty", fileName, why);
    // The two records have different lives: isBad_ ends once the file is out of the way, while
    // unusable_ stays for the run so that the fault remains visible.
    isBad_ = true;
    unusable_ = FileFault{folder_ / fileName, error, std::nullopt};
}

bool Defaults::keepAside(const Folder& folder) {
    if (const auto kept = folder.keepAside(fileName, asideName)) {
        log().notice("the unusable {} is kept as {}", fileName, *kept);
        // unusable_ certainly holds a value here: load() fills it together with isBad_, and save()
        // calls this only while isBad_ is true.
        unusable_->keptAs = *kept;
        return true;
    }
    if (!folder.contains(fileName)) return true;  // gone meanwhile: nothing left to keep
    log().notice("the unusable {} could not be kept aside", fileName);
    return false;
}

std::vector<FileFault> Defaults::currentFaults() const {
    std::vector<FileFault> faults;
    if (unusable_) faults.push_back(*unusable_);
    if (!isSaved_) faults.push_back(FileFault{folder_ / fileName, FileError::unwritable, {}});
    return faults;
}

void Defaults::save() {
    const auto folder = Folder::make(folder_);
    bool saved = false;
    // When the bad file cannot be moved, replace() is skipped so that its content is not
    // overwritten; isBad_ stays true, and the next save tries the move again.
    if (folder && (!isBad_ || keepAside(*folder))) {
        isBad_ = false;
        const std::string text = encode(values_);
        saved = folder->replace(
            fileName, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
            true);
    }
    if (!saved)
        log().notice("{} could not be saved; the values are kept until the next change", fileName);
    else if (!isSaved_)
        log().notice("{} is saved again", fileName);
    // Assigned last, because the branch above compares with the previous outcome to log a recovery
    // just once.
    isSaved_ = saved;
}

std::optional<Json> Defaults::value(std::string_view key, bool (*fits)(const Json&),
                                    std::string_view expected) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (!fits(*it)) {
        log().notice("\"{}\" holds {} where {} was expected; read as absent", key, it->type_name(),
                     expected);
        return std::nullopt;
    }
    return *it;
}

std::optional<bool> Defaults::boolean(std::string_view key) const {
    const auto v = value(
        key, [](const Json& j) { return j.is_boolean(); }, "a boolean");
    return v ? std::optional(v->get<bool>()) : std::nullopt;
}

std::optional<std::int64_t> Defaults::integer(std::string_view key) const {
    // The parser keeps non-negative integers unsigned; above the signed range they do not fit.
    const auto v = value(
        key,
        [](const Json& j) {
            // Example: 9223372036854775807 passes, while 9223372036854775808 is parsed as
            // unsigned, exceeds the limit and reads as absent instead of turning negative.
            // Negative integers are kept signed and skip the comparison.
            return j.is_number_integer() &&
                   (!j.is_number_unsigned() ||
                    j.get<std::uint64_t>() <=
                        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
        },
        "an integer");
    return v ? std::optional(v->get<std::int64_t>()) : std::nullopt;
}

std::optional<double> Defaults::number(std::string_view key) const {
    const auto v = value(
        key, [](const Json& j) { return j.is_number(); }, "a number");
    return v ? std::optional(v->get<double>()) : std::nullopt;
}

std::optional<std::string> Defaults::string(std::string_view key) const {
    const auto v = value(
        key, [](const Json& j) { return j.is_string(); }, "a string");
    return v ? std::optional(v->get<std::string>()) : std::nullopt;
}

std::optional<Json> Defaults::data(std::string_view key) const {
    // A stored null reads as absent, and value() logs it as a mismatch.
    return value(
        key, [](const Json& j) { return !j.is_null(); }, "data");
}

void Defaults::change(std::string_view key, std::optional<Json> value) {
    std::vector<FileFault> faults;
    {
        std::lock_guard lock(mutex_);
        const auto it = values_.find(key);
        // Removing an absent key counts as unchanged, as does setting an equal value.
        const bool same = value ? (it != values_.end() && *it == *value) : it == values_.end();
        // An unchanged value needs no save, unless an earlier one failed.
        if (same && isSaved_) return;
        if (value)
            values_[std::string(key)] = std::move(*value);
        else if (it != values_.end())
            values_.erase(it);
        save();
        faults = currentFaults();
    }
    // Outside the lock: an observer may read the defaults at once.
    faults_.set(std::move(faults));
}

void Defaults::setBoolean(std::string_view key, bool value) {
    change(key, Json(value));
}

void Defaults::setInteger(std::string_view key, std::int64_t value) {
    change(key, Json(value));
}

void Defaults::setNumber(std::string_view key, double value) {
    change(key, std::isfinite(value) ? std::optional(Json(value)) : std::nullopt);
}

void Defaults::setString(std::string_view key, const std::string& value) {
    change(key, Json(value));
}

void Defaults::setData(std::string_view key, const Json& value) {
    change(key, value);
}

void Defaults::remove(std::string_view key) {
    change(key, std::nullopt);
}

bool Defaults::isSaved() const {
    std::lock_guard lock(mutex_);
    return isSaved_;
}

}  // namespace cobaltine

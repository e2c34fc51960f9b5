#pragma once
// SoftwareKeyStore: where the application keeps the software key assignments of every keyboard:
// data under a user-defaults key, and the system key mappings of the keyboards attached now. The
// application's implementation does all of it on its main thread, whatever thread calls it, so
// that keyboards changing their assignments from their own workers never lose each other's change.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cobaltine {

class SoftwareKeyStore {
  public:
    // What a change makes of the data under a key: it gets the data stored now (none when nothing
    // is) and gives the data to store in its place.
    using Change = std::function<std::string(const std::optional<std::string>&)>;

    virtual ~SoftwareKeyStore() = default;

    // The data stored under the key, none when nothing is.
    [[nodiscard]] virtual std::optional<std::string> data(std::string_view key) = 0;
    // Reads the data under the key, runs the change on it and stores what it gives, as one step:
    // no other read or write of the store comes between.
    virtual void update(std::string_view key, const Change& change) = 0;
    // Writes the system key mapping of the attached keyboards of this connection again from
    // their stored assignments.
    virtual void remap(const std::string& connection) = 0;
};

}  // namespace cobaltine

#pragma once
// SoftwareKeyStore: where the application keeps the software key assignments of every keyboard:
// data under a user-defaults key, and the system key mappings of the keyboards attached now. The
// application's implementation does both on its main thread, whatever thread calls it.
#include <optional>
#include <string>
#include <string_view>

namespace cobaltine {

class SoftwareKeyStore {
  public:
    virtual ~SoftwareKeyStore() = default;

    // The data stored under the key, none when nothing is.
    [[nodiscard]] virtual std::optional<std::string> data(std::string_view key) = 0;
    virtual void setData(std::string_view key, const std::string& data) = 0;
    // Writes the system key mapping of the attached keyboards of this connection again from
    // their stored assignments.
    virtual void remap(const std::string& connection) = 0;
};

}  // namespace cobaltine

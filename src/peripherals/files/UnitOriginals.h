#pragma once
// UnitOriginals: the OriginalStore of one physical unit inside a shared store. Every name gets the
// unit's prefix ("via-3434-AB12-"); originals kept under a former prefix of the unit keep serving
// it and are never stored a second time, while journals and the "made" record live only under the
// current prefix.
#include <memory>
#include <string>
#include <vector>

#include "peripherals/contract/UnitKey.h"
#include "peripherals/files/OriginalStore.h"

namespace cobaltine {

class UnitOriginals : public OriginalStore {
  public:
    // `family` is the driver's short lowercase word; `formerly` lists complete earlier prefixes
    // (each ending in "-"), searched in order after the current one.
    UnitOriginals(std::shared_ptr<OriginalStore> store, std::string_view family, UnitKey unit,
                  std::vector<std::string> formerly = {});

    [[nodiscard]] const std::shared_ptr<OriginalStore>& store() const { return store_; }
    [[nodiscard]] const std::string& prefix() const { return prefix_; }
    [[nodiscard]] const std::vector<std::string>& formerly() const { return formerly_; }
    [[nodiscard]] const UnitKey& unit() const { return unit_; }

    [[nodiscard]] bool keep(ByteView bytes, std::string_view name) override;
    [[nodiscard]] std::optional<Bytes> original(std::string_view name) const override;
    [[nodiscard]] std::optional<Bytes> journal(std::string_view name) const override;
    [[nodiscard]] bool setJournal(std::optional<ByteView> bytes, std::string_view name) override;
    // The unit's names, under its current prefix and its former ones, without the prefix.
    [[nodiscard]] std::optional<std::set<std::string>> namesStarting(
        std::string_view start) const override;

  private:
    std::shared_ptr<OriginalStore> store_;
    std::string prefix_;
    std::vector<std::string> formerly_;
    UnitKey unit_;
};

}  // namespace cobaltine

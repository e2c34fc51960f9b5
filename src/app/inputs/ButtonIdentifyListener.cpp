/*
 * Adapts ButtonListener to the interface identify mode uses, by way of a factory function that
 * opens a listener on demand.
 */
#include "app/inputs/ButtonIdentifyListener.h"

namespace cobaltine {

StartIdentifyListener ButtonIdentifyListener::starter(
    Executor& main, std::function<ButtonListener::Environment()> environment) {
    // The executor is captured by reference and must outlive the returned function, while the
    // environment callback is owned by it.
    return [&main, environment = std::move(environment)](
               int vendorID, int productID, std::int64_t location,
               std::function<void(const RawInput&)> onInput) -> std::unique_ptr<IdentifyListener> {
        auto listener = ButtonListener::start(environment(), main, vendorID, productID, location,
                                              std::move(onInput));
        if (!listener) return nullptr;
        return std::make_unique<ButtonIdentifyListener>(std::move(listener));
    };
}

}  // namespace cobaltine

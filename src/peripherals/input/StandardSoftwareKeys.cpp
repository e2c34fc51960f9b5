/*
 * Gives a wrapped device a key drawing: its own answer is tried first, and a keyboard without one
 * gets a standard drawing picked by its distribution.
 */
#include "peripherals/input/StandardSoftwareKeys.h"

#include "peripherals/contract/NotedReadings.h"
#include "peripherals/input/KeyboardDistributionDevice.h"
#include "peripherals/input/StandardKeyboard.h"
#include "peripherals/input/SystemKeyboardType.h"

namespace cobaltine {

StandardSoftwareKeys::StandardSoftwareKeys(std::shared_ptr<Peripheral> device, ISOLookup isISO)
    : device_(std::move(device)), isISO_(std::move(isISO)) {
    // Calling an empty std::function throws, so softwareKeys relies on a lookup being set here.
    if (!isISO_)
        isISO_ = [](std::optional<ProductID> product) {
            return SystemKeyboardType::isISO(product);
        };
}

std::vector<std::string> StandardSoftwareKeys::report() {
    return notedReport(*device_);
}

Result<std::optional<KeyboardArrangement>> StandardSoftwareKeys::softwareKeys() {
    if (auto* own = capability<SoftwareKeysDevice>(*device_)) {
        auto drawing = own->softwareKeys();
        // An error or a drawing ends the search; a success that holds no drawing goes on to the
        // standard keyboard.
        if (!drawing || *drawing) return drawing;
    }

    const auto identity = device_->identify();
    if (!identity || identity->kind != PeripheralKind::keyboard)
        return std::optional<KeyboardArrangement>{};

    std::optional<bool> isISO;
    if (auto* distribution = capability<KeyboardDistributionDevice>(*device_)) {
        const auto declared = distribution->declaredISO();
        if (declared) isISO = *declared;
    }
    // Reached with none when the keyboard declares no distribution or the query failed.
    if (!isISO) isISO = isISO_(identity->product);
    return StandardKeyboard::undeclared(isISO);
}

std::shared_ptr<StandardSoftwareKeys> softwareKeysDevice(std::shared_ptr<Peripheral> device) {
    return std::make_shared<StandardSoftwareKeys>(std::move(device));
}

}  // namespace cobaltine

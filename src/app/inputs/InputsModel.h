#pragma once
// InputsModel: the editing model of one device's input map, as the main window keeps it for the
// selected device. The input editor implements it; until the editor exists nothing makes one, and
// the main window's inputs section shows its card page.
#include <cstdint>

namespace cobaltine {

class InputsModel {
  public:
    InputsModel() = default;
    InputsModel(const InputsModel&) = delete;
    InputsModel& operator=(const InputsModel&) = delete;
    virtual ~InputsModel() = default;

    // The numeric id of the device candidate the model edits.
    [[nodiscard]] virtual std::uint64_t id() const = 0;
    // While true the editor listens for a pressed device button; false stops the listener.
    [[nodiscard]] virtual bool isIdentifying() const = 0;
    virtual void setIdentifying(bool isIdentifying) = 0;
};

}  // namespace cobaltine

#pragma once
// An input model standing in for the input editor's: its id, and whether it identifies.
#include "app/inputs/InputsModel.h"

namespace cobaltine {

class StandInInputsModel : public InputsModel {
  public:
    explicit StandInInputsModel(std::uint64_t id) : id_(id) {}

    [[nodiscard]] std::uint64_t id() const override { return id_; }
    [[nodiscard]] bool isIdentifying() const override { return isIdentifying_; }
    void setIdentifying(bool isIdentifying) override { isIdentifying_ = isIdentifying; }

  private:
    std::uint64_t id_;
    bool isIdentifying_ = false;
};

}  // namespace cobaltine

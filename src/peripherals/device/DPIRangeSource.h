#pragma once
// Where a mouse's DPI range came from.
namespace cobaltine {

enum class DPIRangeSource {
    device,  // the device declared its range
    table,   // the driver's model table gives it
    none,
};

}  // namespace cobaltine

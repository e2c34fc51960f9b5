#pragma once
// ReportFormat: what the packets of one report interface look like. Formats are written into the
// drivers' catalogues: a format that breaks its requirements stops the program.
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "peripherals/Bytes.h"

namespace cobaltine {

class ReportFormat {
  public:
    // Requires output > 0, at least one input length, at least one report id or prefix, and no
    // empty prefix.
    ReportFormat(int output, std::set<int> inputs, std::set<std::uint8_t> reportIDs,
                 std::vector<Bytes> prefixes = {});

    [[nodiscard]] int output() const { return output_; }
    [[nodiscard]] const std::set<int>& inputs() const { return inputs_; }
    [[nodiscard]] const std::set<std::uint8_t>& reportIDs() const { return reportIDs_; }
    [[nodiscard]] const std::vector<Bytes>& prefixes() const { return prefixes_; }

    // The format itself when the interface's output reports hold at least `output` bytes.
    [[nodiscard]] std::optional<ReportFormat> fitting(int available) const;
    // accepts(output:) and accepts(input:): both take a report, hence two names.
    [[nodiscard]] bool acceptsOutput(ByteView report) const;
    [[nodiscard]] bool acceptsInput(ByteView report) const;

    friend bool operator==(const ReportFormat&, const ReportFormat&) = default;

  private:
    int output_;
    std::set<int> inputs_;
    std::set<std::uint8_t> reportIDs_;
    std::vector<Bytes> prefixes_;
};

}  // namespace cobaltine

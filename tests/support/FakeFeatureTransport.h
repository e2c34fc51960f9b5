#pragma once
// FakeFeatureTransport: a feature transport over a scripted device. By default it behaves like a
// bank of registers: a write stores the report under its id and a read of that id returns it (cut
// to the length asked for); a read of an id never stored fails. Handlers replace either side.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "peripherals/contract/FeatureTransport.h"

namespace cobaltine {

class FakeFeatureTransport final : public FeatureTransport {
  public:
    using Reader = std::function<AnyResult<Bytes>(std::uint8_t reportID, int length)>;
    using Writer = std::function<AnyStatus(ByteView report)>;

    struct Call {
        bool isWrite = false;
        std::uint8_t reportID = 0;
        int length = 0;  // asked for (read) or written (write)
        Bytes report;    // what was written; empty for a read

        friend bool operator==(const Call&, const Call&) = default;
    };

    // The error of a read of an id that holds nothing.
    [[nodiscard]] static SystemError unknownReport();

    // The report a read of its id returns (its first byte is the id).
    void store(Bytes report);
    // Answers reads (writes) from now on instead of the register bank; runs outside the lock.
    void onFeature(Reader reader);
    void onSetFeature(Writer writer);
    // Every later call fails with this error, until set to none (calls are still recorded).
    void failAll(std::optional<AnyError> error);

    [[nodiscard]] std::vector<Call> calls() const;
    [[nodiscard]] std::optional<Bytes> stored(std::uint8_t reportID) const;

    [[nodiscard]] AnyResult<Bytes> feature(std::uint8_t reportID, int length) override;
    [[nodiscard]] AnyStatus setFeature(ByteView report) override;

  private:
    mutable std::mutex lock_;
    std::map<std::uint8_t, Bytes> registers_;
    Reader reader_;
    Writer writer_;
    std::optional<AnyError> failure_;
    std::vector<Call> calls_;
};

}  // namespace cobaltine

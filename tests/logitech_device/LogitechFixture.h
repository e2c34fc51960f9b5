#pragma once
// A Logitech mouse object over the HID++ emulator's transport face, on a fake clock that the
// emulator moves whenever the driver waits for an answer that never comes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "emulators/logitech/LogitechEmulator.h"
#include "logitech_device/LogitechMouse.h"
#include "support/FakeClock.h"

namespace cobaltine::logitech {

// Keeps originals and journals in memory.
class MemoryOriginals final : public OriginalStore {
  public:
    bool keep(ByteView bytes, std::string_view name) override {
        items_.try_emplace(std::string(name), Bytes(bytes.begin(), bytes.end()));
        return true;
    }
    std::optional<Bytes> original(std::string_view name) const override {
        const auto found = items_.find(std::string(name));
        if (found == items_.end()) return std::nullopt;
        return found->second;
    }
    std::optional<Bytes> journal(std::string_view) const override { return std::nullopt; }
    bool setJournal(std::optional<ByteView>, std::string_view) override { return true; }

  private:
    std::map<std::string, Bytes> items_;
};

// The value of an operation that must succeed; none when it failed (the test fails then too).
template <class T>
std::optional<T> succeeded(const Result<std::optional<T>>& result) {
    EXPECT_TRUE(result.has_value()) << toText(result.error());
    return result.value_or(std::nullopt);
}

class LogitechFixture : public ::testing::Test {
  protected:
    // A mouse object over `device`, built afresh so that the transport's settings count.
    std::shared_ptr<LogitechMouse> open(const std::shared_ptr<LogitechEmulator>& device) {
        device->setElapse([clock = clock](Seconds span) { clock->advance(span); });
        return std::make_shared<LogitechMouse>(device, originals, clock);
    }
    // Fake time since the fixture began.
    [[nodiscard]] double elapsed() const {
        return std::chrono::duration<double>(clock->now() - start).count();
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    MonotonicClock::TimePoint start = clock->now();
    std::shared_ptr<MemoryOriginals> originals = std::make_shared<MemoryOriginals>();
};

}  // namespace cobaltine::logitech

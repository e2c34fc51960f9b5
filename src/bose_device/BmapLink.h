#pragma once
// BmapLink: one BMAP request and its reply at a time over a Bose headset's RFCOMM stream. It
// writes the request, gathers and splits what comes back, picks the packet that answers it,
// turns refusals, odd replies and silence into errors noted in the device's reading log, and
// asks for the protocol version first after more than 4 s of quiet. Only the owning device's
// queue calls it, so it holds no lock; each call blocks that queue for up to 3 s per request.
#include <memory>
#include <optional>
#include <string>

#include "bose_device/Bmap.h"
#include "peripherals/Result.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/ReadingNotes.h"
#include "peripherals/contract/StreamTransport.h"

namespace cobaltine::bose {

class BmapLink {
  public:
    static constexpr double replyWait = 3.0;  // seconds from the write to the answer
    static constexpr double quietSpan = 4.0;  // more quiet than this asks the version again

    BmapLink(std::shared_ptr<StreamTransport> channel, ReadingNotes& readings,
             std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());

    // The payload of the request's answer, after a version request when the link was quiet.
    [[nodiscard]] Result<Bytes> exchange(const Bmap::Request& request);
    // One request and its answer, without the version rule.
    [[nodiscard]] Result<Bytes> send(const Bmap::Request& request);

    [[nodiscard]] std::optional<MonotonicClock::TimePoint> lastUse() const { return lastUse_; }
    [[nodiscard]] const std::optional<std::string>& version() const { return version_; }
    void setVersion(std::string version) { version_ = std::move(version); }

    // The bytes 0x20 to 0x7E of a payload, in order, as text.
    [[nodiscard]] static std::string printable(ByteView payload);

  private:
    // The note of a failed request: raw bytes are left out for device management.
    void note(const Bmap::Request& request, const Bytes& key, const std::string& text,
              ByteView raw);

    std::shared_ptr<StreamTransport> channel_;
    ReadingNotes& readings_;
    std::shared_ptr<const MonotonicClock> clock_;
    std::optional<MonotonicClock::TimePoint> lastUse_;
    std::optional<std::string> version_;
};

}  // namespace cobaltine::bose

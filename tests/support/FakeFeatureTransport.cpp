/*
 * Answers feature reads and writes from a map keyed by report id, or from a handler once one is
 * set. Both directions follow the same order: record the call, apply the forced failure, then use
 * the handler or the map. One mutex guards all of this state, and handlers are copied out and
 * called after it is released.
 */
#include "tests/support/FakeFeatureTransport.h"

#include <algorithm>
#include <utility>

namespace cobaltine {

SystemError FakeFeatureTransport::unknownReport() {
    return SystemError{.domain = "fake", .name = "unknownReport"};
}

void FakeFeatureTransport::store(Bytes report) {
    if (report.empty()) return;
    std::lock_guard guard(lock_);
    // The id has to be read before the move below empties the report.
    const std::uint8_t id = report.front();
    registers_[id] = std::move(report);
}

void FakeFeatureTransport::onFeature(Reader reader) {
    std::lock_guard guard(lock_);
    reader_ = std::move(reader);
}

void FakeFeatureTransport::onSetFeature(Writer writer) {
    std::lock_guard guard(lock_);
    writer_ = std::move(writer);
}

void FakeFeatureTransport::failAll(std::optional<AnyError> error) {
    std::lock_guard guard(lock_);
    failure_ = std::move(error);
}

std::vector<FakeFeatureTransport::Call> FakeFeatureTransport::calls() const {
    std::lock_guard guard(lock_);
    return calls_;
}

std::optional<Bytes> FakeFeatureTransport::stored(std::uint8_t reportID) const {
    std::lock_guard guard(lock_);
    const auto it = registers_.find(reportID);
    if (it == registers_.end()) return std::nullopt;
    return it->second;
}

AnyResult<Bytes> FakeFeatureTransport::feature(std::uint8_t reportID, int length) {
    Reader reader;
    {
        std::lock_guard guard(lock_);
        // Recorded before any outcome is decided, so failed reads also show up in calls().
        calls_.push_back(Call{false, reportID, length, {}});
        if (failure_) return std::unexpected(*failure_);
        if (!reader_) {
            const auto it = registers_.find(reportID);
            if (it == registers_.end()) return std::unexpected(unknownReport());
            // A negative length counts as 0; cast directly to size_t it would become huge and
            // return the whole report. With 5 bytes stored, length 3 returns 3 bytes, 64 returns 5
            // and -1 returns none.
            const auto count =
                std::min(it->second.size(), static_cast<std::size_t>(std::max(length, 0)));
            return Bytes(it->second.begin(),
                         it->second.begin() + static_cast<std::ptrdiff_t>(count));
        }
        reader = reader_;
    }
    return reader(reportID, length);
}

AnyStatus FakeFeatureTransport::setFeature(ByteView report) {
    Writer writer;
    {
        std::lock_guard guard(lock_);
        // An empty write has no id byte, so it is logged under id 0 with length 0; the register
        // bank then ignores it but still reports success.
        calls_.push_back(Call{true, report.empty() ? std::uint8_t{0} : report.front(),
                              static_cast<int>(report.size()),
                              Bytes(report.begin(), report.end())});
        if (failure_) return std::unexpected(*failure_);
        if (!writer_) {
            if (!report.empty()) registers_[report.front()] = Bytes(report.begin(), report.end());
            return {};
        }
        writer = writer_;
    }
    return writer(report);
}

}  // namespace cobaltine

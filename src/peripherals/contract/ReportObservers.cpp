/*
 * Hands delivered reports to the streams registered here. stream() stores an observer that feeds
 * its stream through a continuation, and the stream's termination handler takes that observer out
 * again by its token. The lock guards the map; observers and end actions run after it is released.
 */
#include "peripherals/contract/ReportObservers.h"

#include <utility>
#include <vector>

namespace cobaltine {

std::shared_ptr<ReportObservers> ReportObservers::make() {
    return std::make_shared<ReportObservers>(Token{});
}

void ReportObservers::deliver(ByteView report) {
    // Works on a copy of the observers, so one removed during the delivery may still get this
    // report.
    std::vector<Observer> current;
    {
        std::lock_guard guard(lock_);
        current.reserve(observers_.size());
        for (const auto& [token, observer] : observers_)
            current.push_back(observer);
    }
    for (const Observer& observer : current)
        observer(report);
}

AsyncStream<Bytes> ReportObservers::stream(Filter filter, std::function<void()> onEnd) {
    std::lock_guard guard(lock_);
    // Tokens count up and are not handed out again, so a late termination handler cannot remove
    // another stream's observer.
    const int token = ++last_;
    // A weak pointer, so that the handler does not keep this object alive.
    auto onTermination = [weak = weak_from_this(), token, onEnd = std::move(onEnd)] {
        if (const auto self = weak.lock()) {
            Observer removed;
            {
                std::lock_guard guard(self->lock_);
                if (const auto it = self->observers_.find(token); it != self->observers_.end()) {
                    removed = std::move(it->second);
                    self->observers_.erase(it);
                }
            }
            // `removed` holds the stream's producer; it is let go here, outside the lock.
        }
        if (onEnd) onEnd();
    };
    auto [stream, continuation] = AsyncStream<Bytes>::make(buffered, std::move(onTermination));
    // The report's bytes are copied, because the view does not own them and the reader may take
    // them later. Without a filter every report is passed on.
    observers_[token] = [continuation, filter = std::move(filter)](ByteView report) {
        if (!filter || filter(report)) continuation.yield(Bytes(report.begin(), report.end()));
    };
    return std::move(stream);
}

}  // namespace cobaltine

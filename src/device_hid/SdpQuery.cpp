/*
 * Joins the parts of one answer: request() and take() alternate until an empty continuation or a
 * failure sets end_, which later calls of take() just repeat.
 */
#include "device_hid/SdpQuery.h"

#include "device_hid/SdpPdu.h"

namespace cobaltine {

Bytes SdpQuery::request() const {
    return SdpPdu::request(transaction_, continuation_);
}

SdpQuery::Step SdpQuery::take(ByteView response) {
    if (end_) return *end_;
    const auto part = SdpPdu::response(response, transaction_);
    // Checked before appending, so lists_ stays within its bound; a 257th response fails even if
    // it is the last.
    if (!part || ++responses_ > mostResponses ||
        lists_.size() + part->lists.size() > SdpPdu::largestRecords) {
        end_ = Step::failed;
        return Step::failed;
    }
    lists_.insert(lists_.end(), part->lists.begin(), part->lists.end());
    if (part->continuation.empty()) {
        end_ = Step::done;
        return Step::done;
    }
    continuation_ = part->continuation;
    // A repeat of the previous response no longer matches the new id.
    ++transaction_;
    return Step::more;
}

std::optional<std::vector<SdpRecord>> SdpQuery::records() const {
    if (end_ != Step::done) return std::nullopt;
    return SdpRecord::decodeLists(lists_);
}

}  // namespace cobaltine

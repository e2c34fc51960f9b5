/*
 * Runs the request and reply exchange over the control transport: it sends a report, polls for the
 * answer and repeats both within fixed limits. resolveTransactionID uses that exchange to find the
 * transaction id the device answers to and remembers it. Each exchange leaves its outcome in
 * isUnanswered_ and refused_, which noteRefusal reads, so a refusal has to be noted before the
 * next exchange resets them. The last two methods choose key lists by the model found in the
 * constructor.
 */
#include "razer_device/Channel.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "razer_protocol/GeneralCommands.h"

namespace cobaltine::razer {

namespace {

// exchange treats each status differently: refusal and unanswered end the polling and lead to a
// new send, unknownCommand ends the exchange at once, and a status not listed here means polling
// again.
constexpr std::uint8_t accepted = 0x02;
constexpr std::uint8_t refusal = 0x03;
constexpr std::uint8_t unanswered = 0x04;
constexpr std::uint8_t unknownCommand = 0x05;

// Status, data size, then the data bytes of the reply. A device may declare up to 255 bytes but
// a report holds 80, so never more than that.
Bytes statusAndData(const Report& reply) {
    // With a declared size of 255 this copies 80 bytes, so the result has 82, while its second
    // byte still says 255.
    const std::size_t shown = std::min<std::size_t>(reply.dataSize, Report::argumentCapacity);
    Bytes bytes{reply.status, reply.dataSize};
    bytes.insert(bytes.end(), reply.arguments.begin(),
                 reply.arguments.begin() + static_cast<std::ptrdiff_t>(shown));
    return bytes;
}

// An `echoing` of 0 compares nothing and matches every reply. Larger values require that many
// leading arguments to equal the request's, and anything above the argument capacity is cut to it.
bool echoes(const Report& reply, const Report& request, int echoing) {
    const auto count =
        std::min<std::size_t>(static_cast<std::size_t>(echoing), Report::argumentCapacity);
    return std::equal(reply.arguments.begin(),
                      reply.arguments.begin() + static_cast<std::ptrdiff_t>(count),
                      request.arguments.begin());
}

}  // namespace

const std::set<std::uint8_t> Channel::ansiLayouts{0x01, 0x81};

Channel::Channel(std::shared_ptr<ControlTransport> transport, std::optional<int> productID,
                 std::optional<std::string> name, std::shared_ptr<OriginalStore> originals,
                 Pause pause)
    : transport_(std::move(transport)),
      pause_(std::move(pause)),
      name_(std::move(name)),
      originals_(std::move(originals)),
      productID_(productID) {
    // Without a product id, or with one KnownModel does not know, model_ stays empty. Such a
    // device counts as relayed and not as a keyboard.
    if (productID_) model_ = KnownModel::make(*productID_);
    isKeyboard_ = model_ && model_->keyboard.has_value();
    isRelayed_ = !model_ || model_->connection == Connection::wireless;
}

Channel::~Channel() = default;

Channel::Pause Channel::blockingPause() {
    return [](Seconds duration) { std::this_thread::sleep_for(duration); };
}

Result<Report> Channel::exchange(const Report& request, int echoing, bool probing) {
    isUnanswered_ = false;
    refused_.reset();
    // Counted once per exchange, before the first send; repeated attempts do not raise it again.
    if (!isRead(request.commandID)) ++writesSent_;
    const Bytes wire = request.bytes();
    PeripheralError last = PeripheralError::transport;
    for (int attempt = 0; attempt < sendAttempts; ++attempt) {
        // No pause before the first attempt, only between attempts. Each poll below has its own
        // pause, which gives the device time to answer.
        if (attempt > 0) pause_(interval);
        if (!transport_->send(wire)) {
            last = PeripheralError::transport;
            continue;
        }
        PeripheralError polled = PeripheralError::busy;
        for (int poll = 0; poll < pollsPerAttempt; ++poll) {
            pause_(interval);
            const auto received = transport_->receive();
            if (!received) {
                polled = PeripheralError::transport;
                break;
            }
            const auto reply = Report::make(*received);
            if (!reply) {
                polled = PeripheralError::invalidResponse;
                break;
            }
            // A reply to an earlier command: the device has not answered this one yet. The
            // transaction id and data size are not compared.
            if (reply->commandClass != request.commandClass ||
                reply->commandID != request.commandID) {
                polled = PeripheralError::stale;
                continue;
            }
            isUnanswered_ = reply->status == unanswered;
            // Stored for every matching reply, whatever its status, and cleared again only when
            // the reply is accepted and echoes the request.
            refused_ = statusAndData(*reply);
            if (reply->status == accepted) {
                // An accepted reply with other arguments belongs to an earlier request of the same
                // command, for example the same read for another key, so polling goes on.
                if (echoes(*reply, request, echoing)) {
                    refused_.reset();
                    return *reply;
                }
                polled = PeripheralError::stale;
                continue;
            }
            if (reply->status == refusal) {
                // A probe expects refusals, so it gives up at once; an ordinary request is sent
                // again until its attempts run out.
                if (probing) return fail(PeripheralError::failure);
                polled = PeripheralError::failure;
                break;
            }
            if (reply->status == unanswered) {
                polled = PeripheralError::timeout;
                break;
            }
            if (reply->status == unknownCommand) return fail(PeripheralError::notSupported);
            polled = PeripheralError::busy;  // not ready yet
        }
        // Only the last attempt's error is reported: a timeout followed by a refusal returns
        // failure.
        last = polled;
    }
    return fail(last);
}

// Tries the candidates in order with the firmware request and caches the first that is answered,
// so later calls send nothing. A failed search is not cached and starts over on the next call.
Result<std::uint8_t> Channel::resolveTransactionID() {
    if (transactionID_) return *transactionID_;
    std::array<PeripheralError, transactionCandidates.size()> errors{};
    for (std::size_t i = 0; i < transactionCandidates.size(); ++i) {
        const std::uint8_t candidate = transactionCandidates[i];
        const auto reply = exchange(commands::firmware().request(candidate, 1), 0, true);
        if (reply) {
            transactionID_ = candidate;
            return candidate;
        }
        // A transport error says nothing about the candidate, and the others would use the same
        // link, so the search stops.
        if (reply.error() == PeripheralError::transport) return fail(PeripheralError::transport);
        errors[i] = reply.error();
    }
    // A timeout on an earlier candidate outweighs the last one's error: failure, timeout,
    // notSupported gives timeout. Without any timeout the third candidate's error is returned.
    if (errors[0] == PeripheralError::timeout || errors[1] == PeripheralError::timeout)
        return fail(PeripheralError::timeout);
    return fail(errors[2]);
}

// The arguments are part of the key, so reads of one command with different arguments keep
// separate notes. The declared size is stored as it is, while the copied arguments stop at the
// report's capacity.
Bytes Channel::readingKey(const Report& request) {
    Bytes key{request.commandClass, request.commandID, request.dataSize};
    const std::size_t count = std::min<std::size_t>(request.dataSize, Report::argumentCapacity);
    key.insert(key.end(), request.arguments.begin(),
               request.arguments.begin() + static_cast<std::ptrdiff_t>(count));
    return key;
}

// Has no size byte after the command id, unlike readingKey, so the two functions give different
// keys for the same command and arguments.
Bytes Channel::discoveryKey(std::uint8_t commandClass, std::uint8_t commandID,
                            const Bytes& arguments) {
    Bytes key{commandClass, commandID};
    key.insert(key.end(), arguments.begin(), arguments.end());
    return key;
}

// Needs refused_ to be set, because it is dereferenced unchecked. For a stored reply 03 02 AA BB
// the label is made from 03 and the raw bytes are 02 AA BB. For a hidden command the raw bytes
// stay empty and only the status is noted.
void Channel::noteRefusal(const Bytes& key, const Report& request) {
    const Bytes& reply = *refused_;
    const std::string label = "status " + ReadingNotes::hex(ByteView(reply).first(1));
    Bytes raw;
    if (!isHidden(request.commandClass, request.commandID))
        raw.assign(reply.begin() + 1, reply.end());
    readings_.note(key, label, raw);
}

void Channel::noteUnparsed(const Bytes& key, const Report& request, const Report& reply) {
    Bytes raw;
    if (!isHidden(request.commandClass, request.commandID)) {
        const Bytes data = statusAndData(reply);
        // Skips the status byte, so the note has the same layout as in noteRefusal: size first,
        // then data.
        raw.assign(data.begin() + 1, data.end());
    }
    readings_.note(key, "unparsed", raw);
}

std::vector<KeyTravel::KeyID> Channel::travelKeys() const {
    // The generic keyboard stands in only when the model is unknown. A known model without a
    // keyboard part skips it and gets the plain KeyTravel list.
    const std::optional<KnownModel>& model = model_ ? model_ : KnownModel::genericKeyboard();
    if (model && model->keyboard) return model->keyboard->keys();
    return KeyTravel::keys();
}

std::vector<TravelBatch> Channel::batches(TravelBatch::Kind kind) const {
    // The same choice of model as in travelKeys, so that the batches and the key list describe the
    // same keyboard. Change both together.
    const std::optional<KnownModel>& model = model_ ? model_ : KnownModel::genericKeyboard();
    if (model && model->keyboard) return TravelBatch::all(kind, model->keyboard->extraKeys());
    return TravelBatch::all(kind);
}

}  // namespace cobaltine::razer

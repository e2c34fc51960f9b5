/*
 * Stands in for the system's classic Bluetooth with two threads at work: the executor runs the
 * callbacks, and a thread of its own polls descriptors in serve(). An opened channel is a socket
 * pair, one end for the caller and the other kept in streams_, where serve() passes incoming bytes
 * to the simulated peer and sends back its answers. lock_ guards the devices, streams and watches
 * that both threads use. Whoever changes what is to be polled must call wake() afterwards, as the
 * thread otherwise sleeps on its old list.
 */
#include "emulators/bluetooth/SimulatedClassicPlatform.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "peripherals/Require.h"

namespace cobaltine {

SimulatedClassicPlatform::SimulatedClassicPlatform(std::shared_ptr<Executor> executor,
                                                   bool isGranted)
    : isGranted_(isGranted),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      executor_(std::move(executor)) {
    COBALTINE_REQUIRE(wakeFd_.isValid(), "the simulated classic platform needs an eventfd");
    // Started last, when the members that serve() uses are ready.
    thread_ = std::thread([this] { serve(); });
}

SimulatedClassicPlatform::~SimulatedClassicPlatform() {
    {
        std::lock_guard guard(lock_);
        isStopping_ = true;
    }
    // poll() waits without a timeout, so without this wake the thread might not see isStopping_
    // and join() would hang.
    wake();
    thread_.join();
}

void SimulatedClassicPlatform::wake() {
    // The eventfd stays readable until it is read, so a wake that comes just before poll() isn't
    // lost, and several of them end in one round.
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_.get(), &one, sizeof one);
}

void SimulatedClassicPlatform::changed() {
    // The handler is looked up when the job runs and called without lock_, so it may call back
    // into records() or pairedDevices(). The job holds this, so the executor must not run it after
    // the platform is gone.
    executor_->post([this] {
        std::function<void()> onChange;
        {
            std::lock_guard guard(lock_);
            onChange = onChange_;
        }
        if (onChange) onChange();
    });
}

SimulatedClassicPlatform::Hosted* SimulatedClassicPlatform::find(const std::string& address) {
    for (Hosted& hosted : hosted_)
        if (hosted.device.paired.address == address) return &hosted;
    return nullptr;
}

const SimulatedClassicPlatform::Hosted* SimulatedClassicPlatform::find(
    const std::string& address) const {
    for (const Hosted& hosted : hosted_)
        if (hosted.device.paired.address == address) return &hosted;
    return nullptr;
}

void SimulatedClassicPlatform::add(Device device) {
    {
        std::lock_guard guard(lock_);
        hosted_.push_back(Hosted{std::move(device)});
    }
    changed();
}

void SimulatedClassicPlatform::setConnected(const std::string& address, bool isConnected) {
    {
        std::lock_guard guard(lock_);
        Hosted* hosted = find(address);
        if (!hosted) return;
        // Setting the same state again keeps the records and any read under way. On a real change
        // the new connection number makes old timers harmless: a read started on connection 4
        // finds 5 when it ends and is dropped.
        if (hosted->device.paired.isConnected != isConnected) {
            // Records are read once per connection.
            ++hosted->connection;
            hosted->known = {};
            hosted->isReading = false;
        }
        hosted->device.paired.isConnected = isConnected;
        if (!isConnected) hangUpLocked(address);
    }
    wake();
    changed();
}

void SimulatedClassicPlatform::setGranted(bool isGranted) {
    std::lock_guard guard(lock_);
    isGranted_ = isGranted;
}

void SimulatedClassicPlatform::setOpen(const std::string& address, Open open) {
    std::lock_guard guard(lock_);
    if (Hosted* hosted = find(address)) hosted->device.open = open;
}

void SimulatedClassicPlatform::setSdp(const std::string& address, Sdp sdp) {
    std::lock_guard guard(lock_);
    // The outcome of a delayed read is chosen when it ends, so a change made while it runs still
    // counts. A silent read that has begun stays silent until the connection changes.
    if (Hosted* hosted = find(address)) hosted->device.sdp = sdp;
}

int SimulatedClassicPlatform::sdpReads(const std::string& address) const {
    std::lock_guard guard(lock_);
    const Hosted* hosted = find(address);
    return hosted ? hosted->reads : 0;
}

void SimulatedClassicPlatform::hangUp(const std::string& address) {
    {
        std::lock_guard guard(lock_);
        hangUpLocked(address);
    }
    // serve() holds its own references to the streams while it polls. The wake makes it drop them,
    // so that the socket can close and the caller sees the end of the stream.
    wake();
}

void SimulatedClassicPlatform::hangUpLocked(const std::string& address) {
    std::erase_if(streams_, [&](const auto& stream) { return stream->address == address; });
}

bool SimulatedClassicPlatform::deliver(const std::string& address, std::uint8_t channel,
                                       const Bytes& bytes) {
    std::lock_guard guard(lock_);
    // Goes to the first stream of that channel. No stream, an error or a partly sent message gives
    // false; MSG_NOSIGNAL turns a closed other end into an error instead of a SIGPIPE.
    for (const auto& stream : streams_)
        if (stream->address == address && stream->channel == channel)
            return ::send(stream->end.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(bytes.size());
    return false;
}

int SimulatedClassicPlatform::opens(const std::string& address) const {
    std::lock_guard guard(lock_);
    const Hosted* hosted = find(address);
    return hosted ? hosted->opens : 0;
}

bool SimulatedClassicPlatform::hasStream(const std::string& address) const {
    std::lock_guard guard(lock_);
    return std::any_of(streams_.begin(), streams_.end(),
                       [&](const auto& stream) { return stream->address == address; });
}

bool SimulatedClassicPlatform::isGranted() const {
    std::lock_guard guard(lock_);
    return isGranted_;
}

void SimulatedClassicPlatform::activate(std::function<void()> onChange) {
    std::lock_guard guard(lock_);
    onChange_ = std::move(onChange);
}

std::vector<ClassicPlatform::Paired> SimulatedClassicPlatform::pairedDevices() {
    std::lock_guard guard(lock_);
    std::vector<Paired> paired;
    for (const Hosted& hosted : hosted_)
        paired.push_back(hosted.device.paired);
    return paired;
}

bool SimulatedClassicPlatform::isConnected(const std::string& address) {
    std::lock_guard guard(lock_);
    const Hosted* hosted = find(address);
    return hosted && hosted->device.paired.isConnected;
}

ClassicPlatform::Records SimulatedClassicPlatform::records(const std::string& address) {
    std::lock_guard guard(lock_);
    Hosted* hosted = find(address);
    if (!hosted || !hosted->device.paired.isConnected) return {};
    // The first question about a connection starts its read. With no delay the read ends within
    // the call and the answer below already holds the result, so no change is announced. After a
    // failure the records are no longer pending, and only readAgain() tries again.
    if (hosted->known.isPending && !hosted->isReading) (void)startReadLocked(*hosted);
    return hosted->known;
}

void SimulatedClassicPlatform::readAgain(const std::string& address) {
    bool ended = false;
    {
        std::lock_guard guard(lock_);
        Hosted* hosted = find(address);
        // A new read needs a failed one before it. After a success failures is 0, so good records
        // are not read twice on one connection.
        if (!hosted || !hosted->device.paired.isConnected || hosted->isReading ||
            hosted->known.failures == 0)
            return;
        ended = startReadLocked(*hosted);
    }
    // The caller gets no result here, so a read that ended at once is announced like a delayed
    // one.
    if (ended) changed();
}

// Returns true if the read ended within the call. The caller holds lock_ and decides whether to
// announce it.
bool SimulatedClassicPlatform::startReadLocked(Hosted& hosted) {
    ++hosted.reads;
    if (hosted.device.sdp == Sdp::silent) {
        // Left set so that records() and readAgain() don't start a second read beside this one.
        hosted.isReading = true;  // never ends
        return false;
    }
    if (hosted.device.sdpDelay <= Seconds{0.0}) {
        endReadLocked(hosted);
        return true;
    }
    hosted.isReading = true;
    const std::string address = hosted.device.paired.address;
    const std::uint64_t connection = hosted.connection;
    (void)executor_->setTimer(
        MonotonicClock::deadline(executor_->clock().now(), hosted.device.sdpDelay),
        [this, address, connection] {
            {
                std::lock_guard guard(lock_);
                // Looked up by address again, since hosted_ may have moved its elements while the
                // timer ran.
                Hosted* later = find(address);
                if (!later || later->connection != connection || !later->isReading) return;
                endReadLocked(*later);
            }
            changed();
        });
    return false;
}

void SimulatedClassicPlatform::endReadLocked(Hosted& hosted) {
    hosted.isReading = false;
    hosted.known.isPending = false;
    // With sdpFailures at 2 and an sdp that would otherwise succeed, two reads fail, raising
    // failures to 1 and 2, and the third succeeds and sets it back to 0.
    const bool fails = hosted.device.sdp == Sdp::fails || hosted.device.sdpFailures > 0;
    if (hosted.device.sdpFailures > 0) --hosted.device.sdpFailures;
    if (fails) {
        ++hosted.known.failures;
        return;
    }
    hosted.known.failures = 0;
    // Bytes that can't be decoded count as a successful read with no records.
    hosted.known.records =
        SdpRecord::decodeLists(hosted.device.records).value_or(std::vector<SdpRecord>{});
}

void SimulatedClassicPlatform::connect(const std::string& address, std::uint8_t channel,
                                       Opened opened) {
    std::optional<OwnedDescriptor> result;
    {
        std::lock_guard guard(lock_);
        Hosted* hosted = find(address);
        // Attempts are counted whatever their outcome, including silent ones, for which opened is
        // not called at all.
        if (hosted) ++hosted->opens;
        if (hosted && hosted->device.open == Open::silent) return;
        // For an unknown address this is an empty iterator that must not be compared; the
        // condition below tests hosted first.
        const auto peer = hosted ? hosted->device.peers.find(channel)
                                 : std::map<std::uint8_t, std::shared_ptr<Peer>>::iterator{};
        if (hosted && hosted->device.paired.isConnected && hosted->device.open == Open::completes &&
            peer != hosted->device.peers.end() && peer->second->isPowered()) {
            int pair[2];
            // A failing socketpair() leaves result empty, which the caller sees as a refused
            // channel.
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) == 0) {
                streams_.push_back(std::make_shared<Stream>(
                    Stream{address, channel, OwnedDescriptor(pair[1]), peer->second}));
                result.emplace(pair[0]);
            }
        }
    }
    wake();
    // Posted even on refusal, so opened doesn't run inside connect() or under lock_.
    executor_->post([opened = std::move(opened), result = std::move(result)]() mutable {
        opened(std::move(result));
    });
}

ClassicPlatform::WatchId SimulatedClassicPlatform::watch(int fd, std::function<void()> onReadable) {
    WatchId id = 0;
    {
        std::lock_guard guard(lock_);
        // Ids count upward and are not handed out again, so a job still posted for a removed watch
        // can't reach a newer one.
        id = ++lastWatch_;
        watches_[id] = Watch{fd, std::move(onReadable)};
    }
    wake();
    return id;
}

void SimulatedClassicPlatform::unwatch(WatchId watch) {
    {
        std::lock_guard guard(lock_);
        watches_.erase(watch);
    }
    wake();
}

void SimulatedClassicPlatform::serve() {
    for (;;) {
        // The order in polled is fixed: the wake descriptor, then the watches, then the streams.
        // With two watches, the first stream is polled[3].
        std::vector<pollfd> polled{{wakeFd_.get(), POLLIN, 0}};
        std::vector<WatchId> watched;
        std::vector<std::shared_ptr<Stream>> served;
        {
            std::lock_guard guard(lock_);
            if (isStopping_) return;
            for (const auto& [id, w] : watches_) {
                // A watch whose callback is still to run is left out. Its descriptor stays
                // readable until the callback reads it, so poll() would return again and again and
                // post more jobs.
                if (w.isPosted) continue;
                polled.push_back({w.fd, POLLIN, 0});
                watched.push_back(id);
            }
            for (const auto& stream : streams_) {
                polled.push_back({stream->end.get(), POLLIN, 0});
                // The shared reference keeps the descriptor open during poll(), even if hangUp()
                // removes the stream meanwhile.
                served.push_back(stream);
            }
        }
        if (::poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) return;
        if (polled[0].revents != 0) {
            // Reading sets the counter back to zero; otherwise the next poll() would return at
            // once.
            std::uint64_t count = 0;
            (void)!::read(wakeFd_.get(), &count, sizeof count);
        }
        std::lock_guard guard(lock_);
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (polled[1 + i].revents == 0) continue;
            // unwatch() may have run while poll() slept.
            const auto it = watches_.find(watched[i]);
            if (it == watches_.end()) continue;
            it->second.isPosted = true;
            executor_->post([this, id = watched[i]] {
                std::function<void()> onReadable;
                {
                    std::lock_guard inner(lock_);
                    const auto w = watches_.find(id);
                    if (w == watches_.end()) return;
                    onReadable = w->second.onReadable;
                }
                // Called without lock_, so the callback may call unwatch(), even for its own
                // watch. That is why the watch is looked up again afterwards.
                onReadable();
                {
                    std::lock_guard inner(lock_);
                    if (const auto w = watches_.find(id); w != watches_.end())
                        w->second.isPosted = false;
                }
                // Puts the descriptor back into the polled set; bytes the callback left unread
                // then bring another call.
                wake();
            });
        }
        for (std::size_t i = 0; i < served.size(); ++i) {
            if (polled[1 + watched.size() + i].revents == 0) continue;
            const auto& stream = served[i];
            Bytes bytes(4096);
            const ssize_t n = ::recv(stream->end.get(), bytes.data(), bytes.size(), MSG_DONTWAIT);
            // Nothing to read after all; the stream stays for the next round.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            // Zero means that the caller closed its end; this and a real error end the stream.
            if (n <= 0) {
                std::erase(streams_, stream);
                continue;
            }
            bytes.resize(static_cast<std::size_t>(n));
            // The peer runs under lock_, so it must not call methods of this platform that take
            // the lock.
            for (const Bytes& answer : stream->peer->received(bytes))
                (void)::send(stream->end.get(), answer.data(), answer.size(), MSG_NOSIGNAL);
            // Tested after the answers are sent, so a peer that powers off on a request can still
            // reply before its channel closes.
            if (!stream->peer->isPowered()) std::erase(streams_, stream);
        }
    }
}

}  // namespace cobaltine

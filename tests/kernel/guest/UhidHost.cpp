/*
 * Creates a kernel HID device from an emulated one and serves it until destruction. The
 * constructor sends the descriptor and identity, then starts a thread in which run() turns kernel
 * requests into calls on the device and writes back the replies. Input reports take the other way,
 * from the thread that calls input() straight to the kernel. An fd_ of -1 means that no device was
 * created; input() then returns false and the destructor does nothing.
 */
#include "tests/kernel/guest/UhidHost.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cobaltine::kernelbench {

namespace {

// Every event goes to uhid as one whole struct in a single write; a short write counts as failure.
bool send(int fd, const uhid_event& event) {
    return ::write(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
}

// Leaves the last byte alone and writes no terminator, so the target must already be zeroed.
// Longer text is cut: a 128-byte field takes 127 bytes.
void copyText(std::uint8_t* to, std::size_t size, const std::string& text) {
    std::memcpy(to, text.data(), std::min(size - 1, text.size()));
}

}  // namespace

UhidHost::UhidHost(std::shared_ptr<EmulatedHidDevice> device, Identity identity)
    : device_(std::move(device)) {
    const int fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    const Bytes descriptor = device_->properties().reportDescriptor;
    // On the heap because the struct has room for a descriptor or report of 4096 bytes.
    auto event = std::make_unique<uhid_event>();
    std::memset(event.get(), 0, sizeof *event);
    event->type = UHID_CREATE2;
    auto& create = event->u.create2;
    copyText(create.name, sizeof create.name, identity.name);
    copyText(create.uniq, sizeof create.uniq, identity.uniq);
    // The size is capped first and then used for the copy, so a longer descriptor is cut to what
    // rd_data holds.
    create.rd_size = static_cast<std::uint16_t>(
        std::min<std::size_t>(descriptor.size(), HID_MAX_DESCRIPTOR_SIZE));
    std::memcpy(create.rd_data, descriptor.data(), create.rd_size);
    create.bus = identity.bus;
    create.vendor = identity.vendorID;
    create.product = identity.productID;
    if (!send(fd, *event)) {
        ::close(fd);
        return;
    }
    // Both descriptors are set before the thread starts, because run() reads them without a lock.
    fd_ = fd;
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
}

// The thread is woken through the eventfd and joined first, so it no longer polls or answers when
// the device is destroyed and the descriptors are closed.
UhidHost::~UhidHost() {
    if (fd_ < 0) return;
    const std::uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
    thread_.join();
    uhid_event event{};
    event.type = UHID_DESTROY;
    (void)send(fd_, event);
    ::close(fd_);
    ::close(stop_);
}

bool UhidHost::input(ByteView report) {
    // A report that is too long is refused, not cut.
    if (fd_ < 0 || report.size() > UHID_DATA_MAX) return false;
    auto event = std::make_unique<uhid_event>();
    std::memset(event.get(), 0, sizeof *event);
    event->type = UHID_INPUT2;
    event->u.input2.size = static_cast<std::uint16_t>(report.size());
    std::memcpy(event->u.input2.data, report.data(), report.size());
    return send(fd_, *event);
}

void UhidHost::run() {
    auto event = std::make_unique<uhid_event>();
    auto reply = std::make_unique<uhid_event>();
    while (true) {
        pollfd fds[2] = {{.fd = fd_, .events = POLLIN, .revents = 0},
                         {.fd = stop_, .events = POLLIN, .revents = 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Stopping comes before any waiting request, so requests still queued at that point stay
        // unanswered.
        if ((fds[1].revents & POLLIN) != 0) return;
        if (::read(fd_, event.get(), sizeof *event) <= 0) continue;
        // The reply is reused for each request, so it is cleared to keep an earlier error or data
        // out of the next answer.
        std::memset(reply.get(), 0, sizeof *reply);
        switch (event->type) {
            case UHID_GET_REPORT: {
                ++requests_;
                const auto& ask = event->u.get_report;
                reply->type = UHID_GET_REPORT_REPLY;
                auto& answer = reply->u.get_report_reply;
                // The kernel matches the reply to its waiting request by this id.
                answer.id = ask.id;
                // The request does not say how much the caller reads: the kernel cuts the answer.
                const std::size_t room = UHID_DATA_MAX - 1;
                // Any type other than feature is read as an input report. The room is one byte
                // short of the maximum so that the id byte added for report 0 still fits.
                auto got = ask.rtype == UHID_FEATURE_REPORT ? device_->getFeature(ask.rnum, room)
                                                            : device_->getInput(ask.rnum, room);
                if (!got) {
                    answer.err = EIO;
                } else {
                    // usbhid keeps the id byte of report 0 in front of what the device sent.
                    if (ask.rnum == 0) got->insert(got->begin(), 0);
                    answer.size = static_cast<std::uint16_t>(
                        std::min<std::size_t>(got->size(), UHID_DATA_MAX));
                    std::memcpy(answer.data, got->data(), answer.size);
                }
                (void)send(fd_, *reply);
                break;
            }
            case UHID_SET_REPORT: {
                ++requests_;
                const auto& set = event->u.set_report;
                // A view into the event buffer, valid only until the next read fills it again.
                ByteView report(set.data, std::min<std::size_t>(set.size, UHID_DATA_MAX));
                // Report 0 reaches the device without the byte that named it.
                if (set.rnum == 0 && !report.empty()) report = report.subspan(1);
                const auto done = set.rtype == UHID_FEATURE_REPORT
                                      ? device_->setFeature(set.rnum, report)
                                      : device_->output(set.rnum, report);
                reply->type = UHID_SET_REPORT_REPLY;
                reply->u.set_report_reply.id = set.id;
                reply->u.set_report_reply.err = done ? 0 : EIO;
                (void)send(fd_, *reply);
                break;
            }
            case UHID_OUTPUT: {
                ++requests_;
                const auto& out = event->u.output;
                ByteView report(out.data, std::min<std::size_t>(out.size, UHID_DATA_MAX));
                // The first byte names the report: 00 b2 01 reaches the device as report 0 with b2
                // 01, while 10 b2 goes as report 0x10 with both bytes. Output events get no reply.
                if (!report.empty())
                    (void)device_->output(report[0], report[0] == 0 ? report.subspan(1) : report);
                break;
            }
            default:
                break;  // start, stop, open, close
        }
    }
}

}  // namespace cobaltine::kernelbench

#pragma once
// ViaEmulator: a simulated VIA keyboard, on its cable or behind Keychron's wireless receiver. It
// keeps a keymap of n layers of 288 bytes (8 rows of 18 big-endian keycodes; at first the B1 Pro's
// own: each key of its drawing the keycode of its legend, "Mac", its function layer with the
// media keys, "Win", its function layer), its firmware text,
// protocol version, layer count, base layer, a 6-byte sleep record (whose outer bytes it keeps
// as written) and a press/release debounce pair, and answers every VIA order and setting from
// that state, as the protocol's tables describe them.
//
// Two faces. Seen from the driver it is a ReportTransport: a written request queues its reply,
// which the next receive takes. A request it leaves unanswered makes that receive wait out its
// time on the `elapse` hook (tests move a fake clock there) and time out. As a ReportEmulator,
// EmulatedReportDevice hosts it as a HID node: once that host has set its sink, every reply goes
// there as an input report instead of to the inbox.
//
// Like a keyboard it refuses what it cannot take: a request that is not 32 bytes gets no answer,
// an unknown command byte is answered 0xFF, a key outside the matrix or a keymap read of more
// than 28 bytes is answered 0xFF (keymap bytes beyond its layers read as zeros), a settings request
// it does not know answers a non-zero status; none of them changes the keyboard. Faults are set on
// purpose: unhandled or silent commands, stale replies, replies without the request's prefix, a
// failing settings status, writes that do not stick or are clamped, and a power cut after k writes.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emulators/hid/EmulatedReportDevice.h"
#include "peripherals/contract/ReportTransport.h"

namespace cobaltine::via {

class ViaEmulator final : public ReportTransport, public ReportEmulator {
  public:
    // Keychron's wireless receiver: which keyboard it says is linked to it.
    struct Receiver {
        int vendorID = 0x3434;
        int productID = 0x071B;
        bool isLinked = true;
    };

    struct Model {
        std::string name = "Keychron B1 Pro";
        int vendorID = 0x3434;
        int productID = 0x071B;  // on the cable; the receiver's own id behind a receiver
        std::string serialNumber{};
        std::string firmware = "1.0.2";
        std::uint16_t protocolVersion = 0x000C;
        int layers = 4;
        std::uint8_t baseLayer = 0;
        // Behind a receiver; none on the cable.
        std::optional<Receiver> receiver{};
        // On the cable: whether the receiver's question (0xB2) is answered 0xFF or not at all.
        bool answersReceiverState = false;

        // A B1 Pro on its cable, and the same keyboard through its receiver (product 0x0F1B).
        [[nodiscard]] static Model b1ProWired();
        [[nodiscard]] static Model b1ProReceiver();
        // A VIA keyboard of another vendor, for the read-only driver.
        [[nodiscard]] static Model otherVendor();
    };

    struct Faults {
        std::set<std::uint8_t> unhandled{};      // commands answered 0xFF
        std::set<std::uint8_t> silent{};         // commands not answered at all
        std::set<std::uint8_t> stale{};          // commands whose answer follows a stale reply
        std::set<std::uint8_t> withoutPrefix{};  // commands answered without the request's prefix
        std::optional<std::uint8_t> settingsStatus{};  // a status other than 0 for every setting
        bool losesKeys = false;                        // setKey acknowledged but not stored
        std::optional<int> sleepLimit{};               // idle seconds stored at most this
        std::optional<std::uint8_t> debounceLimit{};   // debounce times stored at most this
        // The power goes after this many writes are stored: from then on nothing answers.
        std::optional<int> powerCutAfter{};
        // Another program's keymap, stored just before the next single key read is answered.
        std::optional<Bytes> keymapBeforeKeyRead{};
    };

    ViaEmulator();  // a B1 Pro on its cable
    explicit ViaEmulator(Model model);

    [[nodiscard]] const Model& model() const { return model_; }
    void setFaults(Faults faults);
    // Where the emulator waits out a receive it has no answer for.
    void setElapse(std::function<void(Seconds)> elapse);
    // The power comes back after a cut: what was stored before it stays.
    void powerCycle();
    [[nodiscard]] bool isPowered() const;

    // The keymap buffer, the sleep record (6 bytes) and the debounce pair as stored.
    [[nodiscard]] Bytes keymap() const;
    void setKeymap(Bytes keymap);  // cut or padded to the layers' size
    [[nodiscard]] Bytes sleepRecord() const;
    void setSleepRecord(Bytes record);  // cut or padded to 6 bytes
    [[nodiscard]] std::pair<std::uint8_t, std::uint8_t> debounce() const;
    void setDebounce(std::uint8_t press, std::uint8_t release);
    [[nodiscard]] int writesStored() const;
    // Every request written, in order.
    [[nodiscard]] std::vector<Bytes> requests() const;

    // ReportTransport
    [[nodiscard]] Status write(ByteView report) override;
    [[nodiscard]] Result<Bytes> receive(Seconds timeout) override;
    void discardPending() override;
    [[nodiscard]] std::optional<Connection> connection() const override;

    // ReportEmulator
    void output(ByteView report) override;
    void setSink(Sink sink) override;
    void elapse(Seconds span) override;

  private:
    // The replies one request gets, in the order they are sent (none, the answer, or a stale
    // reply before it).
    [[nodiscard]] std::vector<Bytes> repliesLocked(ByteView report);
    // Hands replies to the host's sink when one is set, else queues them for `receive`.
    void send(std::vector<Bytes> replies);
    // The answer to one well-formed request; none leaves it unanswered.
    [[nodiscard]] std::optional<Bytes> answer(const Bytes& request);
    [[nodiscard]] std::optional<Bytes> settingsAnswer(Bytes reply);
    // Counts a stored write; false when the power is gone.
    bool stored();

    const Model model_;
    mutable std::mutex lock_;
    Faults faults_;
    std::function<void(Seconds)> elapse_;
    Sink sink_;
    std::deque<Bytes> inbox_;
    std::optional<Bytes> lastReply_;
    Bytes keymap_;
    Bytes sleep_{0x00, 0x00, 0x08, 0x07, 0x00, 0x00};  // 0x0708: 1800 s
    std::uint8_t press_ = 5;
    std::uint8_t release_ = 5;
    int writes_ = 0;
    bool isPowered_ = true;
    std::vector<Bytes> requests_;
};

}  // namespace cobaltine::via

#pragma once
// BragiLink: the one connection of a Corsair device object to its device. Finds out on first use
// whether the interface holds the peripheral itself (wired) or a receiver with the peripheral
// behind it, and which framing the device speaks; opens, reuses and reopens sessions; sends
// requests through the report exchange (1.0 s per answer) and turns answers into data or errors;
// writes batches of property changes and reads them back; takes host control (mode 2) for what
// needs it and always gives it back. The file store runs on top of it (BragiFiles.cpp).
//
// No thread or lock of its own: it runs synchronously on its device object's worker.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "corsair_device/protocol/Bragi.h"
#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/ReadingNotes.h"
#include "peripherals/contract/ReportExchange.h"
#include "peripherals/contract/ReportTransport.h"

namespace cobaltine::corsair {

class BragiLink {
  public:
    // Blocks the calling thread for the span.
    using Pause = std::function<void(Seconds)>;
    // A random 32-bit number from the system's random source.
    using Random = std::function<std::uint32_t()>;

    static constexpr Seconds answerWait{1.0};
    static constexpr Seconds batchDeadline{5.0};
    static constexpr Seconds leaveRetryPause{0.5};
    static constexpr std::size_t largestFile = 4096;
    // Counted file operations one transaction may run before its first write.
    static constexpr int countedOperations = 128;
    static constexpr std::uint16_t firstOwnFile = 0x6D60;
    static constexpr std::uint16_t lastOwnFile = 0x6EEB;
    static constexpr std::uint16_t neverOwnFile = 0x6D91;

    // What a batch write reports.
    enum class Progress {
        done,            // every change written
        rateSet,         // a polling-rate change was answered
        rateUnanswered,  // a polling-rate change got no answer, as from a receiver that restarts
    };

    // The result of opening a file.
    enum class Opening { opened, missing };

    // Whether a file transaction's counted operations are bounded (journal recovery runs
    // uncounted).
    enum class Counting { counted, uncounted };

    // Host control of one target: giving it back.
    class HostControl {
      public:
        HostControl(BragiLink& link, Bragi::Target target) : link_(link), target_(target) {}
        // Writes mode 1 (once more after 0.5 s when that fails), reads it back: `hostControlled`
        // when the device still is not in mode 1.
        [[nodiscard]] Status leave();
        // Leaves when the device reads mode 2; otherwise only forgets the address.
        [[nodiscard]] Status leaveIfHeld();
        // Whether the device dropped host mode (it restarted): its mode no longer reads 2, or it
        // cannot be reached.
        [[nodiscard]] Result<bool> hasRestarted();

      private:
        BragiLink& link_;
        Bragi::Target target_;
    };

    // What the body of `hosted` may do with the peripheral.
    class Hosted {
      public:
        explicit Hosted(BragiLink& link) : link_(link) {}
        // The answer data; none when the device refuses.
        [[nodiscard]] Result<std::optional<Bytes>> read(Bragi::Property property);
        [[nodiscard]] Result<Bytes> contents(std::uint16_t file);
        // Replaces an existing file; never creates one.
        [[nodiscard]] Status replace(std::uint16_t file, ByteView bytes);

      private:
        BragiLink& link_;
    };

    // What the body of a `files` transaction may do: each operation bound to the transaction,
    // with its cache and its count.
    class Files {
      public:
        // The contents read from the device now; an absent file reads empty. Counted.
        [[nodiscard]] Result<Bytes> read(std::uint16_t file);
        // The contents as `read` gives them, or none where no file has the id: an empty file
        // (one whose creation or write was cut as it began) is there, an absent one is not.
        // Counted.
        [[nodiscard]] Result<std::optional<Bytes>> present(std::uint16_t file);
        // Writes the file (creating it when asked and the id is own). Counted.
        [[nodiscard]] Status replace(std::uint16_t file, ByteView bytes, bool creating);
        // The first free own id at or after `from`, not among `besides`.
        [[nodiscard]] Result<std::uint16_t> unused(std::uint16_t from,
                                                   const std::set<std::uint16_t>& besides);
        // Deletes an own file.
        [[nodiscard]] Status remove(std::uint16_t file);
        // Deletes an own file if it is there (even empty); an absent file or one that is not
        // the program's own is left alone.
        [[nodiscard]] Status discard(std::uint16_t file);
        // Whether the file is absent or empty. Counted.
        [[nodiscard]] Result<bool> isFree(std::uint16_t file);
        // What this transaction knows of the file, without device traffic.
        [[nodiscard]] std::optional<Bytes> known(std::uint16_t file) const;
        // The peripheral's property, `width` bytes, read while the transaction holds host mode;
        // none when the device does not answer it. Counted.
        [[nodiscard]] Result<std::optional<std::uint64_t>> number(Bragi::Property property,
                                                                  int width);
        // Writes one change of the peripheral while the transaction holds host mode, as a file
        // write is made; the caller reads it back. Counted.
        [[nodiscard]] Status set(const Bragi::Change& change);

      private:
        friend class BragiLink;
        Files(BragiLink& link, Counting counting) : link_(link), counting_(counting) {}
        // Counts one operation; `failure` past the bound, until the transaction's first write.
        [[nodiscard]] Status count();

        BragiLink& link_;
        Counting counting_;
        int count_ = 0;
        bool hasWritten_ = false;
        std::map<std::uint16_t, Bytes> cache_;
    };

    // `readings` is the device object's and must outlive the link; `length` is one of
    // Bragi::lengths (any other stops the program). `isDirect`: true for a
    // peripheral on its cable, false for a known receiver, none when not known.
    BragiLink(std::shared_ptr<ReportTransport> transport, int length, ReadingNotes& readings,
              std::optional<bool> isDirect,
              std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system(),
              Pause pause = sleeping(), Random random = systemRandom());

    [[nodiscard]] static Pause sleeping();
    // getrandom(2).
    [[nodiscard]] static Random systemRandom();

    [[nodiscard]] std::optional<bool> isDirect() const { return isDirect_; }
    [[nodiscard]] std::optional<Bragi::Framing> framing() const { return framing_; }
    [[nodiscard]] const std::map<std::uint8_t, std::uint8_t>& sessions() const { return sessions_; }
    [[nodiscard]] const std::set<std::uint8_t>& hosted() const { return hosted_; }

    [[nodiscard]] Result<bool> isWired();
    [[nodiscard]] Result<Bragi::Framing> spoken(std::uint8_t address);
    [[nodiscard]] Result<std::uint8_t> session(std::uint8_t address);
    [[nodiscard]] Result<std::uint8_t> opened(std::uint8_t address);
    // One request and its answer; exchange errors fail, a refusal is an outcome.
    [[nodiscard]] Result<Bragi::Outcome> exchange(const Bragi::Request& request,
                                                  Bragi::Framing framing, std::uint8_t session,
                                                  std::uint8_t address);
    // Address, framing and session chosen for the request; a repeatable request refused is sent
    // once more in a new session.
    [[nodiscard]] Result<Bragi::Outcome> attempt(const Bragi::Request& request);
    // `attempt`, with a refusal turned into its PeripheralError.
    [[nodiscard]] Result<Bytes> send(const Bragi::Request& request);
    // Gives host control back first when this link may still hold it at the target.
    [[nodiscard]] Status settle(Bragi::Target target);
    // The property's number of `width` bytes; none when the device does not support it.
    [[nodiscard]] Result<std::optional<std::uint64_t>> number(Bragi::Property property,
                                                              Bragi::Target from, int width);
    // Whether a batch writes back what the device holds (a probe's rewrite).
    enum class Resending { no, yes };
    // Writes a batch of changes (all polling-rate changes, or none) and checks them. A resend
    // reads each property again just before the write, under the host control the write takes:
    // where one holds another value now (a profile or stage the user picked on the device since
    // it was read), nothing is written and the answer is `stale`, host control given back.
    [[nodiscard]] Status apply(const std::vector<Bragi::Change>& changes,
                               Resending resending = Resending::no);

    // Runs `body` with the peripheral in host mode; none (the body not run) when the device does
    // not speak the classic framing or does not read mode 1.
    template <class T>
    [[nodiscard]] Result<std::optional<T>> hosted(const std::function<Result<T>(Hosted&)>& body) {
        std::optional<T> value;
        auto ran = runHosted([&](Hosted& access) -> Status {
            auto result = body(access);
            if (!result) return fail(result.error());
            value = std::move(*result);
            return ok();
        });
        if (!ran) return fail(ran.error());
        if (!*ran) return std::optional<T>{};
        return value;
    }

    // File operations.
    [[nodiscard]] Result<Opening> opening(std::uint16_t file);
    [[nodiscard]] Result<Bytes> boundContents();
    [[nodiscard]] Result<Bytes> contents(std::uint16_t file);
    // The contents; none where the file is absent.
    [[nodiscard]] Result<std::optional<Bytes>> stored(std::uint16_t file);
    [[nodiscard]] Status replace(std::uint16_t file, ByteView bytes, bool creating);
    [[nodiscard]] Result<std::uint16_t> unused(std::uint16_t from,
                                               const std::set<std::uint16_t>& besides);
    [[nodiscard]] Result<bool> isFree(std::uint16_t file);
    // Deletes an own file; `notSupported` (nothing sent) for any other id, which is not the
    // program's to delete.
    [[nodiscard]] Status remove(std::uint16_t file);
    [[nodiscard]] static bool isOwn(std::uint16_t file);
    [[nodiscard]] static bool isMissing(const Bragi::Outcome& outcome);

    // The file-store transaction: the peripheral held in host mode for the whole body.
    template <class T>
    [[nodiscard]] Result<T> files(const std::function<Result<T>(Files&)>& body,
                                  Counting counting = Counting::counted) {
        std::optional<T> value;
        auto ran = runFiles(
            [&](Files& access) -> Status {
                auto result = body(access);
                if (!result) return fail(result.error());
                value = std::move(*result);
                return ok();
            },
            counting);
        if (!ran) return fail(ran.error());
        return std::move(*value);
    }

  private:
    [[nodiscard]] std::uint8_t addressOf(Bragi::Target target) const;
    [[nodiscard]] std::size_t length() const;
    // Bytes of one file write request: the report less the framing header and the 0x00.
    [[nodiscard]] std::size_t chunkSize(Bragi::Framing framing) const;
    [[nodiscard]] Result<std::uint64_t> modeOf(Bragi::Target target);
    // The rule after an operation that took host control: leave (unless the device restarted),
    // then report the operation's error or the give-back's.
    [[nodiscard]] Status giveBack(Bragi::Target target, std::optional<Progress> progress,
                                  Status operation);
    [[nodiscard]] Result<Progress> write(const std::vector<Bragi::Change>& changes,
                                         Bragi::Target target, Bragi::Framing framing);
    [[nodiscard]] Status verify(const std::vector<Bragi::Change>& changes, Bragi::Target target);
    // `stale` where a property of the batch no longer begins with its change's value.
    [[nodiscard]] Status holds(const std::vector<Bragi::Change>& changes, Bragi::Target target);
    // Whether a batch that ended so restarted the device: a rate change, answered or not, where
    // the device no longer reads host mode.
    [[nodiscard]] Result<bool> restarted(Bragi::Target target, Progress progress);
    // `verify` of a polling-rate change that went out: once more after a pause where the device
    // did not answer (just back from its restart); `unverified` where no read shows the rate.
    [[nodiscard]] Status verifyRate(const std::vector<Bragi::Change>& changes,
                                    Bragi::Target target);
    [[nodiscard]] Result<bool> runHosted(const std::function<Status(Hosted&)>& body);
    [[nodiscard]] Status runFiles(const std::function<Status(Files&)>& body, Counting counting);
    [[nodiscard]] Status writeOpenFile(ByteView bytes);

    ReadingNotes& readings_;
    ReportExchange reports_;
    Pause pause_;
    std::optional<bool> isDirect_;
    std::optional<Bragi::Framing> framing_;
    std::map<std::uint8_t, std::uint8_t> sessions_;
    std::set<std::uint8_t> hosted_;
    std::shared_ptr<const MonotonicClock> clock_;
    Random random_;
};

}  // namespace cobaltine::corsair

// The exchange: sends, polls and pauses for each reply sequence, and the discovery of the
// transaction id.
#include <gtest/gtest.h>

#include "razer_protocol/GeneralCommands.h"
#include "tests/razer_device/ChannelFixtures.h"

namespace cobaltine::razer {
namespace {

using testing::Poll;
using testing::repeated;
using testing::ScriptedChannel;

// Runs a channel against scripted replies and checks both the result and the traffic that led to
// it. The script is a callback that is asked once per send and returns the polls answering that
// send. Each table case builds its own ScriptedChannel, so no transaction id or refusal carries
// over from one case to the next. The earlier tests call exchange directly with an echo length and
// a probing flag. The later ones go through resolveTransactionID and send, where the candidates
// 0x1F, 0xFF and 0x3F are tried in turn and the channel keeps the one that is accepted.
struct ExchangeCase {
    std::string name;
    std::vector<std::vector<Poll>> attempts;  // the polls answering each send; the last repeats
    // Decides whether a refusal (status 0x03) is final: with probing it ends the exchange after
    // one send, without it the request is sent up to three times.
    bool probing;
    std::optional<PeripheralError> error;  // none: accepted
    int sends;
    // Counts receives, including those that yield nothing: the silent case still has 3, one per
    // send.
    int polls;
    // One pause goes with each poll and one more separates two attempts, so 3 sends with 18 polls
    // give 18 + 2 = 20.
    int pauses;
};

// The lift-off read repeats its two leading arguments.
const Report liftOffRequest = commands::liftOff().request(0x1F, 1);

TEST(Exchange, RepliesGiveTheirResultAfterTheirSendsPollsAndPauses) {
    const auto busy = Poll::with(0x01);
    const auto accepted = Poll::with(0x02);
    // An attempt polls at most six times, which is why lists that must exhaust it hold six
    // entries. A shorter list runs dry and ends in a transport error: in the last case the third
    // send gets one busy reply and then nothing, giving 1 + 1 + 2 = 4 polls.
    const std::vector<ExchangeCase> cases{
        {"busy five times, then accepted",
         {{busy, busy, busy, busy, busy, accepted}},
         false,
         std::nullopt,
         1,
         6,
         6},
        {"busy always", {repeated(busy, 6)}, false, PeripheralError::busy, 3, 18, 20},
        {"any other status is busy",
         {repeated(Poll::with(0x00), 6)},
         false,
         PeripheralError::busy,
         3,
         18,
         20},
        {"not supported", {{Poll::with(0x05)}}, false, PeripheralError::notSupported, 1, 1, 1},
        {"refused while probing", {{Poll::with(0x03)}}, true, PeripheralError::failure, 1, 1, 1},
        {"refused", {{Poll::with(0x03)}}, false, PeripheralError::failure, 3, 3, 5},
        {"refused, then accepted", {{Poll::with(0x03)}, {accepted}}, false, std::nullopt, 2, 2, 3},
        {"unanswered", {{Poll::with(0x04)}}, false, PeripheralError::timeout, 3, 3, 5},
        {"an earlier command's reply is polled past",
         {{Poll::earlier(), accepted}},
         false,
         std::nullopt,
         1,
         2,
         2},
        {"a wrong echo is polled past",
         {{Poll::misechoed(), accepted}},
         false,
         std::nullopt,
         1,
         2,
         2},
        {"a wrong echo persists",
         {repeated(Poll::misechoed(), 6)},
         false,
         PeripheralError::stale,
         3,
         18,
         20},
        {"only earlier replies",
         {repeated(Poll::earlier(), 6)},
         false,
         PeripheralError::stale,
         3,
         18,
         20},
        {"corrupt", {{Poll::broken()}}, false, PeripheralError::invalidResponse, 3, 3, 5},
        {"silence", {{}}, false, PeripheralError::transport, 3, 3, 5},
        {"the last attempt's error wins",
         {{Poll::with(0x04)}, {Poll::with(0x04)}, {busy}},
         false,
         PeripheralError::transport,
         3,
         4,
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Captured by reference, so it advances with each send and must start at zero for every
        // case.
        std::size_t attempt = 0;
        // The index stops at the last list: a case with one list answers all three sends from it,
        // while "refused, then accepted" uses lists 0 and 1.
        ScriptedChannel scripted(
            [&](const Report&) { return c.attempts[std::min(attempt++, c.attempts.size() - 1)]; });
        // The 2 is the number of leading arguments a reply has to echo; the misechoed cases depend
        // on it being nonzero.
        const auto reply = scripted.channel.exchange(liftOffRequest, 2, c.probing);
        if (c.error) {
            ASSERT_FALSE(reply.has_value());
            EXPECT_EQ(reply.error(), *c.error);
        } else {
            ASSERT_TRUE(reply.has_value());
            EXPECT_EQ(reply->status, 0x02);
            // Also holds for "refused, then accepted": an accepted reply leaves no trace of the
            // refusal before it.
            EXPECT_EQ(scripted.channel.refused(), std::nullopt);
        }
        EXPECT_EQ(scripted.transport->sent().size(), static_cast<std::size_t>(c.sends));
        EXPECT_EQ(scripted.transport->receives(), c.polls);
        EXPECT_EQ(scripted.log.count(), c.pauses);
        // Every pause has the same length, between polls as well as between attempts, so the
        // waiting does not grow with retries.
        for (Seconds pause : scripted.log.pauses)
            EXPECT_EQ(pause, Channel::interval);
    }
}

TEST(Exchange, UnansweredAndRefusedDescribeTheLastMatchingReply) {
    ScriptedChannel unanswered([](const Report&) { return std::vector{Poll::with(0x04)}; });
    EXPECT_EQ(unanswered.channel.exchange(liftOffRequest, 2, false).error(),
              PeripheralError::timeout);
    EXPECT_TRUE(unanswered.channel.isUnanswered());

    // Refused with data size 2: status, size and the first two argument bytes.
    ScriptedChannel refused([](const Report&) { return std::vector{Poll::with(0x03, 2)}; });
    // Probing keeps this to a single send, so the refusal recorded below comes from the first
    // reply.
    EXPECT_EQ(refused.channel.exchange(liftOffRequest, 2, true).error(), PeripheralError::failure);
    EXPECT_FALSE(refused.channel.isUnanswered());
    EXPECT_EQ(refused.channel.refused(), (Bytes{0x03, 0x02, 0x00, 0x04}));

    // A later attempt that sees only an earlier command's reply keeps the refusal.
    std::size_t attempt = 0;
    // The first send is refused and the two that follow see only stale replies. The returned error
    // follows the last attempt, whereas refused() follows the last reply that belonged to the
    // request, so the two differ here.
    ScriptedChannel kept([&](const Report&) {
        return attempt++ == 0 ? std::vector{Poll::with(0x03, 2)} : repeated(Poll::earlier(), 6);
    });
    EXPECT_EQ(kept.channel.exchange(liftOffRequest, 2, false).error(), PeripheralError::stale);
    EXPECT_EQ(kept.channel.refused(), (Bytes{0x03, 0x02, 0x00, 0x04}));
}

TEST(Exchange, NoEchoAcceptsAReplyOfAnyTransactionID) {
    const Report request = commands::firmware().request(0x1F, 1);
    ScriptedChannel scripted([](const Report&) { return std::vector{Poll::with(0x02)}; });
    // The answer is built from the sent bytes, so it matches the request in everything but the
    // status and the transaction id set below.
    scripted.transport->respond([](ByteView sent) {
        Report answer = *Report::make(sent);
        answer.status = 0x02;
        answer.transactionID = 0x77;
        return std::vector<Bytes>{answer.bytes()};
    });
    // With an echo length of 0 the id is not compared either: the request went out with 0x1F and
    // the reply carrying 0x77 is taken.
    const auto reply = scripted.channel.exchange(request, 0, false);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->transactionID, 0x77);
}

struct DiscoveryCase {
    std::string name;
    // A candidate without an entry gets no polls at all, which the channel sees as silence.
    std::map<std::uint8_t, std::vector<Poll>> byID;  // polls answering each candidate
    Result<std::uint8_t> result;
    // A candidate that times out or stays busy costs three sends and an accepted one costs one, so
    // success on the third candidate takes 3 + 3 + 1 = 7.
    int sends;
};

TEST(Exchange, DiscoveryTriesTheCandidatesInOrder) {
    // Six entries fill a whole attempt, so the candidate fails as busy and not as silence after a
    // short list.
    const auto busy = repeated(Poll::with(0x01), 6);
    const std::vector<Poll> unanswered{Poll::with(0x04)};
    const std::vector<Poll> accepted{Poll::with(0x02)};
    // The failing cases fix which error is reported: busy gives way to a timeout or an invalid
    // response, whether that came before or after it.
    const std::vector<DiscoveryCase> cases{
        {"answers 0x1F", {{0x1F, accepted}}, 0x1F, 1},
        {"answers only 0xFF", {{0x1F, unanswered}, {0xFF, accepted}}, 0xFF, 4},
        {"answers only 0x3F", {{0x1F, busy}, {0xFF, busy}, {0x3F, accepted}}, 0x3F, 7},
        {"all time out",
         {{0x1F, unanswered}, {0xFF, unanswered}, {0x3F, unanswered}},
         fail(PeripheralError::timeout),
         9},
        {"busy, busy, invalid",
         {{0x1F, busy}, {0xFF, busy}, {0x3F, {Poll::broken()}}},
         fail(PeripheralError::invalidResponse),
         9},
        {"timeout, busy, busy",
         {{0x1F, unanswered}, {0xFF, busy}, {0x3F, busy}},
         fail(PeripheralError::timeout),
         9},
        {"busy, timeout, busy",
         {{0x1F, busy}, {0xFF, unanswered}, {0x3F, busy}},
         fail(PeripheralError::timeout),
         9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedChannel scripted([&](const Report& request) {
            const auto found = c.byID.find(request.transactionID);
            return found == c.byID.end() ? std::vector<Poll>{} : found->second;
        });
        EXPECT_EQ(scripted.channel.resolveTransactionID(), c.result);
        EXPECT_EQ(scripted.transport->sent().size(), static_cast<std::size_t>(c.sends));
        // Discovery sends the same command for every candidate and every retry; only the
        // transaction id changes.
        for (const Report& request : scripted.sent()) {
            EXPECT_EQ(request.commandClass, 0x00);
            EXPECT_EQ(request.commandID, 0x81);
        }
        // The id is stored only on success. A failed discovery must leave it empty, or later
        // commands would use an id that was never accepted.
        EXPECT_EQ(scripted.channel.transactionID(),
                  c.result ? std::optional(*c.result) : std::nullopt);
    }
}

TEST(Exchange, TheDiscoveredIDServesEveryLaterCommand) {
    ScriptedChannel scripted([](const Report& request) {
        // Only 0xFF is accepted, so the first candidate has to time out before discovery reaches
        // it.
        return std::vector{Poll::with(request.transactionID == 0xFF ? 0x02 : 0x04)};
    });
    // The first command triggers discovery; the second finds the id already stored and adds just
    // one send.
    ASSERT_TRUE(scripted.channel.send(commands::idleSeconds()).has_value());
    ASSERT_TRUE(scripted.channel.send(commands::lowBatteryPercent()).has_value());
    const auto sent = scripted.sent();
    ASSERT_EQ(sent.size(), 6u);  // three for 0x1F, one for 0xFF, then the two commands
    EXPECT_EQ(sent[3].transactionID, 0xFF);
    // Index 4 is the first command itself, sent after the four discovery requests at indexes 0 to
    // 3.
    EXPECT_EQ(sent[4].commandID, 0x83);
    EXPECT_EQ(sent[4].transactionID, 0xFF);
    EXPECT_EQ(sent[5].transactionID, 0xFF);
}

// Unlike a timeout or a busy reply, a failed send does not move discovery on to 0xFF and 0x3F,
// since another id would not help a transport that cannot send.
TEST(Exchange, ASendThatFailsEndsDiscoveryAtTheFirstCandidate) {
    ScriptedChannel scripted([](const Report&) { return std::vector{Poll::with(0x02)}; });
    scripted.transport->failSends(FakeControlTransport::silence());
    EXPECT_EQ(scripted.channel.resolveTransactionID(), fail(PeripheralError::transport));
    // Three attempts of the first candidate: two pauses between them, nothing polled.
    EXPECT_EQ(scripted.log.count(), 2);
    EXPECT_EQ(scripted.transport->receives(), 0);
    EXPECT_EQ(scripted.channel.transactionID(), std::nullopt);
}

TEST(Exchange, AFailedDiscoveryIsRepeatedByTheNextCommand) {
    // The script reads this by reference at each send, so flipping it between the two commands
    // changes the replies of the same channel.
    bool isAwake = false;
    ScriptedChannel scripted(
        [&](const Report&) { return std::vector{Poll::with(isAwake ? 0x02 : 0x04)}; });
    // The caller gets the timeout as the error of its own command, although it is discovery that
    // found no id.
    EXPECT_EQ(scripted.channel.send(commands::firmware()).error(), PeripheralError::timeout);
    isAwake = true;
    EXPECT_TRUE(scripted.channel.send(commands::firmware()).has_value());
    // Discovery starts over from the first candidate, so the earlier timeout of 0x1F does not rule
    // it out.
    EXPECT_EQ(scripted.channel.transactionID(), 0x1F);
}

}  // namespace
}  // namespace cobaltine::razer

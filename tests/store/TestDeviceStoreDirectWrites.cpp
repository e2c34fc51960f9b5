// The writes that run outside the queue but inside the write session (a batch of input
// assignments, a profile operation) wait for a running drain to end.
#include <gtest/gtest.h>

#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

using Combined = FakeDevice<PointerDevice, ProfileDevice, InputArchiveDevice>;

// A mouse with pointer settings, on-board profiles and an input map, every setting editable.
struct DirectFixture : WriteFixture {
    DirectFixture() : DirectFixture(scripted()) {}

  private:
    explicit DirectFixture(const std::shared_ptr<FakeScript>& given)
        : WriteFixture(editable(settings()), std::make_shared<Combined>(given), given) {}
    static std::shared_ptr<FakeScript> scripted() { return profiledMouseScript(); }
    static std::vector<Stored> settings() {
        std::vector<Stored> all = mouseSettings();
        all.push_back(Stored::activeProfile);
        all.push_back(Stored::inputs);
        return all;
    }
};

// Whether the store task succeeded, once it ended.
template <class T>
Task<void> succeeded(Task<T> task, std::shared_ptr<std::optional<bool>> out) {
    const T value = co_await std::move(task);
    *out = static_cast<bool>(value);
}

struct DirectWrite {
    const char* name;
    std::string call;  // what the device receives
    std::function<Task<void>(DeviceStore&, std::shared_ptr<std::optional<bool>>)> start;
};

const std::vector<DirectWrite>& directWrites() {
    static const std::vector<DirectWrite> writes{
        {"a batch of input assignments", "setInput(1,set:1)",
         [](DeviceStore& store, std::shared_ptr<std::optional<bool>> out) {
             return succeeded(store.setInputs({{1, InputAction::disabled()}}, 1), std::move(out));
         }},
        {"a profile operation", "activateProfile(2)",
         [](DeviceStore& store, std::shared_ptr<std::optional<bool>> out) {
             return succeeded(
                 store.manageProfile([](ProfileDevice& p) { return p.activateProfile(2); }),
                 std::move(out));
         }},
    };
    return writes;
}

// The drain's DPI write and the direct write, as the device received them.
std::vector<std::string> written(FakeScript& script, const std::string& call) {
    std::vector<std::string> sent;
    for (const std::string& each : script.callsSoFar())
        if (each == "setDPI(1200,none)" || each == call) sent.push_back(each);
    return sent;
}

// A drain writing the DPI holds the session, the device not answering yet; the direct write
// then starts and waits.
std::shared_ptr<std::optional<bool>> waitingBehindTheDrain(DirectFixture& f,
                                                           const DirectWrite& write) {
    f.script->hang("setDPI");
    f.store->setDPI(1200, std::nullopt);
    EXPECT_TRUE(f.runUntilHanging("setDPI"));
    auto done = std::make_shared<std::optional<bool>>();
    spawn(f.executor, write.start(*f.store, done));
    f.executor.runUntilIdle();
    return done;
}

}  // namespace

TEST(DeviceStoreDirectWrites, AWaitingWriteIsWokenWhenTheDrainEnds) {
    for (const DirectWrite& write : directWrites()) {
        SCOPED_TRACE(write.name);
        DirectFixture f;
        const auto done = waitingBehindTheDrain(f, write);
        // Nothing looks again on a timer: the wait costs nothing while drains go on.
        EXPECT_EQ(f.executor.pendingTimers(), 0u);
        EXPECT_FALSE(done->has_value());
        f.script->release("setDPI");
        // The store's clock stands still: only the drain's end lets it go on.
        ASSERT_TRUE(f.executor.runUntil([&] { return done->has_value(); }, Seconds{5}));
        EXPECT_EQ(*done, std::optional(true));
        EXPECT_EQ(written(*f.script, write.call),
                  (std::vector<std::string>{"setDPI(1200,none)", write.call}));
    }
}

TEST(DeviceStoreDirectWrites, AWaitingWriteEndsWithTheStore) {
    for (const DirectWrite& write : directWrites()) {
        SCOPED_TRACE(write.name);
        DirectFixture f;
        const auto done = waitingBehindTheDrain(f, write);
        f.store.reset();
        f.executor.runUntilIdle();
        // It ended unwritten, and nothing of it is left to wake.
        EXPECT_EQ(*done, std::optional(false));
        EXPECT_EQ(f.executor.pendingTimers(), 0u);
        // The drain's device answers late; the drain ends without touching the store.
        f.script->release("setDPI");
        EXPECT_TRUE(f.executor.runPosted(Seconds{5}));
        f.executor.runUntilIdle();
        EXPECT_EQ(written(*f.script, write.call), std::vector<std::string>{"setDPI(1200,none)"});
    }
}

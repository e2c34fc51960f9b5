// The running profile a restore's journal keeps, in its on-disk form, read strictly.
#include <gtest/gtest.h>

#include <string_view>

#include "logitech_device/protocol/RunningNote.h"

namespace cobaltine::logitech {
namespace {

Bytes textBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

TEST(RunningNote, IsOneJsonMemberReadBackWithinTheUserProfiles) {
    // The written form has no spaces, though reading accepts them between the tokens.
    EXPECT_EQ(RunningNote{2}.bytes(), textBytes(R"({"running":2})"));
    for (int profile = 1; profile <= 5; ++profile)
        EXPECT_EQ(RunningNote::make(RunningNote{profile}.bytes(), 5), RunningNote{profile});
    EXPECT_EQ(RunningNote::make(textBytes(R"( { "running" : 3 } )"), 5), RunningNote{3});
    // The limit is 5, so 6 and 0 lie just outside it. The value has to be written as a whole
    // number: 2.0, a quoted 2, true and null are refused, and so is any member besides running.
    for (const std::string_view refused :
         {R"({"running":6})", R"({"running":0})", R"({"running":-1})", R"({"running":"2"})",
          R"({"running":2.0})", R"({"running":true})", R"({"running":null})",
          R"({"running":2,"stage":1})", R"({"runs":2})", R"([2])", R"(2)", "", "{"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(RunningNote::make(textBytes(refused), 5), std::nullopt);
    }
    // A limit of 0 leaves no valid number, so even profile 1 is refused.
    EXPECT_EQ(RunningNote::make(RunningNote{1}.bytes(), 0), std::nullopt) << "no user profiles";
}

}  // namespace
}  // namespace cobaltine::logitech

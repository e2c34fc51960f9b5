#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "runtime/LogCapture.h"

namespace cobaltine {
namespace {

TEST(Log, CapturesLevelsCategoriesAndHidesPrivateValues) {
    LogCapture capture;
    const Log store("deteccion");
    const Log runtime("runtime");
    const std::string name = "Basilisk V3";
    store.notice("abierto {}: {}", Log::privately(name), "hid.control");
    store.info("aviso atendido de {}: {}", Log::privately(name), 3);
    runtime.debug("debug {}", 1.5);
    std::thread([&] { runtime.error("from a worker"); }).join();

    using Level = Log::Level;
    EXPECT_EQ(capture.lines(), (std::vector<LogCapture::Line>{
                                   {Level::default_, "deteccion", "abierto <private>: hid.control"},
                                   {Level::info, "deteccion", "aviso atendido de <private>: 3"},
                                   {Level::debug, "runtime", "debug 1.5"},
                                   {Level::error, "runtime", "from a worker"},
                               }));
    EXPECT_EQ(capture.messages("runtime"),
              (std::vector<std::string>{"debug 1.5", "from a worker"}));
}

TEST(Log, AnInnerCaptureTakesLinesUntilItEnds) {
    LogCapture outer;
    const Log log("runtime");
    {
        LogCapture inner;
        log.notice("inner");
        EXPECT_EQ(inner.messages("runtime"), std::vector<std::string>{"inner"});
    }
    log.notice("outer");
    EXPECT_EQ(outer.messages("runtime"), std::vector<std::string>{"outer"});
}

}  // namespace
}  // namespace cobaltine

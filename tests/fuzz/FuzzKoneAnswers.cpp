// Feeds arbitrary bytes to every Kone Pro Air decoder: input reports as answers to each kind of
// request, the sensor block of an info answer, profile images with their buttons, steady and
// settled copies, and light blocks. Nothing may read out of bounds or abort, and what is decoded
// must encode again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "turtle_beach_device/protocol/KoneLight.h"
#include "turtle_beach_device/protocol/KoneProfile.h"
#include "turtle_beach_device/protocol/KoneRequest.h"
#include "turtle_beach_device/protocol/KoneSensor.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void answer(const Kone::Request& request, ByteView report) {
    const auto answered = request.answer(report);
    if (!answered) return;
    check(report.size() == 64 && report[0] == request.bytes()[0] &&
          report[1] == request.bytes()[1]);
    if (answered->has_value())
        check((*answered)->empty() || ((*answered)->size() == 60 && request.isRead()));
}

void checkLight(const Kone::Light& light) {
    const auto effect = light.effect();
    if (!effect) return;
    // A decoded effect is one the block can hold, and setting it reads back the same.
    Kone::Light copy = light;
    check(copy.set(*effect, {0, 1}));
    check(copy.effect() == effect);
}

void checkProfile(const Kone::Profile& profile, const Kone::Profile& other) {
    check(profile.bytes().size() == Kone::Profile::length);
    for (const bool isLayer : {false, true}) {
        Kone::Profile edited = profile;
        for (const InputEntry& entry : profile.buttons(isLayer)) {
            const bool bound = edited.assign(entry.action, entry.slot, isLayer);
            // Vendor actions keep their bytes exactly.
            if (entry.action.kind() == InputAction::Kind::vendor) check(bound);
        }
        check(edited.buttons(isLayer).size() == 8);
    }
    const Kone::Profile steady = profile.steady();
    check(steady.steady() == steady);
    check(profile.settled(other).steady() == profile.steady());
    checkLight(profile.light());
    const Kone::Sensor sensor = profile.sensor();
    (void)sensor.hertz();
    (void)sensor.idle();
    check(sensor.values().size() == 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    Bytes report(64, 0x00);
    std::copy_n(input.begin(), std::min<std::size_t>(size, 64), report.begin());

    const Kone::Request requests[] = {
        Kone::Request::sync(),       Kone::Request::info(),
        Kone::Request::battery(),    Kone::Request::table(),
        Kone::Request::saving(),     Kone::Request::contents(Kone::Block::shifted),
        *Kone::Request::select(1),   *Kone::Request::activate(5),
        Kone::Request::saving(true), *Kone::Request::entry(3, Bytes(5, 0xEE)),
    };
    for (const auto& request : requests) {
        answer(request, input);
        answer(request, report);
        // The input's bytes behind the request's own prefix, so the answer check is reached.
        Bytes aimed = report;
        aimed[0] = request.bytes()[0];
        aimed[1] = request.bytes()[1];
        answer(request, aimed);
    }

    if (auto sensor = Kone::Sensor::info(input)) {
        check(size >= 38);
        (void)sensor->hertz();
        const auto idle = sensor->idle();
        sensor->setIdle(idle.seconds, idle.effect);
        check(sensor->idle().seconds == idle.seconds);
    }

    Bytes image(Kone::Profile::length, 0x00);
    std::copy_n(input.begin(), std::min(size, image.size()), image.begin());
    Bytes otherImage(Kone::Profile::length, 0x00);
    if (size > image.size())
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(image.size()),
                    std::min(size - image.size(), otherImage.size()), otherImage.begin());
    otherImage[25] = image[25];  // the same effect, so settling copies
    const auto profile = Kone::Profile::make(image);
    const auto other = Kone::Profile::make(otherImage);
    check(profile && other);
    checkProfile(*profile, *other);
    if (auto exact = Kone::Profile::make(input))
        checkProfile(*exact, *other);
    else
        check(size != Kone::Profile::length);

    Kone::Light light;
    std::copy_n(input.begin(), std::min(size, light.bytes.size()), light.bytes.begin());
    checkLight(light);
    return 0;
}

// What an activation loads: activating a stored profile copies every value it keeps per store
// over the settings in effect (store 0), which the device runs. A probe's activation writes back
// the running profile, so it changes nothing only where the settings in effect already hold what
// the profile does.
#include <algorithm>

#include "razer_device/Channel.h"
#include "razer_protocol/ButtonCommands.h"
#include "razer_protocol/GeneralCommands.h"
#include "razer_protocol/LightingCommands.h"
#include "razer_protocol/PointerCommands.h"

namespace cobaltine::razer {

namespace {

constexpr std::uint8_t settingsInEffect = 0;

}  // namespace

Result<std::optional<Bytes>> Channel::storeValue(const Command<Bytes>& read, std::uint8_t store) {
    Bytes arguments = read.arguments;
    if (arguments.empty())
        arguments.push_back(store);
    else
        arguments.front() = store;
    const Command<Bytes> addressed(read.commandClass, read.commandID, read.dataSize,
                                   std::move(arguments), read.echoedArguments, false, read.decode);
    const auto id = resolveTransactionID();
    if (!id) return fail(id.error());
    const auto reply = exchange(addressed.request(*id, store), addressed.echoedArguments, true);
    if (!reply) {
        if (isRefusal(reply.error())) return std::nullopt;
        return fail(reply.error());
    }
    return std::optional(Bytes(reply->arguments.begin(), reply->arguments.begin() + read.dataSize));
}

// The DPI and stages, the wheel switches, the lighting of every zone and, on a mouse, which runs
// its buttons from the settings in effect, every button; each compared apart from its store byte,
// and a value only one of the two answers differs. A keyboard runs its active profile's keys as
// they are, so its keys are left out. The first difference ends the comparison.
Result<bool> Channel::runsOtherThanProfile(std::uint8_t profile) {
    std::vector<Command<Bytes>> reads{commands::dpi().raw(), commands::dpiStages().raw()};
    for (const WheelSetting setting : allCases<WheelSetting>())
        reads.push_back(commands::wheel(setting).raw());
    if (lightingZones_)
        for (const LightingZone zone : *lightingZones_) {
            reads.push_back(commands::brightness(zone).raw());
            reads.push_back(commands::effect(zone).raw());
        }
    if (!isKeyboard_) {
        const auto table = buttonTable(profile);
        if (!table) return fail(table.error());
        if (*table)
            for (const ButtonEntry& entry : (*table)->entries())
                reads.push_back(commands::button(entry.id, profile).raw());
    }
    for (const Command<Bytes>& read : reads) {
        const auto held = storeValue(read, profile);
        if (!held) return fail(held.error());
        const auto running = storeValue(read, settingsInEffect);
        if (!running) return fail(running.error());
        if (held->has_value() != running->has_value()) return true;
        if (*held && !std::equal((*held)->begin() + 1, (*held)->end(), (*running)->begin() + 1,
                                 (*running)->end()))
            return true;
    }
    return false;
}

}  // namespace cobaltine::razer

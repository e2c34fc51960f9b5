// The text of the diagnostic report, line by line.
#include <fmt/format.h>
#include <algorithm>

#include "app/report/DeviceReport.h"

namespace cobaltine {
namespace report_text {

// Lowercase digits with no prefix and no padding: 255 gives "ff" and 10 gives "a".
std::string hex(std::int64_t value) {
    return fmt::format("{:x}", value);
}

std::string boolean(bool value) {
    return value ? "true" : "false";
}

// The separator goes before every item but the first, so an empty list gives an empty text and a
// single item stands alone.
std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += separator;
        text += items[i];
    }
    return text;
}

// Takes any range whose elements std::to_string accepts and keeps its order: 400 and 800 give
// "[400, 800]", an empty range "[]".
template <class Integers>
std::string integerList(const Integers& values) {
    std::vector<std::string> items;
    for (const auto value : values)
        items.push_back(std::to_string(value));
    return "[" + joined(items, ", ") + "]";
}

// Like integerList, but with each text in double quotes, so an empty text still shows as "" inside
// the brackets.
std::string textList(const std::vector<std::string>& texts) {
    std::vector<std::string> items;
    for (const auto& text : texts)
        items.push_back("\"" + text + "\"");
    return "[" + joined(items, ", ") + "]";
}

// The prefix is fixed text around the place's own name; a missing place is written as "nil", which
// keeps the zone visible in the lists built from it.
std::string placeForm(const std::optional<LightZone::Place>& place) {
    if (!place) return "nil";
    return "Optional(Peripherals.LightZone.Place." + std::string(toText(*place)) + ")";
}

std::string pollingForm(const PollingRate& rate) {
    return "PollingRate(options: " + integerList(rate.options()) +
           ", listed: " + integerList(rate.listed()) + ", hertz: " + std::to_string(rate.hertz) +
           ")";
}

std::string setKind(InputSet::Kind kind) {
    return kind == InputSet::Kind::profile ? "profile" : "layer";
}

// A device without a known connection compares unequal to bluetooth, so it counts as false here.
// Both reportedName and header ask this, and they must agree: one leaves out the name, the other
// the manufacturer.
bool isBluetoothUnknown(const DeviceStore::Device& device) {
    return device.connection == Connection::bluetooth && !device.isKnown;
}

// One indented line per interface, with the numeric fields in decimal and the usages in hex.
// Interface 1 with usage page 1, usage 6, sizes 0, 8 and 1, version 273, the control mark, one
// usage and the descriptor bytes 5 and 1 gives "  1 1 6 0 8 1 273 control; 1:6; 0501". The field
// order must match the legend that header writes above these lines.
std::string interfaceLine(const HIDInterface& interface) {
    std::string line = "  " + (interface.number ? std::to_string(*interface.number) : "-");
    for (const int field : {interface.usagePage, interface.usage, interface.featureSize,
                            interface.inputSize, interface.outputSize, interface.version})
        line += " " + std::to_string(field);
    if (interface.isControl) line += " control";
    std::vector<std::string> usages;
    for (const HIDUsage& usage : interface.usages)
        usages.push_back(hex(usage.page) + ":" + hex(usage.usage));
    line += "; " + joined(usages, " ") + "; ";
    // Two digits for every byte, leading zero included, because the bytes follow each other
    // without a separator.
    for (const std::uint8_t byte : interface.descriptor)
        line += fmt::format("{:02X}", byte);
    return line;
}

// The zone's brightness value: its own, else the device-wide one, else 0.
int zoneBrightness(const LightingState& lighting, const LightingState::Zone& zone) {
    if (zone.brightness) return zone.brightness->value;
    if (lighting.brightness) return lighting.brightness->value;
    return 0;
}

}  // namespace report_text

using namespace report_text;

// Writes the shortest decimal form that reads back as the same value, and marks whole numbers as
// fractional: 15 becomes "15.0" while 15.25 stays as it is.
std::string DeviceReport::size(double value) {
    std::string text = fmt::format("{}", value);
    // Only a text made of digits and a minus sign gets the ending; a point, an exponent or "inf"
    // and "nan" contain other characters and pass unchanged.
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

// An unrecognized Bluetooth device is reported by its product number in hex instead of its name;
// every other device keeps its name.
std::string DeviceReport::reportedName(const DeviceStore::Device& device) {
    return isBluetoothUnknown(device) ? hex(device.productID) : device.name;
}

// A list of options prints as "[1, 2, 4]", a range as lower, upper and step: 100 to 3200 in steps
// of 50 gives "100...3200/50".
std::string DeviceReport::allowed(const Adjustable::Allowed& allowed) {
    if (const auto* options = std::get_if<Adjustable::Options>(&allowed))
        return integerList(options->values);
    // Reached only when the variant does not hold Options; std::get throws if it holds something
    // other than a Range.
    const auto& range = std::get<Adjustable::Range>(allowed);
    return fmt::format("{}...{}/{}", range.range.lower, range.range.upper, range.step);
}

// Name, current value, allowed values and unit in that order: value 5 in a range of 0 to 10 by 1
// starts "name=5 0...10/1" and ends with the unit's text.
std::string DeviceReport::entry(std::string_view name, const Adjustable& adjustable) {
    return std::string(name) + "=" + std::to_string(adjustable.value) + " " +
           allowed(adjustable.allowed) + " " + std::string(toText(adjustable.unit));
}

// The entries come by value, so sorting leaves the caller's list alone. Sorting the finished texts
// makes the result independent of the order they were collected in.
std::string DeviceReport::valuesOf(std::vector<std::string> entries) {
    std::ranges::sort(entries);
    return joined(entries, " ");
}

std::string DeviceReport::power(const PowerState& power) {
    std::string text = "power " + values(power.settings);
    // The word "switches" appears only when there is at least one, so the line never ends in an
    // empty list.
    if (!power.switches.empty()) {
        std::vector<std::string> switches;
        for (const auto& [key, isOn] : power.switches)
            switches.push_back(std::string(toText(key)) + "=" + boolean(isOn));
        std::ranges::sort(switches);
        text += " switches " + joined(switches, " ");
    }
    return text;
}

// With two hosts, three slots, one host connected and that one being this computer, the text
// starts "hosts 2 of 3 connected 1 this 1". An unknown slot count is written as "-", which keeps
// it apart from 0.
std::string DeviceReport::hosts(const HostState& hosts) {
    const auto connected = std::ranges::count_if(hosts.hosts, &Host::isConnected);
    const auto here = std::ranges::count_if(hosts.hosts, &Host::isThis);
    std::vector<std::string> actions;
    for (const HostAction action : hosts.actions)
        actions.emplace_back(toText(action));
    std::ranges::sort(actions);
    return fmt::format("hosts {} of {} connected {} this {} actions {}", hosts.hosts.size(),
                       hosts.slots ? std::to_string(*hosts.slots) : "-", connected, here,
                       textList(actions));
}

// Gives counts and overall size rather than each key. The slot numbers are sorted in a local copy,
// and width and height go through size, so whole measures read like "15.0x5.0".
std::string DeviceReport::arrangement(const KeyboardArrangement& arrangement) {
    std::vector<int> slots = arrangement.slots();
    std::ranges::sort(slots);
    return fmt::format("keyboard keys {} clusters {} size {}x{} slots {}", arrangement.keys.size(),
                       arrangement.clusters.size(), size(arrangement.width()),
                       size(arrangement.height()), integerList(slots));
}

// Describes the layout on one line: access, slot counts, sets, the active set, editable kinds and
// finally the labels. Choices, groups and unlabeled slots appear only as counts.
std::string DeviceReport::inputs(const InputLayout& layout) {
    std::string text = "inputs ";
    text += layout.isAccessible() ? "accessible" : "not accessible";
    if (layout.isSoftware()) text += " software";
    text += fmt::format(" slots {} locked {} unlabeled {}", layout.slots().size(),
                        integerList(layout.locked()), layout.unlabeled().size());
    std::vector<std::string> sets;
    for (const InputSet& set : layout.sets()) {
        // Id, kind and ordinal, then the parent's id if there is one: a layer with id 2 and
        // ordinal 1 under set 0 gives "2:layer 1 in 0".
        std::string item = fmt::format("{}:{} {}", set.id, setKind(set.kind), set.ordinal);
        if (set.parent) item += " in " + std::to_string(*set.parent);
        sets.push_back(std::move(item));
    }
    text += " sets [" + joined(sets, ", ") + "] active " +
            (layout.activeSet() ? std::to_string(*layout.activeSet()) : "-");
    std::vector<std::string> editable;
    for (const InputAction::Kind kind : layout.editable())
        editable.emplace_back(toText(kind));
    std::ranges::sort(editable);
    text += fmt::format(" editable {} choices {} groups {}", textList(editable),
                        layout.choices().size(), layout.groups().size());
    std::vector<std::string> names;
    // Walks the slots rather than the label map, so the names follow slot order and a label for a
    // slot the layout does not list is left out. Slots without a label are skipped.
    for (const int slot : layout.slots()) {
        const auto label = layout.labels().find(slot);
        if (label == layout.labels().end()) continue;
        std::string item = std::to_string(slot) + "=" + std::string(toText(label->second.label));
        if (label->second.ordinal) item += " " + std::to_string(*label->second.ordinal);
        names.push_back(std::move(item));
    }
    return text + " names [" + joined(names, ", ") + "]";
}

// Keeps two empty cases apart: "-" means the device has no findings at all, "none" that there are
// findings without a verdict. The list is therefore never empty, and the header line always has
// something after its colon.
std::vector<std::string> DeviceReport::findings(const std::optional<Findings>& findings) {
    if (!findings) return {"-"};
    if (findings->verdicts.empty()) return {"none"};
    std::vector<std::string> items;  // the map keeps the names in ascending order
    for (const auto& [name, verdict] : findings->verdicts)
        items.push_back(name + " " + std::string(toText(verdict)));
    return items;
}

// Collects one text per thing the device state holds, in a fixed order that starts with the kind.
// Optional parts that are absent add nothing, so a missing item means the state had no such value.
// Lighting, wheel and profiles each contribute twice, first in brief and later in more detail. The
// header joins the result into its "detected" line.
std::vector<std::string> DeviceReport::detected(const DeviceStore::Device& device) {
    const DeviceState& state = device.state;
    std::vector<std::string> items;
    switch (device.kind) {
        case PeripheralKind::headset:
            items.emplace_back("headset");
            break;
        case PeripheralKind::keyboard:
            items.emplace_back("keyboard");
            break;
        // Every kind other than headset and keyboard is written as "mouse".
        default:
            items.emplace_back("mouse");
            break;
    }
    // An unknown charging state prints the same as not charging: 80 percent gives "battery 80",
    // and " charging" is added only when the flag is present and true.
    if (device.battery)
        items.push_back("battery " + std::to_string(device.battery->percent) +
                        (device.battery->isCharging.value_or(false) ? " charging" : ""));
    const auto& pointer = state.pointer;
    // The second number appears only when a separate vertical value exists: "dpi 800" or "dpi
    // 800x400".
    if (pointer && pointer->dpi)
        items.push_back("dpi " + std::to_string(*pointer->dpi) +
                        (pointer->vertical ? "x" + std::to_string(*pointer->vertical) : ""));
    if (pointer && pointer->stages) {
        std::vector<int> dpis;
        for (const auto& stage : pointer->stages->stages)
            dpis.push_back(stage.dpi);
        items.push_back("stages " + integerList(dpis));
    }
    if (state.rate) items.push_back("polling " + pollingForm(state.rate->polling));
    // The second number is how many heights are offered, not the highest level; a level that could
    // not be told is written as "unknown", as in "lift-off unknown of 3".
    if (pointer && pointer->liftOff)
        items.push_back(fmt::format(
            "lift-off {} of {}",
            pointer->liftOff->level ? std::to_string(*pointer->liftOff->level) : "unknown",
            pointer->liftOff->heights.size()));
    if (state.profiles)
        items.push_back(fmt::format("profile {} of {}", state.profiles->active,
                                    integerList(state.profiles->stored)));
    // Brightness only; the zones' effects follow in a later item. A zone without a place or a
    // brightness of its own, on a device set to 60, gives "lights nil=60".
    if (state.lighting) {
        std::vector<std::string> zones;
        for (const auto& zone : state.lighting->zones)
            zones.push_back(placeForm(zone.zone.place) + "=" +
                            std::to_string(zoneBrightness(*state.lighting, zone)));
        items.push_back("lights " + joined(zones, " "));
    }
    if (state.indicators) {
        std::vector<std::string> modes;
        for (const IndicatorMode mode : state.indicators->modes)
            modes.push_back("Peripherals.IndicatorMode." + std::string(toText(mode)));
        items.push_back("indicators [" + joined(modes, ", ") + "]");
    }
    // Lists just the names of the wheel settings, whether on or off; the second wheel item below
    // adds their values.
    if (state.wheel) {
        std::vector<std::string> names;
        for (const auto& [setting, isOn] : state.wheel->toggles)
            names.emplace_back(toText(setting));
        std::ranges::sort(names);
        items.push_back("wheel " + textList(names));
    }
    if (state.power) items.push_back(power(*state.power));
    // The key settings are independent optionals, so each is tested by itself and a keyboard may
    // show any mix of them.
    if (state.keys) {
        const auto& keys = *state.keys;
        if (keys.travel.actuation)
            items.push_back("actuation " + std::to_string(*keys.travel.actuation));
        if (keys.travel.rapidTrigger)
            items.push_back(fmt::format("rapid trigger {} {}",
                                        boolean(keys.travel.rapidTrigger->isOn),
                                        keys.travel.rapidTrigger->tenths));
        if (keys.isContinuous) items.push_back("continuous " + boolean(*keys.isContinuous));
        // Without a chosen pair the empty list stands in, so a switched-off setting with no pair
        // reads "snap tap false []".
        if (keys.snapTap)
            items.push_back(
                fmt::format("snap tap {} {}", boolean(keys.snapTap->isOn()),
                            integerList(keys.snapTap->pair().value_or(std::vector<int>{}))));
    }
    if (state.inputs) {
        items.push_back(inputs(*state.inputs));
        // The arrangement belongs to the inputs, so it can appear only after their line.
        if (state.inputs->arrangement()) items.push_back(arrangement(*state.inputs->arrangement()));
    }
    // Effects keep the order the zone lists them in; a zone offering none still appears, with "[]"
    // after its place.
    if (state.lighting) {
        std::vector<std::string> zones;
        for (const auto& zone : state.lighting->zones) {
            std::vector<std::string> kinds;
            for (const EffectOption& option : zone.effects)
                kinds.emplace_back(toText(option.kind()));
            zones.push_back(placeForm(zone.zone.place) + "=" + textList(kinds));
        }
        items.push_back("effects " + joined(zones, " "));
    }
    if (state.sensor) items.push_back("sensor " + values(state.sensor->settings));
    if (state.switches) items.push_back("switches " + values(state.switches->settings));
    // The same settings as in the earlier wheel item, now with their state, such as "name=true";
    // sorted so that the order of the toggles does not matter.
    if (state.wheel) {
        std::vector<std::string> entries;
        for (const auto& [setting, isOn] : state.wheel->toggles)
            entries.push_back(std::string(toText(setting)) + "=" + boolean(isOn));
        std::ranges::sort(entries);
        items.push_back("wheel " + joined(entries, " "));
    }
    if (state.audio) items.push_back("audio " + values(state.audio->settings));
    if (state.profiles) {
        const auto& p = *state.profiles;
        items.push_back(fmt::format("profiles slots {} selectable {} creatable {} deletable {}",
                                    integerList(p.slots), integerList(p.selectable),
                                    integerList(p.creatable), integerList(p.deletable)));
    }
    if (state.hosts) items.push_back(hosts(*state.hosts));
    return items;
}

// Builds the opening lines of the report: program and system versions, the device's identity, the
// caller's detection lines as they come, findings and detected state, then interfaces and pressed
// inputs. Values that are missing are mostly written as "-", so their lines stay in place.
std::vector<std::string> DeviceReport::header(const DeviceStore::Device& device,
                                              const std::vector<HIDInterface>& interfaces,
                                              const std::string& controller,
                                              const std::vector<std::string>& detection,
                                              const std::vector<RawInput>& pressed,
                                              const RunningVersion& running) {
    std::vector<std::string> lines;
    lines.push_back("Cobaltine " + running.version + " (" + running.build.value_or("") + ")");
    std::vector<std::int64_t> system = running.system;
    // Brings the version to exactly three numbers so the indexing below is valid: 6 and 8 become
    // "6.8.0", and a fourth number is dropped. The resize works on a copy, since running is const.
    system.resize(3, 0);
    lines.push_back(fmt::format("Linux {}.{}.{}", system[0], system[1], system[2]));
    lines.push_back("device " + reportedName(device));
    std::string vendor = "vendor " + hex(device.vendorID);
    // The manufacturer is left out when empty, and also for an unrecognized Bluetooth device, as
    // its name is in reportedName.
    if (!device.manufacturer.empty() && !isBluetoothUnknown(device))
        vendor += " " + device.manufacturer;
    lines.push_back(std::move(vendor));
    lines.push_back("product " + hex(device.productID));
    lines.push_back("connection " +
                    (device.connection ? std::string(toText(*device.connection)) : "-"));
    lines.push_back("controller " + controller);
    lines.push_back("firmware " + device.firmware.value_or("-"));
    lines.push_back("known model " + boolean(device.isKnown));
    lines.insert(lines.end(), detection.begin(), detection.end());
    lines.push_back("findings: " + joined(findings(device.findings), ", "));
    lines.push_back("detected: " + joined(detected(device), ", "));
    lines.emplace_back(
        "interfaces (usb interface, usage page, usage, feature size, input size, output size, "
        "version; usages; descriptor):");
    std::vector<std::string> described;
    for (const HIDInterface& interface : interfaces)
        described.push_back(interfaceLine(interface));
    // Sorted as text, so the order the interfaces were found in does not affect the report.
    // Numbers compare by character: interface 10 comes before 2, and "-" before both.
    std::ranges::sort(described);
    lines.insert(lines.end(), described.begin(), described.end());
    // The count is written even when it is 0. The inputs below keep the order they were given in,
    // since that order is part of what was recorded.
    lines.push_back("pressed (usage page, usage): " + std::to_string(pressed.size()));
    // Page and usage are decimal here, unlike the hex usages of the interface lines; page 1, usage
    // 48 in the negative direction gives "  1 48 -".
    for (const RawInput& input : pressed)
        lines.push_back(
            fmt::format("  {} {}{}", input.page, input.usage, input.isNegative ? " -" : ""));
    return lines;
}

}  // namespace cobaltine

// The built-in translation tables against the list of keys the application shows, with the
// arguments each key is given.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/kit/AppearancePreference.h"
#include "app/localization/LanguageCode.h"
#include "app/localization/Placeholder.h"
#include "app/localization/TranslationTables.h"
#include "peripherals/device/AudioSetting.h"
#include "peripherals/device/Connection.h"
#include "peripherals/device/HostAction.h"
#include "peripherals/device/IndicatorMode.h"
#include "peripherals/device/LiftOffState.h"
#include "peripherals/device/LightEffect.h"
#include "peripherals/device/LightZone.h"
#include "peripherals/device/NamedLevel.h"
#include "peripherals/device/PowerSetting.h"
#include "peripherals/device/PowerSwitch.h"
#include "peripherals/device/SensorSetting.h"
#include "peripherals/device/SwitchSetting.h"
#include "peripherals/device/WheelSetting.h"
#include "peripherals/input/ConsumerUsage.h"
#include "peripherals/input/DeviceAction.h"
#include "peripherals/input/InputGroup.h"
#include "peripherals/input/KeyFunction.h"
#include "peripherals/input/MouseButton.h"
#include "peripherals/input/SlotLabel.h"
#include "peripherals/input/SystemControl.h"
#include "peripherals/input/WheelRole.h"
#include "peripherals/policies/JournalFailure.h"
#include "peripherals/policies/Lock.h"

namespace cobaltine {
namespace {

// Every key a view looks up, with the types of the arguments it passes, in order: 'd' an integer,
// 's' a string, 'f' a decimal number shown to one decimal. Keys built from a prefix and a raw name
// are listed in full.
struct ListedKey {
    // Compared whole and with case, so it must be spelled exactly as in the tables. The view
    // refers to a string literal and stays valid for the whole run.
    std::string_view key;
    // The position of a letter is the index of the argument, counted from 0: "sd" means that
    // argument 0 is a string and argument 1 an integer, which a text may reach as "%s" and "%d" or
    // as "%1$s" and "%2$d". An empty string means that the text may hold no placeholder at all.
    std::string_view arguments;
};

// The reference for all the tests below. English must have exactly these keys, the other tables
// are compared with English, and keys built at run time must be found here. A new text therefore
// needs an entry here and one in the table of every offered language, or a test fails. The order
// of the entries has no effect, since they are searched from the top.
constexpr ListedKey listedKeys[] = {
    {"about.description", ""},
    {"about.rights", ""},
    {"about.version", ""},
    {"action.disabled", ""},
    {"action.doubleClick", ""},
    {"action.dpiCycle", ""},
    {"action.dpiDown", ""},
    {"action.dpiHeld", "d"},
    {"action.dpiHold", ""},
    {"action.dpiStageHeld", "d"},
    {"action.dpiStageHeld.known", "dd"},
    {"action.dpiUp", ""},
    {"action.firmwareDefault", ""},
    {"action.key", "s"},
    {"action.key.capture", ""},
    {"action.key.capturing", ""},
    {"action.key.choice", ""},
    {"action.key.picker", ""},
    {"action.key.refused", ""},
    {"action.macro", "d"},
    {"action.media.111", ""},
    {"action.media.112", ""},
    {"action.media.181", ""},
    {"action.media.182", ""},
    {"action.media.183", ""},
    {"action.media.205", ""},
    {"action.media.226", ""},
    {"action.media.233", ""},
    {"action.media.234", ""},
    {"action.media.other", "s"},
    {"action.mouse.back", ""},
    {"action.mouse.forward", ""},
    {"action.mouse.left", ""},
    {"action.mouse.middle", ""},
    {"action.mouse.right", ""},
    {"action.mouse.scrollDown", ""},
    {"action.mouse.scrollUp", ""},
    {"action.noiseCycle", ""},
    {"action.profile", ""},
    {"action.profileNext", ""},
    {"action.profilePrevious", ""},
    {"action.profileSelect", "d"},
    {"action.system.powerDown", ""},
    {"action.system.sleep", ""},
    {"action.system.wakeUp", ""},
    {"action.tiltLeft", ""},
    {"action.tiltRight", ""},
    {"action.unknown", "s"},
    {"action.voiceAssistant", ""},
    {"action.wheelHeld.dpi", ""},
    {"action.wheelHeld.volume", ""},
    {"action.wheelMode", ""},
    {"audio.level.adaptive", ""},
    {"audio.level.aware", ""},
    {"audio.level.high", ""},
    {"audio.level.low", ""},
    {"audio.level.medium", ""},
    {"audio.level.off", ""},
    {"audio.level.wind", ""},
    {"audio.name", ""},
    {"audio.noiseCancelling", ""},
    {"audio.promptLanguage", ""},
    {"audio.sidetone", ""},
    {"audio.voicePrompts", ""},
    {"battery.charging", "s"},
    {"battery.low.body", "sd"},
    {"battery.low.title", ""},
    {"button.action", ""},
    {"button.back", ""},
    {"button.behindWheel1", ""},
    {"button.behindWheel2", ""},
    {"button.dpiCycle", ""},
    {"button.dpiDown", ""},
    {"button.dpiUp", ""},
    {"button.forward", ""},
    {"button.id", "s"},
    {"button.key", "d"},
    {"button.left", ""},
    {"button.profile", ""},
    {"button.right", ""},
    {"button.scrollDown", ""},
    {"button.scrollUp", ""},
    {"button.side", "d"},
    {"button.streamDeck", "d"},
    {"button.tiltLeft", ""},
    {"button.tiltRight", ""},
    {"button.topExtra", ""},
    {"button.wheelClick", ""},
    {"buttons.applied", "d"},
    {"buttons.apply", ""},
    {"buttons.apply.count", "d"},
    {"buttons.badOriginal", ""},
    {"buttons.confirmSystem", "s"},
    {"buttons.confirmSystem.assign", ""},
    {"buttons.confirmSystem.detail", ""},
    {"buttons.discard", ""},
    {"buttons.duplicateButton", ""},
    {"buttons.elsewhere.wired", ""},
    {"buttons.elsewhere.wireless", ""},
    {"buttons.explanation", ""},
    {"buttons.file.malformed", ""},
    {"buttons.file.tooLarge", ""},
    {"buttons.file.unreadable", ""},
    {"buttons.file.unsupportedVersion", ""},
    {"buttons.file.unwritable", ""},
    {"buttons.identify", ""},
    {"buttons.identify.emulated", ""},
    {"buttons.identify.failed", ""},
    {"buttons.identify.hint", ""},
    {"buttons.identify.none", ""},
    {"buttons.identify.several", "d"},
    {"buttons.interrupted", ""},
    {"buttons.loading", ""},
    {"buttons.noLeftClick", ""},
    {"buttons.noOriginal", ""},
    {"buttons.notOffered", ""},
    {"buttons.open", ""},
    {"buttons.profileChanged", ""},
    {"buttons.protected", ""},
    {"buttons.readOnly", ""},
    {"buttons.restore", ""},
    {"buttons.restoreFactory", ""},
    {"buttons.restoreOriginal", ""},
    {"buttons.restored", ""},
    {"buttons.save", ""},
    {"buttons.select", ""},
    {"buttons.skippedProtected", ""},
    {"buttons.unconfirmed", "d"},
    {"buttons.unknownAction", ""},
    {"buttons.unknownButton", ""},
    {"buttons.unreadable", ""},
    {"buttons.unverified", "d"},
    {"buttons.withheld", "d"},
    {"card.moveDown", ""},
    {"card.moveUp", ""},
    {"card.restore", ""},
    {"change.damaged", ""},
    {"change.elsewhere.wired", ""},
    {"change.elsewhere.wireless", ""},
    {"change.hostControlled", ""},
    {"change.invalid", ""},
    {"change.journalPending", ""},
    {"change.journalUnreadable", ""},
    {"change.rejected", ""},
    {"change.sideEffect", ""},
    {"change.stale", ""},
    {"change.unrestored", ""},
    {"connection.batteryOnly.bluetooth", ""},
    {"connection.bluetooth", ""},
    {"connection.limited", ""},
    {"connection.limited.bluetooth", ""},
    {"connection.limited.wired", ""},
    {"connection.limited.wireless", ""},
    {"connection.wired", ""},
    {"connection.wireless", ""},
    {"device.actionUnderWay", ""},
    {"device.asleep", ""},
    {"device.none.detail", ""},
    {"device.none.title", ""},
    {"device.unreadable", ""},
    {"device.unresponsive", ""},
    {"discovery.again", ""},
    {"discovery.detail", ""},
    {"discovery.title", "s"},
    {"display.missing", ""},
    {"display.virtual", ""},
    {"duration.long", ""},
    {"duration.medium", ""},
    {"duration.short", ""},
    {"effect.automatic", ""},
    {"effect.battery", ""},
    {"effect.blinking", ""},
    {"effect.breathing", ""},
    {"effect.color.numbered", "d"},
    {"effect.colorShift", ""},
    {"effect.colorWave", ""},
    {"effect.colors", ""},
    {"effect.colors.one", ""},
    {"effect.colors.random", ""},
    {"effect.colors.two", ""},
    {"effect.direction", ""},
    {"effect.duration", ""},
    {"effect.fixed", ""},
    {"effect.heartbeat", ""},
    {"effect.off", ""},
    {"effect.rain", ""},
    {"effect.reactive", ""},
    {"effect.ripple", ""},
    {"effect.spectrum", ""},
    {"effect.speed", ""},
    {"effect.spiralRainbow", ""},
    {"effect.starlight", ""},
    {"effect.watercolor", ""},
    {"effect.wave", ""},
    {"file.findings.unread", "sss"},
    {"file.findings.unread.kept", "ssss"},
    {"file.findings.unsaved", "ss"},
    {"file.reason.malformed", ""},
    {"file.reason.tooLarge", ""},
    {"file.reason.unreadable", ""},
    {"file.settings.unread", "ss"},
    {"file.settings.unread.kept", "sss"},
    {"file.settings.unsaved", "s"},
    {"group.all", ""},
    {"group.arrows", ""},
    {"group.base", ""},
    {"group.digits", ""},
    {"group.keyFunctions", ""},
    {"group.keyNavigation", ""},
    {"group.keys", ""},
    {"group.letters", ""},
    {"group.main", ""},
    {"group.modifiers", ""},
    {"group.other", ""},
    {"group.side", ""},
    {"group.side12", ""},
    {"group.side2", ""},
    {"group.side6", ""},
    {"group.top", ""},
    {"group.wasd", ""},
    {"hosts.confirm.forget", "s"},
    {"hosts.confirm.leave", "s"},
    {"hosts.connect", ""},
    {"hosts.connected", ""},
    {"hosts.disconnect", ""},
    {"hosts.disconnected", ""},
    {"hosts.forget.detail", ""},
    {"hosts.leave.detail", ""},
    {"hosts.remove", ""},
    {"hosts.slot", "d"},
    {"hosts.slots", "d"},
    {"hosts.slots.one", "d"},
    {"hosts.switchTo", ""},
    {"hosts.this", ""},
    {"hosts.unnamed", ""},
    {"indicator.battery", ""},
    {"indicator.connection", ""},
    {"indicator.dpi", ""},
    {"indicator.off", ""},
    {"indicator.polling", ""},
    {"input.group.audio", ""},
    {"input.group.dpi", ""},
    {"input.group.keyboard", ""},
    {"input.group.layers", ""},
    {"input.group.media", ""},
    {"input.group.mouse", ""},
    {"input.group.other", ""},
    {"input.group.profiles", ""},
    {"input.group.scroll", ""},
    {"input.group.system", ""},
    {"input.holdTap", "ss"},
    {"input.kind.dpiHeld", ""},
    {"input.kind.holdTap", ""},
    {"input.kind.inherited", ""},
    {"input.kind.layerHold", ""},
    {"input.kind.layerSwitch", ""},
    {"input.kind.layerToggle", ""},
    {"input.layer", "d"},
    {"input.layer.active", "d"},
    {"input.layer.base", ""},
    {"input.layer.picker", ""},
    {"input.layerHold", "d"},
    {"input.layerSwitch", "d"},
    {"input.layerToggle", "d"},
    {"input.named.batteryLevel", ""},
    {"input.named.bluetooth1", ""},
    {"input.named.bluetooth2", ""},
    {"input.named.bluetooth3", ""},
    {"input.named.fn", ""},
    {"input.named.leftCommand", ""},
    {"input.named.leftOption", ""},
    {"input.named.macDesktopLeft", ""},
    {"input.named.macDesktopRight", ""},
    {"input.named.macEmoji", ""},
    {"input.named.macPreferences", ""},
    {"input.named.macPrintScreen", ""},
    {"input.named.macScreenLock", ""},
    {"input.named.rightCommand", ""},
    {"input.named.rightOption", ""},
    {"input.named.winDesktopLeft", ""},
    {"input.named.winDesktopRight", ""},
    {"input.named.winEmoji", ""},
    {"input.named.winExplorer", ""},
    {"input.named.winLock", ""},
    {"input.named.winPrintScreen", ""},
    {"input.named.winSettings", ""},
    {"input.named.winTaskView", ""},
    {"input.required", ""},
    {"journal.completed", ""},
    {"journal.elsewhere.wired", ""},
    {"journal.elsewhere.wireless", ""},
    {"journal.foreign", ""},
    {"journal.pending", ""},
    {"journal.recover", ""},
    {"journal.setAside", ""},
    {"journal.setAside.confirm", ""},
    {"journal.undone", ""},
    {"journal.unreadable", ""},
    {"journal.unrecovered", ""},
    {"journal.untouched", ""},
    {"key.backspace", ""},
    {"key.capsLock", ""},
    {"key.down", ""},
    {"key.end", ""},
    {"key.escape", ""},
    {"key.forwardDelete", ""},
    {"key.home", ""},
    {"key.insert", ""},
    {"key.keypad", "s"},
    {"key.left", ""},
    {"key.leftCommand", ""},
    {"key.leftControl", ""},
    {"key.leftOption", ""},
    {"key.leftShift", ""},
    {"key.menu", ""},
    {"key.numLock", ""},
    {"key.pageDown", ""},
    {"key.pageUp", ""},
    {"key.pause", ""},
    {"key.printScreen", ""},
    {"key.return", ""},
    {"key.right", ""},
    {"key.rightCommand", ""},
    {"key.rightControl", ""},
    {"key.rightOption", ""},
    {"key.rightShift", ""},
    {"key.scrollLock", ""},
    {"key.space", ""},
    {"key.tab", ""},
    {"key.up", ""},
    {"keyboard.actuation", ""},
    {"keyboard.continuous", ""},
    {"keyboard.keys", ""},
    {"keyboard.rapidTrigger", ""},
    {"keyboard.sensitivity", ""},
    {"keyboard.sensitivity.press", ""},
    {"keyboard.sensitivity.release", ""},
    {"keyboard.snapTap", ""},
    {"keys.explanation", ""},
    {"keys.group.all", ""},
    {"keys.group.arrows", ""},
    {"keys.group.base", ""},
    {"keys.group.digits", ""},
    {"keys.group.keyFunctions", ""},
    {"keys.group.keyNavigation", ""},
    {"keys.group.keys", ""},
    {"keys.group.letters", ""},
    {"keys.group.main", ""},
    {"keys.group.modifiers", ""},
    {"keys.group.side", ""},
    {"keys.group.side12", ""},
    {"keys.group.side2", ""},
    {"keys.group.side6", ""},
    {"keys.group.top", ""},
    {"keys.group.wasd", ""},
    {"keys.multiple", ""},
    {"keys.noFn", ""},
    {"keys.select", ""},
    {"keys.selectGroup", ""},
    {"keys.selectOne", ""},
    {"keys.selectTravel", ""},
    {"keys.selected", "d"},
    {"keys.snapTap", "ss"},
    {"keys.software", ""},
    {"keys.software.enable", ""},
    {"keys.software.off", ""},
    {"label.battery", ""},
    {"label.brightness", ""},
    {"label.color", ""},
    {"label.connection", ""},
    {"label.device", ""},
    {"label.dpi", ""},
    {"label.dpi.separate", ""},
    {"label.dpi.x", ""},
    {"label.dpi.y", ""},
    {"label.effect", ""},
    {"label.firmware", ""},
    {"label.liftOff", ""},
    {"label.liftOff.short", ""},
    {"label.lighting", ""},
    {"label.polling.short", ""},
    {"label.profile", ""},
    {"label.stages", ""},
    {"label.stages.short", ""},
    {"liftOff.high", ""},
    {"liftOff.low", ""},
    {"liftOff.medium", ""},
    {"liftOff.veryLow", ""},
    {"lighting.idle", ""},
    {"lighting.idle.effect", ""},
    {"lighting.idle.never", ""},
    {"lighting.volatile", ""},
    {"lock.checking", ""},
    {"lock.permission.grant", ""},
    {"lock.permission.inputMonitoring", ""},
    {"lock.rejected", ""},
    {"lock.sideEffect", ""},
    {"lock.unbounded", ""},
    {"lock.unproven", ""},
    {"menu.quit", ""},
    {"nav.about", ""},
    {"nav.application", ""},
    {"nav.audio", ""},
    {"nav.buttons", ""},
    {"nav.device", ""},
    {"nav.devices", ""},
    {"nav.general", ""},
    {"nav.headset", ""},
    {"nav.hosts", ""},
    {"nav.keyboard", ""},
    {"nav.keys", ""},
    {"nav.mouse", ""},
    {"nav.permissions", ""},
    {"nav.pointer", ""},
    {"nav.power", ""},
    {"nav.profiles", ""},
    {"nav.protocols", ""},
    {"nav.receiver", ""},
    {"nav.response", ""},
    {"nav.sensor", ""},
    {"nav.settings", ""},
    {"nav.software", ""},
    {"nav.summary", ""},
    {"nav.switches", ""},
    {"nav.trackpad", ""},
    {"originals.shared", ""},
    {"panel.pin", ""},
    {"permission.accessibility", ""},
    {"permission.accessibility.use", ""},
    {"permission.bluetooth", ""},
    {"permission.bluetooth.use", ""},
    {"permission.granted", ""},
    {"permission.help.Privacy_Accessibility", "s"},
    {"permission.help.Privacy_Accessibility.install", ""},
    {"permission.help.Privacy_Bluetooth", ""},
    {"permission.help.Privacy_ListenEvent", "s"},
    {"permission.help.Privacy_ListenEvent.install", ""},
    {"permission.help.close", ""},
    {"permission.included", ""},
    {"permission.input", ""},
    {"permission.input.use", ""},
    {"permission.open", ""},
    {"permission.request", ""},
    {"power.idle", ""},
    {"power.lowBattery", ""},
    {"power.powerOff", ""},
    {"power.switch.motionSaving", ""},
    {"power.switch.saving", ""},
    {"probe.unrestored", ""},
    {"profile.activate", "d"},
    {"profile.active", "s"},
    {"profile.create", "d"},
    {"profile.default", ""},
    {"profile.delete", "d"},
    {"profile.delete.confirm", "d"},
    {"profile.failed", ""},
    {"profile.manage", ""},
    {"profile.unconfirmed", ""},
    {"protocols.untested", ""},
    {"receiver.light", "d"},
    {"receiver.title", ""},
    {"report.detail", "s"},
    {"report.failed", ""},
    {"report.mail", ""},
    {"report.mailed", "s"},
    {"report.noMail", "s"},
    {"report.offer", ""},
    {"report.offer.dismiss", ""},
    {"report.offer.open", ""},
    {"report.record", ""},
    {"report.record.detail", ""},
    {"report.recorded", "d"},
    {"report.save", ""},
    {"report.saved", ""},
    {"report.title", ""},
    {"report.working", ""},
    {"restore.confirm", ""},
    {"restore.title", ""},
    {"sensor.angle", ""},
    {"sensor.angleSnapping", ""},
    {"sensor.motionSync", ""},
    {"sensor.rippleControl", ""},
    {"sensor.surface", ""},
    {"sensor.surface.default", ""},
    {"settings.appearance", ""},
    {"settings.appearance.dark", ""},
    {"settings.appearance.light", ""},
    {"settings.appearance.system", ""},
    {"settings.language", ""},
    {"settings.language.system", ""},
    {"settings.login", ""},
    {"settings.percent", ""},
    {"settings.software", ""},
    {"settings.threshold", ""},
    {"settings.threshold.off", ""},
    {"settings.title", ""},
    {"software.application", ""},
    {"software.applicationWindows", ""},
    {"software.button", "d"},
    {"software.change", ""},
    {"software.explanation", ""},
    {"software.macro", ""},
    {"software.macro.finish", ""},
    {"software.macro.recording", ""},
    {"software.middle", ""},
    {"software.missionControl", ""},
    {"software.none", ""},
    {"software.permission", ""},
    {"software.recording", ""},
    {"software.shortcut", ""},
    {"software.showDesktop", ""},
    {"speed.fast", ""},
    {"speed.medium", ""},
    {"speed.slow", ""},
    {"stages.activate", ""},
    {"stages.add", ""},
    {"stages.hold", ""},
    {"stages.remove", ""},
    {"summary.detail", ""},
    {"summary.detail.unknown", ""},
    {"switch.debounce", ""},
    {"switch.debouncePress", ""},
    {"switch.debounceRelease", ""},
    {"switch.winLock", ""},
    {"tray.battery", "ss"},
    {"unit.degrees", "d"},
    {"unit.hertz", "d"},
    {"unit.hours", "d"},
    {"unit.millimetres", "f"},
    {"unit.milliseconds", "d"},
    {"unit.minutes", "d"},
    {"unit.percent", "d"},
    {"unit.percent.value", "s"},
    {"unit.seconds", "d"},
    {"updates.automatic", ""},
    {"updates.available", "s"},
    {"updates.cancel", ""},
    {"updates.check", ""},
    {"updates.checking", ""},
    {"updates.detail", ""},
    {"updates.download", ""},
    {"updates.downloadFailed", ""},
    {"updates.downloaded", ""},
    {"updates.downloading", ""},
    {"updates.failed", ""},
    {"updates.title", ""},
    {"updates.upToDate", ""},
    {"updates.warning.confirm", ""},
    {"updates.warning.title", ""},
    {"updates.withPackages", ""},
    {"wheel.acceleration", ""},
    {"wheel.freeSpin", ""},
    {"wheel.smartReel", ""},
    {"wheel.title", ""},
    {"zone.all", ""},
    {"zone.backlight", ""},
    {"zone.base", ""},
    {"zone.general", ""},
    {"zone.left", ""},
    {"zone.logo", ""},
    {"zone.numbered", "d"},
    {"zone.right", ""},
    {"zone.wheel", ""},
};

// Gives the entry for a key, or null when the key is not listed. The pointer leads into the
// constant array, so it stays valid and nobody has to free it. The tests use it as a plain
// membership check, both for the keys of the English table and for keys put together from raw
// names.
const ListedKey* listed(std::string_view key) {
    // The loop variable has to be a reference: the address returned is that of the array's
    // element, and a copy would be gone on return.
    for (const auto& entry : listedKeys)
        if (entry.key == key) return &entry;
    return nullptr;
}

// Brings placeholders into one fixed order, so that two texts can be compared whatever their word
// order. "%s is at %d%%" and "%2$d%% — %1$s" both become argument 0 as a string, then argument 1
// as an integer. Repeats are kept, so a text that uses an argument twice differs from one that
// uses it once. The vector is taken by value and the caller's own is left as it was.
std::vector<Placeholder> sorted(std::vector<Placeholder> placeholders) {
    std::ranges::sort(placeholders, [](const Placeholder& a, const Placeholder& b) {
        // Type and precision settle ties between placeholders of the same argument. Ordered by
        // argument alone, "%1$s %1$d" and "%1$d %1$s" could come out in different orders and
        // compare as unequal.
        return std::tie(a.argument, a.type, a.precision) <
               std::tie(b.argument, b.type, b.precision);
    });
    return placeholders;
}

// Translates a letter of ListedKey::arguments into the type that placeholdersOf() reports. It says
// nothing of precision; the one decimal that 'f' stands for is checked by the English test itself.
Placeholder::Type typeOf(char argument) {
    switch (argument) {
        case 'd':
            return Placeholder::Type::integer;
        case 'f':
            return Placeholder::Type::decimal;
        // Takes in 's' and every letter without a case of its own, so a new kind of argument needs
        // its own case here or it is checked as a string.
        default:
            return Placeholder::Type::string;
    }
}

// Loads one of the shipped tables for a test. A table that cannot be loaded is recorded as a
// failure with the loader's message, and the caller gets an empty table instead, so the test goes
// on. Its later messages about missing keys then follow from that first failure.
StringTable builtIn(std::string_view code) {
    auto table = StringTable::load(TranslationTables::builtInFolder, code);
    // The error is asked for only when there is no table; the conditional evaluates just one of
    // its two sides.
    EXPECT_TRUE(table.has_value()) << code << ": " << (table ? "" : table.error());
    return table ? *table : StringTable();
}

// Checks both directions: the first loop finds every listed key in English and compares arguments
// with placeholders, the last loop finds every English key in the list. Either one alone would
// miss half of the mismatches, such as a text left behind after its view was removed.
TEST(Translations, EnglishHasExactlyTheListedKeysWithTheirArguments) {
    StringTable english = builtIn(englishCode);
    for (const auto& entry : listedKeys) {
        const std::string* text = english.find(entry.key);
        // An ASSERT, because the text is dereferenced next. It ends the whole test, so the first
        // missing key hides whatever is wrong with the entries after it.
        ASSERT_NE(text, nullptr) << entry.key;
        // Each argument is used, as the type the caller passes; no placeholder reaches further.
        std::vector<Placeholder> placeholders = placeholdersOf(*text);
        // From the list to the text: each argument must be used by at least one placeholder of its
        // type. For "sd" the text needs a string placeholder for argument 0 and an integer one for
        // argument 1. With no arguments the loop does not run, and the loop after it makes sure
        // that the text has no placeholders either. The message counts from 1, as positional
        // placeholders do.
        for (std::size_t i = 0; i < entry.arguments.size(); ++i)
            EXPECT_TRUE(std::ranges::any_of(placeholders,
                                            [&](const Placeholder& p) {
                                                return p.argument == i &&
                                                       p.type == typeOf(entry.arguments[i]);
                                            }))
                << entry.key << " argument " << i + 1;
        // From the text back to the list. This finds what the loop above lets through: a
        // placeholder beyond the arguments, or a second use of an argument as another type, as in
        // "%1$s %1$d" for "s", where the first placeholder alone would satisfy the search.
        for (const auto& p : placeholders) {
            // Has to stop the test rather than just record a failure, since the index is used on
            // the argument string in the next check and must lie inside it. For a key without
            // arguments the size is 0, so any placeholder fails here.
            ASSERT_LT(p.argument, entry.arguments.size()) << entry.key;
            EXPECT_EQ(p.type, typeOf(entry.arguments[p.argument])) << entry.key;
            if (p.type == Placeholder::Type::decimal) {
                // Holds the text to the one decimal promised by 'f': "%.1f" has precision 1 and
                // passes, "%.2f" has precision 2 and fails. Other types are not asked, as
                // precision has no meaning for them.
                EXPECT_EQ(p.precision, 1) << entry.key;
            }
        }
    }
    // A key found here is either no longer shown, and its text can go from all tables, or it is
    // shown and still has to be listed with its arguments. The failure does not stop the loop, so
    // one run names all such keys.
    for (const auto& [key, text] : english.texts())
        EXPECT_NE(listed(key), nullptr) << "English has a key no view shows: " << key;
}

// Compares the other tables with English instead of with the list. As the test above ties English
// to the list, a table that passes here also fits the arguments its callers pass. Keys are
// compared in both directions, then each text is checked for content, faults and placeholders.
TEST(Translations, EveryTableMatchesEnglishKeyForKeyAndPlaceholderForPlaceholder) {
    StringTable english = builtIn(englishCode);
    for (const auto& language : offeredLanguages) {
        StringTable table = builtIn(language.code);
        // Uses EXPECT, so one run names every key a translation lacks. A table that failed to load
        // is empty and shows up here as lacking all of them.
        for (const auto& [key, text] : english.texts())
            EXPECT_NE(table.find(key), nullptr) << language.code << " lacks " << key;
        for (const auto& [key, text] : table.texts()) {
            // Null when the translation has a key that English does not. The comparison of
            // placeholders further down dereferences this pointer, so that case has to be dealt
            // with first.
            const std::string* reference = english.find(key);
            if (reference == nullptr) {
                ADD_FAILURE() << language.code << " has a key English lacks: " << key;
                // ADD_FAILURE records the failure but does not leave the loop, so this skip is
                // what keeps the null reference from being used, while the remaining keys are
                // still checked.
                continue;
            }
            // An empty text would get past the other checks: its key is found, it has no faults,
            // and for an English text without placeholders the two lists are equal.
            EXPECT_FALSE(text.empty()) << language.code << " " << key;
            // Faults need a check of their own because placeholdersOf() leaves faulty placeholders
            // out. A stray "%5d" or an unescaped percent sign, as in "100%", would not show in the
            // comparison below, yet the user would see it as written. The fault's text is read
            // only when the check fails, which is when it exists.
            for (const auto& piece : parsePlaceholders(text))
                EXPECT_FALSE(piece.fault) << language.code << " " << key << ": " << *piece.fault;
            // A translation may put the arguments in another order, with positions such as "%2$d",
            // but it must use the same arguments as often, with the same type and precision.
            // Turning "%.1f" into "%.0f", or dropping a "%s", fails here.
            EXPECT_EQ(sorted(placeholdersOf(text)), sorted(placeholdersOf(*reference)))
                << language.code << " " << key << ": \"" << text << "\"";
        }
    }
}

// The keys made at run time from a prefix and a raw name cover every case of their enumeration.
template <NamedEnum E>
std::vector<std::string> keysOf(std::string_view prefix) {
    // Joins the prefix and each case's raw name with nothing in between, so the prefix has to
    // bring its own final dot: "liftOff." and a raw name "low" give "liftOff.low".
    std::vector<std::string> keys;
    // The cases come from the enumeration itself, so a new case is checked here without any change
    // to this test.
    for (E value : allCases<E>())
        keys.push_back(std::string(prefix) + std::string(toText(value)));
    return keys;
}

// Works in one direction: each key that can be built must be listed, while listed keys that
// nothing here builds are no failure. Together with the English test, being listed means that
// there is an English text, and the test after it extends that to the other tables.
TEST(Translations, KeysBuiltFromRawNamesCoverEveryCase) {
    // Each inner vector is one family of keys. Those made by keysOf() grow with their enumeration;
    // those written out, such as the nav and hosts.confirm keys, do not, and have to be extended
    // by hand. InputGroup::Name appears under two prefixes, so a new case there needs two texts,
    // one under "group." and one under "keys.group.".
    std::vector<std::vector<std::string>> families{
        keysOf<LightEffect::Kind>("effect."),
        keysOf<LightZone::Place>("zone."),
        keysOf<LiftOffState::Height>("liftOff."),
        keysOf<Connection>("connection."),
        keysOf<AppearancePreference>("settings.appearance."),
        keysOf<IndicatorMode>("indicator."),
        keysOf<NamedLevel>("audio.level."),
        keysOf<AudioSetting>("audio."),
        keysOf<WheelSetting>("wheel."),
        keysOf<SensorSetting>("sensor."),
        keysOf<SwitchSetting>("switch."),
        keysOf<PowerSetting>("power."),
        keysOf<PowerSwitch>("power.switch."),
        keysOf<HostAction>("hosts."),
        keysOf<JournalFailure>("journal."),
        {"hosts.confirm.forget", "hosts.confirm.leave"},
        {"nav.mouse", "nav.keyboard", "nav.headset", "nav.trackpad", "nav.device"},
        keysOf<MouseButton>("action.mouse."),
        keysOf<KeyFunction>("input.named."),
        keysOf<WheelRole>("action.wheelHeld."),
        keysOf<SlotLabel>("button."),
        keysOf<InputGroup::Name>("group."),
        keysOf<InputGroup::Name>("keys.group."),
        keysOf<SystemControl>("action.system."),
    };
    // Filled in outside the braces above because one case has to be left out: the list has no
    // action.profileCycle, and a key for that case would have to be listed. All other device
    // actions take their key from their raw name.
    for (DeviceAction action : allCases<DeviceAction>())
        if (action != DeviceAction::profileCycle)
            families.push_back({"action." + std::string(toText(action))});
    // Here the key ends in the usage's number, not in a raw name: a usage with the value 233 gives
    // "action.media.233". Changing a value in the enumeration thus changes the key that is looked
    // up, and a new usage needs an entry under its decimal number.
    for (ConsumerUsage usage : allCases<ConsumerUsage>())
        families.push_back({"action.media." + std::to_string(int(usage))});
    // Locks are named one by one, as they are not listed through allCases(); a new lock has to be
    // added to these braces before its text is checked. The permission lock is made with a
    // particular permission, and inputMonitoring is the one tried here.
    for (const Lock& lock : {Lock::checking, Lock::rejected, Lock::unproven, Lock::unbounded,
                             Lock::sideEffect, Lock::permission(SystemPermission::inputMonitoring)})
        families.push_back({"lock." + lock.name()});
    // Runs after all families are complete. A failure names the key itself, and the remaining keys
    // are still tried, so one run shows everything that has to be added to the list and the
    // tables.
    for (const auto& family : families)
        for (const auto& key : family)
            EXPECT_NE(listed(key), nullptr) << key;
}

}  // namespace
}  // namespace cobaltine

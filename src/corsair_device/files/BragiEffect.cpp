/*
 * Converts between LightEffect values and the short effect record, in both directions from the one
 * table in forms(). A form supplies the type id, byte 2 and the direction bytes, while its effect
 * kind comes from the CorsairLighting row of the same type. Reading finds a form by type id and
 * writing finds it by kind, so a new form needs a lighting row before either path can use it.
 * options() derives its list from the same table, which keeps the offered effects in step with the
 * writable ones.
 */
#include "corsair_device/files/BragiEffect.h"

#include "corsair_device/files/CorsairLighting.h"
#include "corsair_device/files/FileBytes.h"
#include "peripherals/Require.h"

namespace cobaltine::corsair::BragiEffect {

namespace {
// Recognised on reading as a fixed effect, but never written: it is not a form.
constexpr std::uint16_t recordFixedType = 0x207E;
constexpr int recordSpeeds = 12;
}  // namespace

LightEffect::Kind Form::kind() const {
    const auto row = CorsairLighting::row(type);
    COBALTINE_REQUIRE(row.has_value(), "every Bragi effect form has a lighting row");
    return row->kind;
}

const std::vector<Form>& forms() {
    static const std::vector<Form> table{
        {0xAB87, 0x00, 0x06, 0x07},
        {0xB94C, 0x00, 0x04, 0x05},
        {0xA5FA, 0x02, std::nullopt, std::nullopt},
        {0xAD4F, 0x02, std::nullopt, std::nullopt},
        {0x7BFF, 0x02, 0x04, 0x05},
        {0xA07E, 0x02, std::nullopt, std::nullopt},
        {0xB1F9, 0x02, std::nullopt, std::nullopt},
        {0x09A2, 0x02, std::nullopt, std::nullopt},
        {0x0022, 0x03, std::nullopt, std::nullopt},
    };
    return table;
}

const std::vector<EffectOption>& options() {
    static const std::vector<EffectOption> list = [] {
        std::vector<EffectOption> built;
        // Options follow the order of forms(), and a form without a reversed byte is offered
        // without a direction.
        for (const Form& form : forms())
            built.emplace_back(form.kind(), std::vector<EffectPalette>{},
                               EffectSpeed::scale(recordSpeeds, EffectPace::speed), 6,
                               EffectPace::speed, form.reversed.has_value(), false);
        return built;
    }();
    return list;
}

std::optional<LightEffect> effect(ByteView record) {
    if (record.size() < 4) return std::nullopt;
    const std::uint16_t type = *FileBytes::u16(record, 0);
    if (type == recordFixedType) return LightEffect(LightEffect::Kind::fixed);
    // Byte 2 is not compared with the form, so it does not affect decoding.
    for (const Form& form : forms()) {
        if (form.type != type) continue;
        const int speedByte = record[3];
        if (speedByte < 1 || speedByte > recordSpeeds) return std::nullopt;
        // A record that ends before byte 4, or holds another value there, reads as forward.
        const bool reversed = record.size() >= 5 && form.reversed && record[4] == *form.reversed;
        return LightEffect(form.kind(), {}, speedByte - 1, reversed, false);
    }
    return std::nullopt;
}

std::optional<Bytes> bytes(const LightEffect& effect) {
    for (const Form& form : forms()) {
        // The first form of the kind decides: when it cannot carry the effect, no later form is
        // tried.
        if (form.kind() != effect.kind) continue;
        // The record has no axis, so a vertical effect cannot be written either.
        if (!effect.colors.empty() || !effect.speed || *effect.speed < 0 ||
            *effect.speed >= recordSpeeds || effect.isVertical)
            return std::nullopt;
        std::optional<std::uint8_t> direction = form.forward;
        if (effect.isReversed) {
            if (!form.reversed) return std::nullopt;
            direction = form.reversed;
        }
        Bytes record;
        FileBytes::appendU16(record, form.type);
        record.push_back(form.byte2);
        // Speeds count from 0 in LightEffect and from 1 in the record: speed 6 is written as 7,
        // and effect() turns 7 back into 6.
        record.push_back(static_cast<std::uint8_t>(*effect.speed + 1));
        if (direction) record.push_back(*direction);
        return record;
    }
    return std::nullopt;
}

}  // namespace cobaltine::corsair::BragiEffect

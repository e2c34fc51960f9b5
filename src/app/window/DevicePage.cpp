/*
 * Shows one section of a device as a column of status, card and notice. Each update passes through
 * renderCard, which picks the card type for the section and leaves to keep whether the card is
 * made, updated or dropped. The section is set once in the constructor, and the casts in keep rely
 * on that, since card_ stores just a plain QWidget pointer.
 */
#include "app/window/DevicePage.h"

#include <QVBoxLayout>

#include "app/cards/AudioCard.h"
#include "app/cards/KeyboardRows.h"
#include "app/cards/LightingEditor.h"
#include "app/cards/PointerView.h"
#include "app/cards/PowerCard.h"
#include "app/cards/ReceiverCard.h"
#include "app/cards/ReceiverReadings.h"
#include "app/cards/ResponseView.h"
#include "app/kit/Card.h"
#include "app/panel/DeviceNoteText.h"
#include "app/window/DevicePageModel.h"
#include "app/window/HostsCard.h"
#include "app/window/ProfileCard.h"
#include "app/window/SectionStatus.h"

namespace cobaltine {

namespace {

constexpr double noticeSize = 13;

std::vector<AudioSetting> everyAudioSetting() {
    const auto cases = allCases<AudioSetting>();
    return {cases.begin(), cases.end()};
}

}  // namespace

// The status and the notice read services_, not the parameter, which has been moved from by then;
// this works because services_ is declared before both.
DevicePage::DevicePage(DeviceSection section, Services services, QWidget* parent)
    : QWidget(parent),
      section_(section),
      services_(std::move(services)),
      stack_(new QVBoxLayout(this)),
      status_(new SectionStatus(services_.notes, services_.environment.perform, services_.confirm,
                                this)),
      notice_(new Notice(noticeSize, services_.environment.perform, selectionIn(services_.notes),
                         services_.confirm, this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(Card::spacing);
    stack_->addWidget(status_);
    stack_->addWidget(notice_);
}

void DevicePage::update(const Inputs& inputs) {
    const DeviceState& state = inputs.device.state;
    status_->update(shown(state.notes, section_), isUnreadable(section_, state));
    renderCard(inputs);
    notice_->setContext(inputs.notice);
}

// Make and update run only while isPresent is true, so callers may dereference the section's
// optional value inside them. W must be the type that make returned on the earlier render, because
// the cast is not checked.
template <class W, class Make, class Update>
void DevicePage::keep(bool isPresent, Make&& make, Update&& update) {
    if (!isPresent) {
        drop();
        return;
    }
    if (card_ != nullptr) {
        update(static_cast<W&>(*card_));
        return;
    }
    W* card = make();
    card_ = card;
    // Inserted at the notice's place, which pushes the notice down: without a card the status is
    // at 0 and the notice at 1, so the card takes 1 and the notice moves to 2.
    stack_->insertWidget(stack_->indexOf(notice_), card_);
}

void DevicePage::drop() {
    if (card_ == nullptr) return;
    // Hidden at once, since the card otherwise stays visible until the event loop deletes it.
    card_->hide();
    card_->deleteLater();  // later: the card may be the sender of the action that redraws
    card_ = nullptr;
    // The rows belong to the card and are deleted with it, so the pointer must go at the same
    // time.
    keyboardRows_ = nullptr;
    hosts_.reset();
}

// The lambdas capture the inputs by reference, which holds because keep calls them before it
// returns and stores none of them.
void DevicePage::renderCard(const Inputs& inputs) {
    const DeviceStore::Device& device = inputs.device;
    const DeviceState& state = device.state;
    const SettingLocks& locks = inputs.locks;
    const CardEnvironment& environment = services_.environment;
    switch (section_) {
        case DeviceSection::inputs:
            return keep<ProfileCard>(
                state.profiles.has_value(),
                [&] { return new ProfileCard(*state.profiles, locks, inputs.canAct, environment); },
                [&](ProfileCard& card) { card.update(*state.profiles, locks, inputs.canAct); });
        case DeviceSection::pointer:
            return keep<PointerView>(
                true, [&] { return new PointerView(state, locks, environment); },
                [&](PointerView& view) { view.update(state, locks); });
        case DeviceSection::response:
            return keep<ResponseView>(
                true, [&] { return new ResponseView(state, locks, environment); },
                [&](ResponseView& view) { view.update(state, locks); });
        case DeviceSection::keys:
            // The card is a plain Card, so updates go to the rows inside it. Both pointers are set
            // by the same make and cleared by the same drop, so a kept card has its rows.
            return keep<Card>(
                state.keys.has_value(),
                [&] {
                    auto* card = new Card(environment.key("keyboard.keys"));
                    keyboardRows_ = new KeyboardRows(*state.keys, state, locks, environment);
                    card->addContent(keyboardRows_);
                    return card;
                },
                [&](Card&) { keyboardRows_->update(*state.keys, state, locks); });
        case DeviceSection::lighting: {
            // A function rather than a value, because the lighting may be absent here; keep calls
            // it only when has_value was true.
            const auto values = [&] {
                return LightingEditor::Values{
                    .lighting = *state.lighting, .effects = inputs.effects, .locks = locks};
            };
            return keep<LightingEditor>(
                state.lighting.has_value(),
                [&] { return new LightingEditor(values(), environment); },
                [&](LightingEditor& editor) { editor.update(values()); });
        }
        case DeviceSection::audio: {
            const AudioCard::Values values{
                .audio = state.audio, .name = state.name, .locks = locks};
            return keep<AudioCard>(
                true, [&] { return new AudioCard(values, everyAudioSetting(), environment); },
                [&](AudioCard& card) { card.update(values); });
        }
        case DeviceSection::hosts: {
            // The card holds no control that outlives a change: it is made anew.
            std::optional<std::pair<HostState, bool>> shownHosts;
            if (state.hosts) shownHosts.emplace(*state.hosts, inputs.canAct);
            // The pair also holds canAct, so the same hosts with canAct going from false to true
            // still differ and the card is rebuilt. When the hosts vanish, the card is dropped
            // here and the drop inside keep finds nothing to do.
            if (shownHosts != hosts_) drop();
            // Assigned after the drop, which resets hosts_; in the other order the stored value
            // would be lost and the next render would rebuild the card for nothing.
            hosts_ = shownHosts;
            return keep<HostsCard>(
                state.hosts.has_value(),
                [&] {
                    return new HostsCard(*state.hosts, inputs.canAct, environment,
                                         selectionIn(services_.notes));
                },
                [](HostsCard&) {});
        }
        case DeviceSection::power:
            return keep<PowerCard>(
                state.power.has_value(),
                [&] { return new PowerCard(*state.power, locks, environment); },
                [&](PowerCard& card) { card.update(*state.power, locks); });
        case DeviceSection::indicators:
            return keep<ReceiverCard>(
                state.indicators.has_value(),
                [&] {
                    return new ReceiverCard(*state.indicators, receiverReadings(device),
                                            lockOf(locks, Stored::indicators), environment);
                },
                [&](ReceiverCard& card) {
                    card.update(*state.indicators, receiverReadings(device),
                                lockOf(locks, Stored::indicators));
                });
    }
}

}  // namespace cobaltine

#pragma once
// Choice: a `Segmented` (every option enabled) while its natural width fits, else a `Dropdown`
// with the same options and selection; chosen again at every resize. The label is seen only as
// the drop-down's accessible title: the setting's visible label comes from its row.
#include <QBoxLayout>

#include "app/kit/Dropdown.h"
#include "app/kit/FirstThatFits.h"
#include "app/kit/Segmented.h"

namespace cobaltine {

template <class Value>
class Choice : public FirstThatFits {
  public:
    using Options = std::vector<ChoiceOption<Value>>;

    Choice(const QString& label, Options options, std::optional<Value> selection,
           std::function<void(const Value&)> select, QWidget* parent = nullptr)
        : FirstThatFits(parent),
          segmented_(new Segmented<Value>(options, selection, std::nullopt, select)),
          dropdown_(new Dropdown<Value>(label, std::move(options), selection, std::move(select))) {
        addArrangement(single(segmented_));
        addArrangement(single(dropdown_));
    }

    void setSelection(const std::optional<Value>& selection) {
        segmented_->setSelection(selection);
        dropdown_->setSelection(selection);
    }

    [[nodiscard]] Segmented<Value>* segmented() const { return segmented_; }
    [[nodiscard]] Dropdown<Value>* dropdown() const { return dropdown_; }

  private:
    static std::unique_ptr<QLayout> single(QWidget* widget) {
        auto layout = std::make_unique<QHBoxLayout>();
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(widget);
        return layout;
    }

    Segmented<Value>* segmented_;
    Dropdown<Value>* dropdown_;
};

}  // namespace cobaltine

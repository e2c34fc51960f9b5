#pragma once
// Segmented: a choice among a short list shown as a row of capsule segments. It marks the
// segment whose value equals the selection (none when the selection is absent or matches no
// option), lets only the options of the enabled set be picked (all when there is no set), and
// calls `select` with the value of every pick, also of the selected segment. It shows a new
// selection only when the caller passes it back.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/kit/ChoiceOption.h"
#include "app/kit/SegmentStrip.h"

namespace cobaltine {

template <class Value>
class Segmented : public SegmentStrip {
  public:
    using Options = std::vector<ChoiceOption<Value>>;

    Segmented(Options options, std::optional<Value> selection,
              std::optional<std::vector<Value>> enabled, std::function<void(const Value&)> select,
              QWidget* parent = nullptr)
        : Segmented(std::make_shared<Options>(std::move(options)), std::move(select), parent) {
        setSelection(selection);
        setEnabledValues(enabled);
    }

    void setSelection(const std::optional<Value>& selection) {
        setSelectedIndex(indexOf(*options_, selection));
    }

    void setEnabledValues(const std::optional<std::vector<Value>>& enabled) {
        if (!enabled) {
            setEnabledIndexes(std::nullopt);
            return;
        }
        std::vector<bool> flags;
        for (const auto& option : *options_)
            flags.push_back(std::find(enabled->begin(), enabled->end(), option.value) !=
                            enabled->end());
        setEnabledIndexes(flags);
    }

  private:
    Segmented(std::shared_ptr<Options> options, std::function<void(const Value&)> select,
              QWidget* parent)
        : SegmentStrip(
              labelsOf(*options),
              [options, select = std::move(select)](int index) {
                  if (select) select((*options)[static_cast<std::size_t>(index)].value);
              },
              parent),
          options_(std::move(options)) {}

    std::shared_ptr<Options> options_;
};

}  // namespace cobaltine

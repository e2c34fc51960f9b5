#pragma once
// WriteQueue<Item>: the pending setting writes of all devices, oldest first, at most one per
// device and setting key. A newer value replaces the older one and goes to the back, so writes go
// out in the order of their latest change.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cobaltine {

template <class Item>
class WriteQueue {
  public:
    // What `next` hands out: the device identifier and what the store needs for the write.
    struct Pending {
        std::string device;
        Item item;
    };

    [[nodiscard]] bool isEmpty() const { return items_.empty(); }

    // `device` is the store's device identifier, `key` names the setting ("dpi", "brightness").
    void add(Item item, const std::string& device, const std::string& key) {
        std::erase_if(items_, [&](const Entry& e) { return e.device == device && e.key == key; });
        items_.push_back(Entry{device, key, std::move(item)});
    }

    // Takes the oldest entry out; none when the queue is empty.
    [[nodiscard]] std::optional<Pending> next() {
        if (items_.empty()) return std::nullopt;
        Entry first = std::move(items_.front());
        items_.erase(items_.begin());
        return Pending{std::move(first.device), std::move(first.item)};
    }

    [[nodiscard]] bool hasPending(const std::string& device) const {
        return std::any_of(items_.begin(), items_.end(),
                           [&](const Entry& e) { return e.device == device; });
    }

    // Removes every entry of the device; the others keep their order.
    void drop(const std::string& device) {
        std::erase_if(items_, [&](const Entry& e) { return e.device == device; });
    }

  private:
    struct Entry {
        std::string device;
        std::string key;
        Item item;
    };
    std::vector<Entry> items_;
};

}  // namespace cobaltine

#pragma once
// WriteQueue<Item>: the pending setting writes of all devices, oldest first, at most one per
// device and setting key. A newer value replaces the older one and goes to the back, so writes go
// out in the order of their latest change.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cobaltine {

template <class Item>
class WriteQueue {
  public:
    // What `next` hands out: the device identifier, the setting key and what the store needs
    // for the write.
    struct Pending {
        std::string device;
        std::string key;
        Item item;
    };
    // Names one entry: its device identifier and setting key.
    struct Named {
        std::string device;
        std::string key;
        friend bool operator==(const Named&, const Named&) = default;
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
        return Pending{std::move(first.device), std::move(first.key), std::move(first.item)};
    }

    [[nodiscard]] bool hasPending(const std::string& device) const {
        return std::any_of(items_.begin(), items_.end(),
                           [&](const Entry& e) { return e.device == device; });
    }

    // Removes every entry of the device; the others keep their order.
    void drop(const std::string& device) {
        std::erase_if(items_, [&](const Entry& e) { return e.device == device; });
    }

    // Removes every entry whose key begins with `prefix` and names them, oldest first; the others
    // keep their order.
    std::vector<Named> dropKeys(std::string_view prefix) {
        std::vector<Named> dropped;
        std::erase_if(items_, [&](const Entry& e) {
            if (!e.key.starts_with(prefix)) return false;
            dropped.push_back(Named{e.device, e.key});
            return true;
        });
        return dropped;
    }

    // Every entry, oldest first.
    [[nodiscard]] std::vector<Named> named() const {
        std::vector<Named> entries;
        for (const Entry& e : items_)
            entries.push_back(Named{e.device, e.key});
        return entries;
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

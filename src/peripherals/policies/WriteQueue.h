#pragma once
// WriteQueue<Item>: the pending setting writes of all devices, oldest first, at most one per
// device and setting key. A newer value replaces the older one and goes to the back, so writes go
// out in the order of their latest change.
//
// Writes the program makes only to learn (background ones, the setting probes) wait behind every
// ordinary write, whenever either was queued: what the user asks never waits for them. Among
// themselves they keep their order, except that those of one preferred device (the one on screen)
// go first.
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

    // Whether an entry waits for its turn before or behind the ordinary ones.
    enum class Priority { ordinary, background };

    [[nodiscard]] bool isEmpty() const { return items_.empty(); }

    // `device` is the store's device identifier, `key` names the setting ("dpi", "brightness").
    void add(Item item, const std::string& device, const std::string& key,
             Priority priority = Priority::ordinary) {
        std::erase_if(items_, [&](const Entry& e) { return e.device == device && e.key == key; });
        items_.push_back(Entry{device, key, priority, std::move(item)});
    }

    // Puts a background entry that was taken out and not carried out back at the head of the
    // background ones, unless a newer one of the same device and key was queued meanwhile.
    void putBack(Item item, const std::string& device, const std::string& key) {
        if (std::any_of(items_.begin(), items_.end(),
                        [&](const Entry& e) { return e.device == device && e.key == key; }))
            return;
        items_.insert(items_.begin(), Entry{device, key, Priority::background, std::move(item)});
    }

    // Takes the next entry out: the oldest ordinary one; without one, the oldest background entry
    // of `preferred`, else the oldest background entry. None when the queue is empty.
    [[nodiscard]] std::optional<Pending> next(const std::optional<std::string>& preferred = {}) {
        auto chosen = std::find_if(items_.begin(), items_.end(), [](const Entry& e) {
            return e.priority == Priority::ordinary;
        });
        if (chosen == items_.end() && preferred)
            chosen = std::find_if(items_.begin(), items_.end(),
                                  [&](const Entry& e) { return e.device == *preferred; });
        if (chosen == items_.end()) chosen = items_.begin();
        if (chosen == items_.end()) return std::nullopt;
        Entry taken = std::move(*chosen);
        items_.erase(chosen);
        return Pending{std::move(taken.device), std::move(taken.key), std::move(taken.item)};
    }

    // Whether an ordinary entry waits (of `device` alone when given).
    [[nodiscard]] bool hasOrdinary(const std::optional<std::string>& device = {}) const {
        return std::any_of(items_.begin(), items_.end(), [&](const Entry& e) {
            return e.priority == Priority::ordinary && (!device || e.device == *device);
        });
    }

    [[nodiscard]] bool hasPending(const std::string& device) const {
        return std::any_of(items_.begin(), items_.end(),
                           [&](const Entry& e) { return e.device == device; });
    }

    // Removes every entry of the device; the others keep their order.
    void drop(const std::string& device) {
        std::erase_if(items_, [&](const Entry& e) { return e.device == device; });
    }

    // Removes every entry whose key begins with `prefix` (of `device` alone when given) and names
    // them, oldest first; the others keep their order.
    std::vector<Named> dropKeys(std::string_view prefix,
                                const std::optional<std::string>& device = {}) {
        std::vector<Named> dropped;
        std::erase_if(items_, [&](const Entry& e) {
            if (!e.key.starts_with(prefix) || (device && e.device != *device)) return false;
            dropped.push_back(Named{e.device, e.key});
            return true;
        });
        return dropped;
    }

    // Every entry, oldest first (not in the order `next` takes them).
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
        Priority priority = Priority::ordinary;
        Item item;
    };
    std::vector<Entry> items_;
};

}  // namespace cobaltine

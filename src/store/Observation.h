#pragma once
// Observation: how views learn that a model object they read has changed, without Qt.
//
// A model object owns one ObservationRegistrar and keeps each observed field in an Observed<T>
// that names it. A view runs its reading code inside `track(apply, onChange)`: every observed
// field read during `apply` is registered with that pass, and the first later change of any of
// them calls `onChange` once, after the change is stored; the pass then ends (a view re-renders
// and tracks again). What counts as a change:
// - assigning a value that differs from the stored one (Assignment::compares);
// - assigning any value to a field marked Assignment::alwaysNotifies;
// - an in-place change through `change()`, whatever it did;
// - never assigning an equal value to a comparing field: it is stored and notifies nobody.
// A pass nested in another also registers its reads with the outer one. Dropping the Tracking
// that `track` returns ends the pass without a call. Everything runs on one thread (the main
// executor); a registrar may be destroyed before or after the passes that read it.
#include <algorithm>
#include <concepts>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cobaltine {

namespace observation {

struct Pass;
struct Fields;

// The passes waiting for changes of one registrar's fields, by field.
struct Fields {
    std::unordered_map<const void*, std::vector<std::weak_ptr<Pass>>> observers;
};

// One tracked pass: the call to make, and where it is registered.
struct Pass {
    std::function<void()> onChange;
    std::vector<std::pair<std::weak_ptr<Fields>, const void*>> registered;
    bool isOver = false;

    // Takes the pass out of every field list it is in; it will not be called.
    void end() {
        isOver = true;
        for (const auto& [weakFields, field] : registered) {
            const auto fields = weakFields.lock();
            if (!fields) continue;
            const auto it = fields->observers.find(field);
            if (it == fields->observers.end()) continue;
            std::erase_if(it->second, [this](const std::weak_ptr<Pass>& p) {
                const auto pass = p.lock();
                return !pass || pass.get() == this;
            });
            if (it->second.empty()) fields->observers.erase(it);
        }
        registered.clear();
    }
};

// The passes running on this thread, innermost last.
inline std::vector<std::shared_ptr<Pass>>& running() {
    thread_local std::vector<std::shared_ptr<Pass>> passes;
    return passes;
}

}  // namespace observation

// The end of a tracked pass: destroying it (or calling `cancel`) stops the pass unheard.
class Tracking {
  public:
    Tracking() = default;
    explicit Tracking(std::shared_ptr<observation::Pass> pass) : pass_(std::move(pass)) {}
    Tracking(Tracking&&) noexcept = default;
    Tracking& operator=(Tracking&& other) noexcept {
        if (this != &other) {
            cancel();
            pass_ = std::move(other.pass_);
        }
        return *this;
    }
    Tracking(const Tracking&) = delete;
    Tracking& operator=(const Tracking&) = delete;
    ~Tracking() { cancel(); }

    // Whether the pass still waits for a change.
    [[nodiscard]] bool isWaiting() const { return pass_ && !pass_->isOver; }
    void cancel() {
        if (pass_) pass_->end();
        pass_.reset();
    }

  private:
    std::shared_ptr<observation::Pass> pass_;
};

class ObservationRegistrar {
  public:
    ObservationRegistrar() = default;
    ObservationRegistrar(const ObservationRegistrar&) = delete;
    ObservationRegistrar& operator=(const ObservationRegistrar&) = delete;

    // A read of the field: registers it with every pass running on this thread.
    void access(const void* field) {
        for (const auto& pass : observation::running()) {
            auto& list = fields_->observers[field];
            const bool known = std::any_of(list.begin(), list.end(),
                                           [&](const auto& p) { return p.lock() == pass; });
            if (known) continue;
            list.push_back(pass);
            pass->registered.emplace_back(fields_, field);
        }
    }

    // The field changed: every pass that read it ends and is called, once, in the order the
    // passes registered.
    void changed(const void* field) {
        const auto it = fields_->observers.find(field);
        if (it == fields_->observers.end()) return;
        std::vector<std::shared_ptr<observation::Pass>> called;
        for (const auto& weak : it->second)
            if (auto pass = weak.lock(); pass && !pass->isOver) called.push_back(std::move(pass));
        // Each pass leaves every list first, so that a pass that tracks again from its call
        // starts clean.
        for (const auto& pass : called)
            pass->end();
        for (const auto& pass : called)
            if (pass->onChange) pass->onChange();
    }

  private:
    std::shared_ptr<observation::Fields> fields_ = std::make_shared<observation::Fields>();
};

// Runs `apply`, registering the observed fields it reads; `onChange` is called once at the first
// later change of any of them. Returns the pass's Tracking, which must be kept for as long as
// the call is wanted.
template <class Apply>
[[nodiscard]] Tracking track(Apply&& apply, std::function<void()> onChange) {
    auto pass = std::make_shared<observation::Pass>();
    pass->onChange = std::move(onChange);
    auto& passes = observation::running();
    passes.push_back(pass);
    struct Pop {
        std::vector<std::shared_ptr<observation::Pass>>& passes;
        ~Pop() { passes.pop_back(); }
    } pop{passes};
    std::forward<Apply>(apply)();
    return Tracking(std::move(pass));
}

// How assigning an observed field decides whether it changed.
enum class Assignment { compares, alwaysNotifies };

// One observed field of a model object.
template <class T>
class Observed {
  public:
    Observed(ObservationRegistrar& registrar, T initial,
             Assignment assignment = Assignment::compares)
        : registrar_(registrar), value_(std::move(initial)), assignment_(assignment) {}
    Observed(const Observed&) = delete;
    Observed& operator=(const Observed&) = delete;

    // The value; a read inside a tracked pass registers the field.
    [[nodiscard]] const T& get() const {
        registrar_.access(this);
        return value_;
    }
    // Stores the value; notifies unless it compares equal to the stored one.
    void set(T value) {
        bool same = false;
        if constexpr (std::equality_comparable<T>)
            same = assignment_ == Assignment::compares && value == value_;
        value_ = std::move(value);
        if (!same) registrar_.changed(this);
    }
    // Changes the value in place and always notifies.
    template <class Change>
    void change(Change&& change) {
        std::forward<Change>(change)(value_);
        registrar_.changed(this);
    }

  private:
    ObservationRegistrar& registrar_;
    T value_;
    Assignment assignment_;
};

}  // namespace cobaltine

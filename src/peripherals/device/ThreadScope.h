#pragma once
// ThreadScope: the nesting of a scope object on its thread, for a probe's notes that a driver
// makes deep in its calls without a parameter to carry them (UserMoves, UnsentRefusals). Each
// object is the innermost one of its kind on the thread that made it while it lives; the one it
// replaced is innermost again once it ends.
namespace cobaltine {

template <class Scope>
class ThreadScope {
  public:
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

  protected:
    ThreadScope() : enclosing_(current()) { current() = static_cast<Scope*>(this); }
    ~ThreadScope() { current() = enclosing_; }

    // The innermost open scope on this thread; none outside every one.
    [[nodiscard]] static Scope* innermost() { return current(); }

  private:
    static Scope*& current() {
        thread_local Scope* open = nullptr;
        return open;
    }

    Scope* enclosing_;
};

}  // namespace cobaltine

#pragma once
// RenderPass: how a surface stays current. It runs its render function under observation
// tracking, so every observed field the render reads (the store's, the language's, the
// application state's) is registered; at the first change of any of them it schedules one new
// render on the next turn of the executor, however many changes come before that turn, and
// tracks again. Destroying it stops all of this; a render already scheduled does not run.
#include <functional>
#include <memory>

#include "runtime/Executor.h"

namespace cobaltine {

class RenderPass {
  public:
    // Renders once at once.
    RenderPass(Executor& executor, std::function<void()> render);
    ~RenderPass();
    RenderPass(const RenderPass&) = delete;
    RenderPass& operator=(const RenderPass&) = delete;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace cobaltine

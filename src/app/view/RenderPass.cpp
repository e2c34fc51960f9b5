/*
 * Runs a render function under observation tracking and, after a change, reruns it on the
 * executor; the callbacks reach the shared state only through weak pointers.
 */
#include "app/view/RenderPass.h"

#include "store/Observation.h"

namespace cobaltine {

struct RenderPass::State : std::enable_shared_from_this<State> {
    State(Executor& executor, std::function<void()> render)
        : executor(executor), render(std::move(render)) {}

    void run() {
        std::weak_ptr<State> weak = weak_from_this();
        tracking = track([this] { render(); },
                         [weak] {
                             if (auto state = weak.lock()) state->schedule();
                         });
    }

    void schedule() {
        if (isScheduled) return;
        isScheduled = true;
        executor.post([weak = weak_from_this()] {
            if (auto state = weak.lock()) {
                // Cleared before the run, so that a change arriving during the render can queue
                // another turn.
                state->isScheduled = false;
                state->run();
            }
        });
    }

    Executor& executor;
    std::function<void()> render;
    Tracking tracking;
    bool isScheduled = false;
};

RenderPass::RenderPass(Executor& executor, std::function<void()> render)
    : state_(std::make_shared<State>(executor, std::move(render))) {
    // Called here because weak_from_this is empty until the shared pointer owns the state.
    state_->run();
}

RenderPass::~RenderPass() = default;

}  // namespace cobaltine

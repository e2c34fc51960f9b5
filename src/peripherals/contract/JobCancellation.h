#pragma once
// JobCancellation: lets a long device operation ask whether the job it runs in was cancelled
// (a button-table scan, the request table of a diagnostic report), without any type of the
// worker that runs it in its signature.
//
// The worker that runs a job opens one JobCancellation for it on its own thread; driver code
// then asks jobCancelled(). Outside every job the answer is false.
#include <stop_token>

namespace cobaltine {

class JobCancellation {
  public:
    // Makes `token` the running job's token on this thread until the scope ends; the token of
    // an enclosing scope comes back afterwards.
    explicit JobCancellation(std::stop_token token);
    ~JobCancellation();
    JobCancellation(const JobCancellation&) = delete;
    JobCancellation& operator=(const JobCancellation&) = delete;

    // The token of the job running on this thread (a token that never stops outside a job).
    [[nodiscard]] static std::stop_token current();

  private:
    std::stop_token previous_;
};

// True when the job running on this thread was asked to stop.
[[nodiscard]] bool jobCancelled();

}  // namespace cobaltine

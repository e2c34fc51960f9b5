#pragma once
// StoreLifecycle: what the shell asks of the device store over the run: start discovery once,
// re-check permissions when the application becomes active, hurry after a wake, and at quit let
// every device leave its temporary mode within a time. The asynchronous calls run as tasks on the
// main executor; the shell does not wait for them. Only the quit call blocks, and never longer
// than the time given.
namespace cobaltine {

class StoreLifecycle {
  public:
    virtual ~StoreLifecycle() = default;

    virtual void start() = 0;
    virtual void recheckPermissions() = 0;
    virtual void hurry() = 0;
    virtual void leaveTemporaryModes(double seconds) = 0;
};

}  // namespace cobaltine

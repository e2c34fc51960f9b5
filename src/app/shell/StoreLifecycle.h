#pragma once
// StoreLifecycle: what the shell asks of the device store over the run: start discovery once,
// re-check permissions when the application becomes active, hurry after a wake, and at quit let
// every device leave its temporary mode and the queued writes reach the devices within a time (or,
// without a display, only leave the temporary modes within a time).
// The asynchronous calls run as tasks on the main executor; the shell does not wait for them.
// Only the two quit calls return late, and never much later than the time given.
namespace cobaltine {

class StoreLifecycle {
  public:
    virtual ~StoreLifecycle() = default;

    virtual void start() = 0;
    virtual void recheckPermissions() = 0;
    virtual void hurry() = 0;
    // Returns once the devices have left their temporary modes and what was queued is written,
    // or once `seconds` passed. The main executor keeps running meanwhile (the drain writes on
    // it); user input is held back. Each thing left open by then is logged: a device that had
    // not left its temporary mode, a write under way or not made. False when a device had not
    // left its temporary mode.
    virtual bool quit(double seconds) = 0;
    // The same leaving for a quit without the event loop (the display went): asks every device
    // in a temporary mode to leave it on its own worker and blocks the calling thread, the main
    // executor's, until they answered or `seconds` passed; nothing queued is written. False when
    // a device had not answered by then; each such device is logged.
    virtual bool leaveTemporaryModes(double seconds) = 0;
};

}  // namespace cobaltine

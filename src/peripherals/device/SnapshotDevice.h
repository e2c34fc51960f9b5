#pragma once
// SnapshotDevice: a device that snapshots its memory once per reading pass (begun and ended around
// every whole read).

namespace cobaltine {

class SnapshotDevice {
  public:
    virtual ~SnapshotDevice() = default;

    virtual void beginPass() = 0;
    virtual void endPass() = 0;
};

}  // namespace cobaltine

/*
 * Gives a POSIX file descriptor one owner that closes it, with -1 standing for none; a move leaves
 * -1 behind, so two objects never close the same number.
 */
#pragma once
// OwnedDescriptor: a file descriptor that closes itself, moved and never copied.
#include <unistd.h>

#include <utility>

namespace cobaltine {

class OwnedDescriptor {
  public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int fd) : fd_(fd) {}
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
        // Without this check a self-move would close the descriptor and keep -1.
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    ~OwnedDescriptor() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool isValid() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        // Makes a second reset, or the destructor after it, do nothing.
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

}  // namespace cobaltine

#pragma once
// Gadget: a USB device made with configfs (libcomposite) on the dummy controller, so that the
// host side of the same kernel enumerates it as a real USB device with HID interfaces.
#include <filesystem>
#include <string>
#include <vector>

#include "peripherals/Bytes.h"

namespace cobaltine::kernelbench {

class Gadget {
  public:
    struct Function {
        int subClass = 0;
        int protocol = 0;
        int reportLength = 8;
        Bytes descriptor{};
    };

    // Makes the gadget; `error()` says what failed.
    Gadget(std::uint16_t bcdDevice, const std::vector<Function>& functions);
    ~Gadget();  // unbinds and takes the gadget apart
    Gadget(const Gadget&) = delete;
    Gadget& operator=(const Gadget&) = delete;

    [[nodiscard]] const std::string& error() const { return error_; }
    // Binds to the dummy controller: the host sees the device arrive.
    bool bind();
    // Unbinds: the host sees it leave.
    bool unbind();

  private:
    bool write(const std::filesystem::path& file, const std::string& text);
    bool make(const std::filesystem::path& folder);

    std::filesystem::path root_;
    std::vector<std::filesystem::path> made_;  // folders and links, in the order made
    std::string error_;
};

}  // namespace cobaltine::kernelbench

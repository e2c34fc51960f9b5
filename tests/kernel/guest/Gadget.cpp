/*
 * Builds a USB gadget as a configfs tree: folders create its parts, attribute files describe them,
 * and a link puts each function into the configuration. Construction stops at the first failure
 * and keeps its text, which also blocks binding. What was made is recorded in order, so that
 * destruction can unbind and then remove it backwards.
 */
#include "tests/kernel/guest/Gadget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstring>

namespace cobaltine::kernelbench {

namespace fs = std::filesystem;

Gadget::Gadget(std::uint16_t bcdDevice, const std::vector<Function>& functions)
    : root_("/sys/kernel/config/usb_gadget/cobaltine") {
    if (!make(root_) || !write(root_ / "idVendor", "0x1209") ||
        !write(root_ / "idProduct", "0x0001") ||
        !write(root_ / "bcdDevice", fmt::format("0x{:04x}", bcdDevice)) ||
        !write(root_ / "bcdUSB", "0x0200") || !make(root_ / "strings/0x409") ||
        !write(root_ / "strings/0x409/manufacturer", "Cobaltine") ||
        !write(root_ / "strings/0x409/product", "Bench Gadget") ||
        !write(root_ / "strings/0x409/serialnumber", "GADGET-42") || !make(root_ / "configs/c.1"))
        return;
    for (std::size_t i = 0; i < functions.size(); ++i) {
        const Function& f = functions[i];
        const fs::path function = root_ / "functions" / fmt::format("hid.usb{}", i);
        // The descriptor is binary, so the string is built from iterators and keeps its zero
        // bytes.
        if (!make(function) || !write(function / "subclass", std::to_string(f.subClass)) ||
            !write(function / "protocol", std::to_string(f.protocol)) ||
            !write(function / "report_length", std::to_string(f.reportLength)) ||
            !write(function / "report_desc", std::string(f.descriptor.begin(), f.descriptor.end())))
            return;
        const fs::path link = root_ / "configs/c.1" / function.filename();
        std::error_code error;
        fs::create_directory_symlink(function, link, error);
        if (error) {
            error_ = "link " + link.string() + ": " + error.message();
            return;
        }
        // Recorded after its function's folder, so the reverse teardown removes the link first;
        // configfs refuses to remove a function that is still linked.
        made_.push_back(link);
    }
}

Gadget::~Gadget() {
    unbind();
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        // The link itself is tested, since it points to a folder but needs unlink.
        if (fs::is_symlink(*it))
            ::unlink(it->c_str());
        else
            ::rmdir(it->c_str());
    }
}

bool Gadget::bind() {
    return error_.empty() && write(root_ / "UDC", "dummy_udc.0");
}

bool Gadget::unbind() {
    // A lone newline clears the controller's name; an empty string would write no bytes.
    return write(root_ / "UDC", "\n");
}

bool Gadget::write(const fs::path& file, const std::string& text) {
    // No O_CREAT: configfs supplies the attribute files with their folder.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (!ok && error_.empty()) error_ = "write " + file.string() + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return ok;
}

bool Gadget::make(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0755) != 0) {
        error_ = "mkdir " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    made_.push_back(folder);
    return true;
}

}  // namespace cobaltine::kernelbench

/*
 * Finds the program's folder through /proc, tries the module file in each candidate folder and
 * returns the network its entry point makes. A failure in one folder moves on to the next, and the
 * collected reasons are logged only when no folder gives a network.
 */
#include "app/shell/UpdateNetworkModule.h"

#include <dlfcn.h>

#include <system_error>

#include "runtime/Log.h"

#ifndef COBALTINE_NETWORK_MODULE_FOLDER
#error "COBALTINE_NETWORK_MODULE_FOLDER names the installed module's folder, relative to the program's"
#endif

namespace cobaltine {

std::vector<std::filesystem::path> UpdateNetworkModule::programFolders() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const std::filesystem::path folder = program.parent_path();
    // Joins and tidies by text alone: from /opt/a/bin, a relative "../lib" would give /opt/a/lib.
    return {folder, (folder / COBALTINE_NETWORK_MODULE_FOLDER).lexically_normal()};
}

std::shared_ptr<const UpdateNetwork> UpdateNetworkModule::load(
    const std::string& version, const std::vector<std::filesystem::path>& folders) {
    std::string failures;
    for (const auto& folder : folders) {
        const std::filesystem::path file = folder / fileName;
        std::error_code error;
        // An absent file adds no reason, so empty failures at the end mean "not found".
        if (!std::filesystem::is_regular_file(file, error)) continue;
        // RTLD_NOW makes unresolved functions fail here, where the next folder can still be tried,
        // not at a later call.
        void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* reason = dlerror();
            failures += std::string(reason ? reason : file.string()) + "; ";
            continue;
        }
        using Entry = UpdateNetwork* (*)(const char*);
        const auto entry = reinterpret_cast<Entry>(dlsym(module, "cobaltine_update_network"));
        if (entry == nullptr) {
            failures += file.string() + " has no entry point; ";
            continue;
        }
        // The shared pointer deletes the network through code in the module, which is therefore
        // never closed.
        return std::shared_ptr<const UpdateNetwork>(entry(version.c_str()));
    }
    Log("updates").error("the update network module {} does not load: {}", fileName,
                         failures.empty() ? std::string("not found") : failures);
    return nullptr;
}

}  // namespace cobaltine

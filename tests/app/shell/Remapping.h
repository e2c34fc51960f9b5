/*
 * Lets a test drive the remapper through button events on the tap and read back what it did as
 * recorded strokes and desktop calls. The fakes live in one struct and are handed to the remapper,
 * so a test can prepare them before creating it. Time comes from the executor's clock, which the
 * tap shares.
 */
#pragma once
// Remapping: a software remapper over a fake pointer tap, a recording desktop, fake key mappings
// and defaults in a temporary folder, on a manual executor; made when the test says.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/SoftwareRemapper.h"
#include "tests/app/shell/FakePointerTap.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/store/FakeKeyMapping.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine::testing {

struct RecordedDesktop final : DesktopActions {
    void launch(const std::string& path) override { calls.push_back("launch " + path); }
    void missionControl() override { calls.push_back("missionControl"); }
    void showDesktop() override { calls.push_back("showDesktop"); }
    void applicationWindows() override { calls.push_back("applicationWindows"); }
    std::vector<std::string> calls;
};

struct Remapping {
    // The entries that application() writes need this folder, as a file stream creates none.
    Remapping() { std::filesystem::create_directories(folder.store()); }

    SoftwareRemapper& make() {
        // A second call replaces the remapper but keeps the defaults, keyboards, tap and desktop;
        // references returned earlier then dangle.
        remapper = std::make_unique<SoftwareRemapper>(
            keyboards, SoftwareRemapper::Services{executor, defaults, tap, desktop});
        return *remapper;
    }
    SoftwareRemapper& on() {
        make().setEnabled(true);
        return *remapper;
    }
    // Drops the times; read tap->pressed where they matter.
    std::vector<PointerTap::Stroke> strokes() const {
        std::vector<PointerTap::Stroke> all;
        for (const auto& pressed : tap->pressed)
            all.push_back(pressed.stroke);
        return all;
    }
    std::filesystem::path application(const std::string& name) const {
        const auto path = folder.store() / (name + ".desktop");
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=" << name << "\n";
        return path;
    }

    // Later members are built from earlier ones, and the remapper, declared last, is destroyed
    // before everything it was given.
    TemporaryFolder folder;
    ManualExecutor executor;
    Defaults defaults{folder.store()};
    FakeKeyMapping mapping;
    std::shared_ptr<SoftwareKeyboards> keyboards =
        SoftwareKeyboards::make(executor, defaults, mapping);
    std::shared_ptr<FakePointerTap> tap = std::make_shared<FakePointerTap>(executor.sharedClock());
    std::shared_ptr<RecordedDesktop> desktop = std::make_shared<RecordedDesktop>();
    std::unique_ptr<SoftwareRemapper> remapper;
};

}  // namespace cobaltine::testing

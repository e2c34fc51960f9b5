/*
 * Builds the report's services from the real implementations; the file chooser and the mail sender
 * go in as callables, so building them opens no dialog and starts no mail program.
 */
#include "app/report/SystemReport.h"

#include "app/inputs/ButtonIdentifyListener.h"
#include "app/report/ReportSaveDialog.h"
#include "app/report/ReportSettings.h"
#include "app/report/XdgMail.h"

namespace cobaltine {

DeviceReport::Services systemReport(Executor& executor, Defaults& defaults,
                                    std::shared_ptr<GrabbedPresses> grabbed, bool isEmulated) {
    const ReportSettings settings = ReportSettings::builtIn();
    return DeviceReport::Services{
        .executor = executor,
        .defaults = defaults,
        .running = RunningVersion::current(),
        .supportAddress = settings.supportAddress,
        .startListener = ButtonIdentifyListener::starter(
            executor,
            [grabbed] {
                // The lambda keeps its own share of `grabbed`, so the presses outlive this call
                // for as long as the listener starter does.
                return ButtonListener::Environment{.tree = SysfsTree("/sys"), .grabbed = grabbed};
            }),
        .chooseFile = &ReportSaveDialog::choose,
        .sendMail = XdgMail::sender(executor),
        .reportsFolder = settings.reportsFolder,
        .isEmulated = isEmulated,
    };
}

}  // namespace cobaltine

/*
 * Picks one of six localized sentences by three facts: whether the notice names a device, whether
 * a save failed, and whether `keptAs` is set.
 */
#include "app/panel/FileNoticeText.h"

#include <string>

#include "app/localization/Tr.h"

namespace cobaltine {

QString fileNoticeText(const FileNotice& notice) {
    const FileFault& fault = notice.fault;
    const std::string file = fault.file.string();
    // The settings file's keys begin "file.settings.", a findings file's "file.findings.", which
    // name the device first.
    if (!notice.device) {
        // A failed save names just the file: neither the reason nor `keptAs` is used.
        if (fault.isSave()) return cobaltine::tr("file.settings.unsaved", file);
        const QString why = cobaltine::tr("file.reason." + std::string(toText(fault.error)));
        return fault.keptAs ? cobaltine::tr("file.settings.unread.kept", file, why, *fault.keptAs)
                            : cobaltine::tr("file.settings.unread", file, why);
    }
    const std::string& device = *notice.device;
    if (fault.isSave()) return cobaltine::tr("file.findings.unsaved", device, file);
    // The reason is translated first, then inserted into the sentence as an argument, so both come
    // out in the same language.
    const QString why = cobaltine::tr("file.reason." + std::string(toText(fault.error)));
    return fault.keptAs
               ? cobaltine::tr("file.findings.unread.kept", device, file, why, *fault.keptAs)
               : cobaltine::tr("file.findings.unread", device, file, why);
}

}  // namespace cobaltine

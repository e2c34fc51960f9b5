// Identify mode's listener in the application: a device none of whose input nodes open gives no
// listener, which the model takes as a start that failed.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/inputs/ButtonIdentifyListener.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

TEST(ButtonIdentifyListener, NoListenerWhenNoInputNodeOfTheDeviceOpens) {
    QTemporaryDir folder;
    ManualExecutor executor;
    int environments = 0;
    const StartIdentifyListener start = ButtonIdentifyListener::starter(executor, [&folder,
                                                                                   &environments] {
        ++environments;
        return ButtonListener::Environment{.tree = SysfsTree(folder.path().toStdString()),
                                           .inputFolder = (folder.path() + "/input").toStdString()};
    });
    EXPECT_EQ(start(0x1532, 0x00A8, [](const RawInput&) {}), nullptr);
    EXPECT_EQ(environments, 1);  // asked anew at every start
}

}  // namespace
}  // namespace cobaltine

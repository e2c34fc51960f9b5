#pragma once
// systemUpdates: what the update checker uses on this computer: the built-in settings, the
// running version, the HTTPS transfer (UpdateFetch), Qt's view of a metered network (none
// without a backend that knows), the wall clock, the XDG Downloads folder and the desktop's
// default handler for opening the saved package.
#include "app/shell/Updates.h"

namespace cobaltine {

[[nodiscard]] Updates::Services systemUpdates(Executor& executor, Defaults& defaults);

}  // namespace cobaltine

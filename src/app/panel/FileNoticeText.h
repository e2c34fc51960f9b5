#pragma once
// The text of a file notice: which file could not be read or saved, why, and what the program
// does meanwhile, in the interface language.
#include <QString>

#include "store/FileNotice.h"

namespace cobaltine {

[[nodiscard]] QString fileNoticeText(const FileNotice& notice);

}  // namespace cobaltine

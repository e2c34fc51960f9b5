#pragma once
// RunningBuild: the project's version and the build number the program was built with, both
// written into a source file at build time (cmake/CobaltineRunningBuild.cmake): the build number
// is COBALTINE_BUILD when the tree was configured with one, else the commit count of HEAD, else
// "0". Read through RunningVersion.

namespace cobaltine {

struct RunningBuild {
    static const char* const version;  // such as "0.1.0"
    static const char* const number;   // decimal digits, never empty
};

}  // namespace cobaltine

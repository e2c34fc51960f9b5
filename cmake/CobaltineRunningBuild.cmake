# Run at every build of the application (cmake -P): writes the source file that holds the project's
# version and the running build number, rewriting it only when they changed, so the number
# follows new commits without recompiling anything else.
#
#   -DSOURCE_DIR=<checkout> -DOUTPUT=<file.cpp> -DVERSION=<x.y.z> -DBUILD=<digits or empty>
#
# The build number is BUILD (COBALTINE_BUILD) when the tree was configured with one, as the
# package's is; else the commit count of HEAD, as the package would get from this checkout; else
# "0" (no git, or a source tree that is no checkout of its own).
include("${CMAKE_CURRENT_LIST_DIR}/CobaltineOwnGit.cmake")
set(number "${BUILD}")
if(number STREQUAL "")
  cobaltine_own_git(number "${SOURCE_DIR}" rev-list --count HEAD)
  if(NOT number MATCHES "^[0-9]+$")
    set(number 0)
  endif()
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT
"// Written at build time: the project's version and the build number.
#include \"app/shell/RunningBuild.h\"

namespace cobaltine {

const char* const RunningBuild::version = \"${VERSION}\";
const char* const RunningBuild::number = \"${number}\";

}  // namespace cobaltine
")

# Read by cpack before it builds or installs anything: the package's version carries the build
# number, so a tree configured without COBALTINE_BUILD packages nothing.
if(NOT CPACK_COBALTINE_BUILD MATCHES "^[0-9]+$")
  message(FATAL_ERROR "the package needs COBALTINE_BUILD")
endif()

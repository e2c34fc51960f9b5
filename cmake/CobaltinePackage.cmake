# The Debian package of the program: its install rules, the files Debian asks of every package,
# and CPack's DEB generator. `cpack` in the release build writes
# Cobaltine-<version>-<build>-<system>.deb, <system> the release it is built on and for (debian12,
# debian13); scripts/package builds and checks it.

include("${CMAKE_CURRENT_LIST_DIR}/CobaltineOwnGit.cmake")

# The build number, the package's Debian revision, so apt orders two builds of one version.
set(COBALTINE_BUILD "" CACHE STRING "Build number in decimal digits (the Debian revision); empty: no package")
if(NOT COBALTINE_BUILD MATCHES "^[0-9]*$")
  message(FATAL_ERROR "COBALTINE_BUILD must be decimal digits, not \"${COBALTINE_BUILD}\"")
endif()
# The system release the program is built for, as its package's name gives it (debian12,
# debian13): the program reads that release's update feed and offers only that release's package
# (src/app/shell/UpdateSettings.h). scripts/package sets it; empty, a build outside a package, reads
# the feed without a release.
set(COBALTINE_PACKAGE_RELEASE "" CACHE STRING
    "System release the program is built for, as its package's name gives it (debian12); empty: none")
if(NOT COBALTINE_PACKAGE_RELEASE MATCHES "^([a-z][a-z0-9.]*)?$")
  message(FATAL_ERROR "COBALTINE_PACKAGE_RELEASE must be a release as the package's name gives it "
                      "(debian12), not \"${COBALTINE_PACKAGE_RELEASE}\"")
endif()
set(COBALTINE_MAINTAINER "Cobaltine maintainers <maintainers@cobaltine.org>"
    CACHE STRING "Maintainer of the Debian package")

# Installed under /usr, as a distribution's package is, unless the caller names a prefix.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "/usr" CACHE PATH "Install prefix" FORCE)
endif()
include(GNUInstallDirs)

# The package's libraries are this system's (dpkg-shlibdeps names them as this release calls
# them), so it is for this release: its name says which ("debian13"), and its changelog names the
# release's codename as the distribution it is built for.
cmake_host_system_information(RESULT cobaltine_system_id QUERY DISTRIB_ID)
cmake_host_system_information(RESULT cobaltine_system_version QUERY DISTRIB_VERSION_ID)
cmake_host_system_information(RESULT COBALTINE_DISTRIBUTION QUERY DISTRIB_VERSION_CODENAME)
if(cobaltine_system_version STREQUAL "")
  # A release not yet numbered (Debian's testing) by its codename.
  set(cobaltine_system_version "${COBALTINE_DISTRIBUTION}")
endif()
set(COBALTINE_SYSTEM "${cobaltine_system_id}${cobaltine_system_version}")
if(NOT COBALTINE_SYSTEM MATCHES "^[a-z][a-z0-9.]*$" OR NOT COBALTINE_DISTRIBUTION MATCHES "^[a-z]+$")
  message(FATAL_ERROR "The package is named after this system's release: /etc/os-release has no "
                      "ID and VERSION_ID or VERSION_CODENAME of the usual form "
                      "(found \"${COBALTINE_SYSTEM}\", \"${COBALTINE_DISTRIBUTION}\")")
endif()

# The package of this release that holds Qt Svg's image format and icon engine plugins, through
# which Qt draws the program's SVG symbols: libqt6svg6 up to Debian 12, qt6-svg-plugins from
# Debian 13 on. The package depends on it, and the program names it when a plugin does not load
# (app/shell/SvgPluginCheck); scripts/package reads it from the cache.
if(cobaltine_system_id STREQUAL "debian" AND cobaltine_system_version MATCHES "^[0-9]+$" AND
   cobaltine_system_version LESS 13)
  set(COBALTINE_SVG_PLUGIN_PACKAGE libqt6svg6 CACHE INTERNAL "The package of Qt Svg's plugins")
else()
  set(COBALTINE_SVG_PLUGIN_PACKAGE qt6-svg-plugins CACHE INTERNAL "The package of Qt Svg's plugins")
endif()

set(cobaltine_packaging "${PROJECT_SOURCE_DIR}/packaging")
set(cobaltine_debian "${PROJECT_BINARY_DIR}/debian")
set(cobaltine_doc "${CMAKE_INSTALL_DATAROOTDIR}/doc/cobaltine")

# cobaltine_gzipped(<output variable> <file in the build tree>): the file compressed at build time
# into <file>.gz, with no name or time stamp in its header, so two builds give the same bytes.
function(cobaltine_gzipped output file)
  add_custom_command(OUTPUT "${file}.gz"
    COMMAND gzip -9n -k -f "${file}"
    DEPENDS "${file}"
    VERBATIM)
  set(${output} "${file}.gz" PARENT_SCOPE)
endfunction()

configure_file("${cobaltine_packaging}/debian/cobaltine.1" "${cobaltine_debian}/cobaltine.1" COPYONLY)
cobaltine_gzipped(cobaltine_man_page "${cobaltine_debian}/cobaltine.1")
set(cobaltine_debian_files "${cobaltine_man_page}")

# The program itself is installed where its target is defined (src/app).
install(FILES "${cobaltine_packaging}/org.cobaltine.Cobaltine.desktop"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
install(FILES "${cobaltine_packaging}/org.cobaltine.Cobaltine.svg"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps")
# Software centres list the program from its AppStream metainfo.
install(FILES "${cobaltine_packaging}/org.cobaltine.Cobaltine.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
# udev reads /usr/lib/udev/rules.d on every architecture (never the multiarch library folder).
# The rule's number stays below 73, where the "uaccess" tag is applied.
install(FILES "${cobaltine_packaging}/udev/70-cobaltine.rules" DESTINATION "lib/udev/rules.d")
install(FILES "${cobaltine_man_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${cobaltine_packaging}/debian/copyright" DESTINATION "${cobaltine_doc}")

# The Debian changelog names the build, so it exists only in a tree configured with one.
if(NOT COBALTINE_BUILD STREQUAL "")
  # Dated by the commit (or SOURCE_DATE_EPOCH, when the caller sets it), never by the clock, so
  # building the same commit twice gives the same package.
  set(had_source_date "$ENV{SOURCE_DATE_EPOCH}")
  if(had_source_date STREQUAL "")
    cobaltine_own_git(commit_time "${PROJECT_SOURCE_DIR}" log -1 --format=%ct)
    if(NOT commit_time MATCHES "^[0-9]+$")
      message(FATAL_ERROR "The package's changelog is dated by the commit: build from a git "
                          "checkout or set SOURCE_DATE_EPOCH")
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  endif()
  # string(TIMESTAMP) reads SOURCE_DATE_EPOCH when it is set.
  string(TIMESTAMP COBALTINE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  if(had_source_date STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  configure_file("${cobaltine_packaging}/debian/changelog.Debian.in"
                 "${cobaltine_debian}/changelog.Debian" @ONLY)
  cobaltine_gzipped(cobaltine_changelog "${cobaltine_debian}/changelog.Debian")
  list(APPEND cobaltine_debian_files "${cobaltine_changelog}")
  install(FILES "${cobaltine_changelog}" DESTINATION "${cobaltine_doc}")
endif()
add_custom_target(debian_files ALL DEPENDS ${cobaltine_debian_files})

# The extended description is the README's first paragraph, wrapped to Debian's 80 columns.
file(READ "${PROJECT_SOURCE_DIR}/README.md" readme)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/README.md")
if(NOT readme MATCHES "^#[^\n]*\n\n([^\n]+(\n[^\n]+)*)")
  message(FATAL_ERROR "README.md has no first paragraph below its title for the package's description")
endif()
string(REPLACE ";" "<semicolon>" paragraph "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "[^ \n]+" words "${paragraph}")
set(description "")
set(line "")
foreach(word IN LISTS words)
  string(LENGTH "${line} ${word}" length)
  if(line STREQUAL "")
    set(line "${word}")
  elseif(length GREATER 78)
    string(APPEND description "${line}\n")
    set(line "${word}")
  else()
    string(APPEND line " ${word}")
  endif()
endforeach()
string(APPEND description "${line}")
string(REPLACE "<semicolon>" ";" description "${description}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cobaltine)
set(CPACK_DEBIAN_PACKAGE_NAME cobaltine)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${COBALTINE_BUILD}")
# The update check of a program built for the release (COBALTINE_PACKAGE_RELEASE) offers a download
# only under this name (README, "Install").
set(CPACK_DEBIAN_FILE_NAME "Cobaltine-${PROJECT_VERSION}-${COBALTINE_BUILD}-${COBALTINE_SYSTEM}.deb")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${COBALTINE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "settings of gaming mice, keyboards, receivers and headsets")
set(CPACK_PACKAGE_DESCRIPTION "${description}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries the program links, which dpkg-shlibdeps finds: Qt draws the icons' SVG
# files through the plugins of Qt Svg (COBALTINE_SVG_PLUGIN_PACKAGE, above), which the program
# never links directly, and the texts of its own dialogs in the interface language from Qt's
# translation catalogues.
set(cobaltine_depends libqt6svg6 "${COBALTINE_SVG_PLUGIN_PACKAGE}" qt6-translations-l10n)
list(REMOVE_DUPLICATES cobaltine_depends)
list(JOIN cobaltine_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The diagnostic report is mailed through the desktop's mail program with xdg-email. The update
# check verifies the maker's HTTPS server against the system's certificate store, which a minimal
# system lacks without ca-certificates (Debian's TLS clients recommend it the same way).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, ca-certificates")
set(CPACK_STRIP_FILES ON)
# Reload udev after the rule comes or goes, so devices already plugged in follow it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${cobaltine_packaging}/debian/postinst"
                                       "${cobaltine_packaging}/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# cpack reads this before it builds or installs anything: without a build number it stops.
set(CPACK_COBALTINE_BUILD "${COBALTINE_BUILD}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CobaltinePackageRequirements.cmake")
include(CPack)

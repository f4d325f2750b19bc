# Installing like a desktop app: `cmake --install build [--prefix P]` puts the programs, the
# desktop entry, the hicolor icons and the AppStream metadata under any prefix (/usr,
# /usr/local, ~/.local), and `cpack -G DEB` packs the same files for /usr.
#   <prefix>/bin/pindle, <prefix>/bin/pindle-approve, <prefix>/bin/pindle-player
#   <prefix>/<libdir>/pindle/pindle-<name>.so (the parts the app opens on first use)
#   <prefix>/share/applications/app.pindle.Pindle.desktop
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/app.pindle.Pindle.png
#   <prefix>/share/icons/hicolor/scalable/apps/app.pindle.Pindle.svg
#   <prefix>/share/metainfo/app.pindle.Pindle.metainfo.xml
#   <prefix>/share/doc/pindle/copyright (every bundled work and its licence, in the Debian
#     copyright format) and the licences of the bundled fonts and marks as they came
# The programs are installed stripped (PINDLE_INSTALL_STRIP): the package and a prefix
# install hold the same small programs.
# The app's fonts, symbol icons and mascot sheets are compiled into the program, so an
# installed copy needs no resource folder. The app knows it runs installed when its
# folder is <prefix>/bin beside <prefix>/share/applications/<id>.desktop.
include(GNUInstallDirs)

set(PINDLE_HOMEPAGE "https://pindle.app" CACHE STRING "The project's home page, for the AppStream metadata")
set(PINDLE_SCREENSHOT_URL "https://pindle.app/screenshots/pill-and-panel.png" CACHE STRING
    "Where docs/screenshots/pill-and-panel.png is published, for the AppStream metadata")
# The release the metadata announces; raise the date with the version.
set(PINDLE_RELEASE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
set(PINDLE_RELEASE_DATE "2026-12-18")
# The package's Maintainer and the copyright file's contact: a name and an address.
set(PINDLE_MAINTAINER "Pindle maintainers <maintainers@pindle.app>" CACHE STRING
    "Who maintains the package, as \"Name <address>\"")
if(NOT PINDLE_MAINTAINER MATCHES "^[^<>]*[^<> ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "PINDLE_MAINTAINER must be \"Name <address>\", not \"${PINDLE_MAINTAINER}\"")
endif()
set(PINDLE_COPYRIGHT_HOLDER "2026 The Pindle authors" CACHE STRING
    "The years and holders of the app's own files, for the copyright file")
option(PINDLE_INSTALL_STRIP "Strip the programs that cmake --install installs (as --strip does)" ON)

if(NOT TARGET VetraNative)
  return()
endif()

# Debug information stays in the build folder; `--strip` does the same on any build.
if(PINDLE_INSTALL_STRIP)
  install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()
install(TARGETS VetraNative pindle-approve pindle-player RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The modules the app opens on first use; where the program looks for them is fixed at
# configure time from the same two folders (Sources/VetraNative/CMakeLists.txt).
get_property(pindle_modules GLOBAL PROPERTY VETRA_MODULE_TARGETS)
install(TARGETS ${pindle_modules} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/pindle)

# The desktop entry names the program by its absolute path under the prefix the install
# runs with (`--prefix`, or /usr when CPack installs), so it is written at install time,
# straight into its place.
install(CODE "
  set(PINDLE_DESKTOP_ID \"${PINDLE_DESKTOP_ID}\")
  set(PINDLE_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(PINDLE_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(PINDLE_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake\")
")

# What the package and the install carry besides the programs, written at configure time.
set(pindle_packaging_dir ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/Resources/Desktop/${PINDLE_DESKTOP_ID}.metainfo.xml.in
               ${pindle_packaging_dir}/${PINDLE_DESKTOP_ID}.metainfo.xml @ONLY)
install(FILES ${pindle_packaging_dir}/${PINDLE_DESKTOP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
include(${PROJECT_SOURCE_DIR}/cmake/DebianCopyright.cmake)
pindle_write_debian_copyright(${PROJECT_SOURCE_DIR} ${pindle_packaging_dir}/copyright
                              "${PINDLE_MAINTAINER}" "${PINDLE_HOMEPAGE}" "${PINDLE_COPYRIGHT_HOLDER}")
install(FILES ${pindle_packaging_dir}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pindle)

install(FILES
  ${PROJECT_SOURCE_DIR}/Resources/Fonts/SOURCES.txt
  ${PROJECT_SOURCE_DIR}/Resources/Fonts/Geist-OFL.txt
  ${PROJECT_SOURCE_DIR}/Resources/Fonts/IBMPlexMono-OFL.txt
  ${PROJECT_SOURCE_DIR}/Resources/Fonts/Literata-OFL.txt
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pindle/fonts)
install(FILES ${PROJECT_SOURCE_DIR}/Resources/Brand/LICENSE-simple-icons.md ${PROJECT_SOURCE_DIR}/Resources/Brand/SOURCES.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pindle/brand)
install(FILES ${PROJECT_SOURCE_DIR}/Resources/Icons/tabler/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pindle/icons)

# The hicolor icons, drawn from the mascot art by the app's own code during the build
# (Tools/AppIcon): one PNG at each of AppIcon::sizes and the scalable SVG.
if(TARGET app-icon)
  install(DIRECTORY ${PINDLE_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

# The Debian package. Its library dependencies come from the programs themselves
# (dpkg-shlibdeps); the programs the app runs are the "Running the app" group of
# scripts/packages.txt, the list the setup script installs.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/packages.txt pindle_package_lines)
# A change of the list configures again, so the package never names an older list.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scripts/packages.txt)
set(pindle_run_packages)
set(pindle_in_run_group FALSE)
foreach(line ${pindle_package_lines})
  if(line MATCHES "^#")
    if(line MATCHES "^# Running the app")
      set(pindle_in_run_group TRUE)
    else()
      set(pindle_in_run_group FALSE)
    endif()
  elseif(pindle_in_run_group AND line MATCHES "^[a-z0-9][a-z0-9.+-]+$")
    list(APPEND pindle_run_packages ${line})
  endif()
endforeach()
list(JOIN pindle_run_packages ", " pindle_run_depends)

# Packing never builds: the install rules need the built programs and fail without them,
# and the package test packs while other tests of the same build run.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pindle)
set(CPACK_PACKAGE_VENDOR "Pindle")
set(CPACK_PACKAGE_VERSION "${PINDLE_RELEASE_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop companion at the top of the screen")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PINDLE_HOMEPAGE}")
set(CPACK_PACKAGE_CONTACT "${PINDLE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PINDLE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${pindle_run_depends}")
# CPack puts the summary first; this is the extended description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A small pill at the top centre of the screen shows coding agents at work or\nwaiting for an answer, music, timers and calls; a panel of tiles opens from it.\npindle-approve is the permission hook coding-agent tools run.")
include(CPack)

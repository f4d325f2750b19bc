# Every dependency comes from a Debian package installed by scripts/setup.sh.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Svg Positioning WebSockets)
find_package(QCoro6 REQUIRED COMPONENTS Core Network DBus)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms xcb-xinput xcb-xfixes xcb-shape xcb-ewmh xcb-screensaver x11 x11-xcb)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
# The fonts' configuration, loaded ahead of Qt's first use of it (Qt links it already).
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# GLib (which Qt's core loads anyway) linked for the calendar store's thread; GIO and GObject
# (the desktop services' app list, settings and bus, and the types under libsecret and libecal)
# are opened on their first use (Platform/GioLib), so only their headers are used here.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
pkg_check_modules(GIO REQUIRED gio-2.0 gio-unix-2.0)
add_library(Vetra::GioHeaders INTERFACE IMPORTED)
set_target_properties(Vetra::GioHeaders PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${GIO_INCLUDE_DIRS}"
                      INTERFACE_COMPILE_OPTIONS "${GIO_CFLAGS_OTHER}")
# The desktop's calendars and task lists (Evolution Data Server).
pkg_check_modules(ECAL REQUIRED IMPORTED_TARGET libecal-2.0)
# The ring chime's event sounds (libcanberra over the sound server).
pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
# Speech: recognition (pocketsphinx in command mode) and the speaker (Qt over speech-dispatcher).
# Debian's pkg-config file names a sphinxbase folder that is not there, so the paths are found.
find_path(POCKETSPHINX_INCLUDE_DIR pocketsphinx.h PATH_SUFFIXES pocketsphinx REQUIRED)
find_path(SPHINXBASE_INCLUDE_DIR sphinxbase/cmd_ln.h REQUIRED)
find_library(POCKETSPHINX_LIBRARY pocketsphinx REQUIRED)
find_library(SPHINXBASE_LIBRARY sphinxbase REQUIRED)
add_library(Vetra::PocketSphinx UNKNOWN IMPORTED)
set_target_properties(Vetra::PocketSphinx PROPERTIES IMPORTED_LOCATION "${POCKETSPHINX_LIBRARY}"
                      INTERFACE_INCLUDE_DIRECTORIES "${POCKETSPHINX_INCLUDE_DIR};${SPHINXBASE_INCLUDE_DIR}"
                      INTERFACE_LINK_LIBRARIES "${SPHINXBASE_LIBRARY}")
find_package(Qt6 6.4 REQUIRED COMPONENTS TextToSpeech)
# The user's local mail index (notmuch); its package ships no pkg-config file.
find_path(NOTMUCH_INCLUDE_DIR notmuch.h REQUIRED)
find_library(NOTMUCH_LIBRARY notmuch REQUIRED)
add_library(Vetra::Notmuch UNKNOWN IMPORTED)
set_target_properties(Vetra::Notmuch PROPERTIES IMPORTED_LOCATION "${NOTMUCH_LIBRARY}"
                      INTERFACE_INCLUDE_DIRECTORIES "${NOTMUCH_INCLUDE_DIR}")
# The optional services' libraries the app opens when the service first starts
# (VetraNative/Support/SharedLibrary.h), not at exec: their headers only, for the types and
# declarations. The tests that drive a service themselves link the library.
add_library(Vetra::PocketSphinxHeaders INTERFACE IMPORTED)
set_target_properties(Vetra::PocketSphinxHeaders PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES "${POCKETSPHINX_INCLUDE_DIR};${SPHINXBASE_INCLUDE_DIR}")
add_library(Vetra::NotmuchHeaders INTERFACE IMPORTED)
set_target_properties(Vetra::NotmuchHeaders PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${NOTMUCH_INCLUDE_DIR}")
add_library(Vetra::EcalHeaders INTERFACE IMPORTED)
set_target_properties(Vetra::EcalHeaders PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ECAL_INCLUDE_DIRS}"
                      INTERFACE_COMPILE_OPTIONS "${ECAL_CFLAGS_OTHER}")
add_library(Vetra::SecretHeaders INTERFACE IMPORTED)
set_target_properties(Vetra::SecretHeaders PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${LIBSECRET_INCLUDE_DIRS}"
                      INTERFACE_COMPILE_OPTIONS "${LIBSECRET_CFLAGS_OTHER}")
add_library(Vetra::PulseHeaders INTERFACE IMPORTED)
set_target_properties(Vetra::PulseHeaders PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${PULSE_INCLUDE_DIRS}"
                      INTERFACE_COMPILE_OPTIONS "${PULSE_CFLAGS_OTHER}")
add_library(Vetra::CanberraHeaders INTERFACE IMPORTED)
set_target_properties(Vetra::CanberraHeaders PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${CANBERRA_INCLUDE_DIRS}"
                      INTERFACE_COMPILE_OPTIONS "${CANBERRA_CFLAGS_OTHER}")
# The web client's library (libcurl, the OpenSSL build) and the TLS library's headers for its
# certificate check: opened on the first request, never linked.
pkg_check_modules(CURL REQUIRED libcurl)
find_path(OPENSSL_HEADERS_DIR openssl/ssl.h REQUIRED)
add_library(Vetra::CurlHeaders INTERFACE IMPORTED)
set_target_properties(Vetra::CurlHeaders PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${CURL_INCLUDE_DIRS};${OPENSSL_HEADERS_DIR}")
# The desktop's proxy settings for the web client (libproxy): opened on the first request,
# never linked.
pkg_check_modules(LIBPROXY REQUIRED libproxy-1.0)
add_library(Vetra::ProxyHeaders INTERFACE IMPORTED)
set_target_properties(Vetra::ProxyHeaders PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${LIBPROXY_INCLUDE_DIRS}")
find_package(Threads REQUIRED)
# The Debian package's library dependencies (CPack) and the install test's checks.
find_program(VETRA_DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)
find_program(VETRA_DPKG_DEB dpkg-deb REQUIRED)
find_program(VETRA_DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(VETRA_APPSTREAMCLI appstreamcli REQUIRED)

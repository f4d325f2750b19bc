# Runs at install time (see VetraInstall.cmake): writes the desktop entry with the program's
# absolute path under the prefix this install uses, then installs it.
if(IS_ABSOLUTE "${PINDLE_BINDIR}")
  set(pindle_exec "${PINDLE_BINDIR}/pindle")
else()
  set(pindle_exec "${CMAKE_INSTALL_PREFIX}/${PINDLE_BINDIR}/pindle")
endif()
# The Exec key: a path with a reserved character is quoted with its quote-worthy
# characters escaped; then, as in every string value, backslashes are doubled and a
# percent sign is written twice.
if(pindle_exec MATCHES "[^A-Za-z0-9/._+-]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" pindle_exec "${pindle_exec}")
  set(pindle_exec "\"${pindle_exec}\"")
endif()
string(REPLACE "\\" "\\\\" pindle_exec "${pindle_exec}")
string(REPLACE "%" "%%" pindle_exec "${pindle_exec}")
set(PINDLE_EXEC "${pindle_exec}")
# Written straight into its place (under DESTDIR when one is set, as CPack's install
# has): nothing is staged in the build folder, so installs of one build into different
# prefixes can run at once.
set(pindle_entry "${CMAKE_INSTALL_PREFIX}/${PINDLE_DATADIR}/applications/${PINDLE_DESKTOP_ID}.desktop")
set(pindle_entry_on_disk "$ENV{DESTDIR}${pindle_entry}")
message(STATUS "Installing: ${pindle_entry_on_disk}")
configure_file("${PINDLE_SOURCE_DIR}/Resources/Desktop/${PINDLE_DESKTOP_ID}.desktop.in" "${pindle_entry_on_disk}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${pindle_entry_on_disk}")

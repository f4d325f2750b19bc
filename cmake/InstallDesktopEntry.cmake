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
configure_file("${PINDLE_SOURCE_DIR}/Resources/Desktop/${PINDLE_DESKTOP_ID}.desktop.in"
               "${PINDLE_STAGE_DIR}/${PINDLE_DESKTOP_ID}.desktop" @ONLY)
file(INSTALL "${PINDLE_STAGE_DIR}/${PINDLE_DESKTOP_ID}.desktop"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${PINDLE_DATADIR}/applications")

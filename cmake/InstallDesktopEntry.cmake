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
# Installs of one build may run at once (into different prefixes, or CPack's): each
# writes its entry in a folder of its own.
string(MD5 pindle_stage_key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
string(RANDOM LENGTH 12 pindle_stage_salt)
set(pindle_stage "${PINDLE_STAGE_DIR}/${pindle_stage_key}-${pindle_stage_salt}")
configure_file("${PINDLE_SOURCE_DIR}/Resources/Desktop/${PINDLE_DESKTOP_ID}.desktop.in"
               "${pindle_stage}/${PINDLE_DESKTOP_ID}.desktop" @ONLY)
file(INSTALL "${pindle_stage}/${PINDLE_DESKTOP_ID}.desktop"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${PINDLE_DATADIR}/applications")
file(REMOVE_RECURSE "${pindle_stage}")

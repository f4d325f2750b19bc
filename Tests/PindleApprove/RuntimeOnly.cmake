# Fails unless the program's dynamic section needs nothing but the C and C++ runtime.
# cmake -DREADELF=<readelf> -DPROGRAM=<file> -P RuntimeOnly.cmake
set(allowed
  "^libc\\.so\\.[0-9]+$"
  "^libm\\.so\\.[0-9]+$"
  "^libstdc\\+\\+\\.so\\.[0-9]+$"
  "^libgcc_s\\.so\\.[0-9]+$"
  "^ld-linux[-a-z0-9_]*\\.so\\.[0-9]+$")
execute_process(COMMAND "${READELF}" -d "${PROGRAM}"
  OUTPUT_VARIABLE dynamic RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf -d ${PROGRAM} failed: ${error}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" entries "${dynamic}")
if(NOT entries)
  message(FATAL_ERROR "${PROGRAM} lists no libraries at all; is it a dynamic program?")
endif()
set(extra)
foreach(entry ${entries})
  string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" lib "${entry}")
  set(ok FALSE)
  foreach(pattern ${allowed})
    if(lib MATCHES "${pattern}")
      set(ok TRUE)
    endif()
  endforeach()
  if(NOT ok)
    message(STATUS "beyond the runtime: ${lib}")
    list(APPEND extra ${lib})
  endif()
endforeach()
if(extra)
  list(JOIN extra ", " extra_text)
  message(FATAL_ERROR "${PROGRAM} loads more than the C and C++ runtime: ${extra_text}")
endif()
message(STATUS "${PROGRAM} loads only the C and C++ runtime")

# Fails unless the program's dynamic section needs nothing but the C and C++ runtime.
# cmake -DREADELF=<readelf> -DPROGRAM=<file> -P RuntimeOnly.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../Support/NeededLibraries.cmake)
set(allowed
  "^libc\\.so\\.[0-9]+$"
  "^libm\\.so\\.[0-9]+$"
  "^libstdc\\+\\+\\.so\\.[0-9]+$"
  "^libgcc_s\\.so\\.[0-9]+$"
  "^ld-linux[-a-z0-9_]*\\.so\\.[0-9]+$")
vetra_needed_libraries(libs "${READELF}" "${PROGRAM}")
set(extra)
foreach(lib ${libs})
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

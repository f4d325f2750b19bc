# Warnings for our own targets only; third-party headers come in as system includes.
add_library(vetra_warnings INTERFACE)
target_compile_options(vetra_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
# g++ 12 reports "maybe uninitialized" inside std::optional and std::variant copies at -O2
# where no path reads an unset value; the warning says nothing about our code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(vetra_warnings INTERFACE -Wno-maybe-uninitialized)
endif()
if(VETRA_WERROR)
  target_compile_options(vetra_warnings INTERFACE -Werror)
endif()

# VETRA_FEATURES, when set, limits the build to the named feature folders
# (e.g. "Support;Store"), so one feature can be built and tested while others are
# being written. Empty means everything.
set(VETRA_FEATURES "" CACHE STRING "Feature folders to build (empty: all)")

# True when a path relative to a module folder lies in a selected feature.
function(vetra_feature_selected out rel)
  if(NOT VETRA_FEATURES)
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  string(REGEX MATCH "^[^/]+" feature "${rel}")
  if(feature IN_LIST VETRA_FEATURES OR NOT rel MATCHES "/")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Collects the sources of a module folder, limited to the selected features.
function(vetra_collect_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.c")
  set(kept)
  foreach(f ${found})
    file(RELATIVE_PATH rel ${dir} ${f})
    vetra_feature_selected(ok "${rel}")
    if(ok)
      list(APPEND kept ${f})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# A static library hands its private link dependencies on to whatever links it; a shared one
# does not. Tests reach some of them directly (the sound server, the desktop's calendar), so a
# shared build passes them on as well, for linking only, as the static one does: their
# compile flags would not match the tests' precompiled headers.
function(vetra_pass_private_deps target)
  if(VETRA_SHARED_LIBS)
    foreach(dep ${ARGN})
      target_link_libraries(${target} INTERFACE "$<LINK_ONLY:${dep}>")
    endforeach()
  endif()
endfunction()

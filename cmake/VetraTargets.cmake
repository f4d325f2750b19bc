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

include(GNUInstallDirs)

# A part of the app built as a module of its own, opened on first use (Support/OnUseModule):
#   vetra_add_module(<name> SOURCES ... LIBS ...)
# makes pindle-<name>.so beside the program, installed into <libdir>/pindle. Only its entry
# (VETRA_MODULE_ENTRY) is visible, and it links the libraries it names and none of the app's
# code: a module that reached a symbol of the program would fail to link here, not at its first
# use. Every module is built with the program, and `vetra_modules` builds them all for tests.
function(vetra_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  set(target pindle-${name})
  add_library(${target} MODULE ${M_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY "${VETRA_MODULE_OUTPUT_DIR}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    AUTOMOC ON)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/Sources)
  target_link_libraries(${target} PRIVATE vetra_warnings ${M_LIBS})
  # Under the sanitizers a module takes their runtime from the program, which no module links.
  if(NOT VETRA_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  add_dependencies(vetra_modules ${target})
  # Installed with the programs (cmake/VetraInstall.cmake), stripped as they are.
  set_property(GLOBAL APPEND PROPERTY VETRA_MODULE_TARGETS ${target})
endfunction()

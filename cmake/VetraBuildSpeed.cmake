# What a clean build costs. CI builds a fresh clone on machines with as few as two cores,
# and most of that time went into parsing the same Qt and standard headers hundreds of
# times and into linking programs with full debug information. So:
# - unity batches: each target compiles its sources a few at a time in one translation unit;
# - precompiled headers: the Qt, QCoro and standard headers nearly every file includes;
# - a faster linker when one is installed (lld, then mold; the default otherwise). lld links
#   the app in about a quarter of the default's time; mold is a little faster still, but
#   Debian 12's mold crashed once here under load, so it comes second;
# - a choice of debug information (VETRA_DEBUG_INFO): the sanitizer pass keeps line tables
#   only, which still name functions, files and lines in its reports; the plain pass keeps
#   none, which makes its objects a fifth the size and its links several times quicker;
# - the test programs' own code at -Og (VETRA_TEST_OPTIMIZE).
# None of this changes what is built: VETRA_UNITY=OFF and VETRA_PCH=OFF give the plain
# one-file-at-a-time build, which is handier when editing one file over and over.

option(VETRA_UNITY "Compile each target's sources in unity batches" ON)
# 16 measured best: on two cores 16 spent about a fifth less compiling the libraries and
# tests than 8, while 32 gained nothing more, as few folders hold more than 16 files.
set(VETRA_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")
option(VETRA_PCH "Precompile the Qt and standard headers" ON)
set(VETRA_LINKER "auto" CACHE STRING "Linker: auto (lld, then mold, then the default), lld, mold or default")
set(VETRA_DEBUG_INFO "" CACHE STRING "Debug information: full, lines or none (empty: what the build type says)")
# The test programs' own code is optimised for its build, not its speed: the cases spend their
# time in the app's code, which keeps the build type's level, while -O2 on the cases' many
# expanded assertions and fixtures cost them about 1.7 times what -Og does. Debug builds keep
# their -O0.
set(VETRA_TEST_OPTIMIZE "-Og" CACHE STRING "Optimisation of the test programs' own code in optimised builds (empty: the build type's)")

# Sources that cannot share a unit with their neighbours (paths from the project root), and why.
set(VETRA_UNITY_SOLO
  # Reads the Codex usage rules unqualified (using namespace), as the Claude usage tests
  # beside it read theirs: both namespaces name a Source and a Window.
  Tests/VetraCore/Usage/CodexUsageTest.cpp)

# Batches follow folders (see vetra_unity_batches): a file added to a folder reshuffles
# only that folder's batches, so a clash of file-local names shows up in the build of
# whoever adds the file, not later in some unrelated batch.
function(vetra_unity_batches target)
  if(NOT VETRA_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(dirs)
  foreach(src ${sources})
    if(NOT src MATCHES "\\.(cpp|cxx|cc)$")
      continue()
    endif()
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${source_dir}")
    file(RELATIVE_PATH from_root "${PROJECT_SOURCE_DIR}" "${abs}")
    if(from_root IN_LIST VETRA_UNITY_SOLO)
      continue()
    endif()
    get_filename_component(dir "${abs}" DIRECTORY)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${dir}")
    string(MAKE_C_IDENTIFIER "${rel}" key)
    list(APPEND dirs ${key})
    list(APPEND files_${key} "${abs}")
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(key ${dirs})
    list(SORT files_${key})
    set(i 0)
    foreach(f ${files_${key}})
      math(EXPR batch "${i} / ${VETRA_UNITY_BATCH}")
      set_source_files_properties("${f}" PROPERTIES UNITY_GROUP "${key}_${batch}")
      math(EXPR i "${i} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # Inside a batch every source is an included file, so g++ takes the file-local types a
  # coroutine frame holds for types leaking out of a header. The plain build keeps the check.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

include(CheckLinkerFlag)
# The linker the links use, for what depends on it (cmake/VetraStartLayout.cmake): lld or mold
# when one was chosen, empty for the compiler's default.
set(VETRA_LINKER_IN_USE "")
set(vetra_linker_candidates)
if(VETRA_LINKER STREQUAL "auto")
  set(vetra_linker_candidates lld mold)
elseif(NOT VETRA_LINKER STREQUAL "default")
  set(vetra_linker_candidates ${VETRA_LINKER})
endif()
foreach(ld ${vetra_linker_candidates})
  check_linker_flag(CXX "-fuse-ld=${ld}" VETRA_HAS_LD_${ld})
  if(VETRA_HAS_LD_${ld})
    add_link_options("-fuse-ld=${ld}")
    set(VETRA_LINKER_IN_USE ${ld})
    message(STATUS "Linker: ${ld}")
    break()
  endif()
endforeach()

if(VETRA_DEBUG_INFO)
  if(VETRA_DEBUG_INFO STREQUAL "lines")
    set(vetra_g "-g1")
  elseif(VETRA_DEBUG_INFO STREQUAL "none")
    set(vetra_g "-g0")
  elseif(VETRA_DEBUG_INFO STREQUAL "full")
    set(vetra_g "-g")
  else()
    message(FATAL_ERROR "VETRA_DEBUG_INFO must be full, lines or none, not '${VETRA_DEBUG_INFO}'")
  endif()
  foreach(lang C CXX)
    foreach(config RELWITHDEBINFO DEBUG)
      string(REGEX REPLACE "(^| )-g[0-9]?( |$)" " " flags "${CMAKE_${lang}_FLAGS_${config}}")
      set(CMAKE_${lang}_FLAGS_${config} "${flags} ${vetra_g}")
    endforeach()
  endforeach()
endif()

# The headers behind most of the code's parse time. Only outside headers: our own change
# too often to sit in a header every file depends on.
set(VETRA_PCH_STD
  <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <limits> <memory>
  <optional> <string> <string_view> <utility> <vector>)
set(VETRA_PCH_CORE
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject>
  <QPointer> <QSet> <QString> <QStringList> <QTimer> <QCoroTask>)
set(VETRA_PCH_GUI
  <QColor> <QEvent> <QFont> <QFontMetricsF> <QImage> <QMouseEvent> <QPainter>
  <QPainterPath> <QWidget>)
set(VETRA_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

# A precompiled header the compiler cannot use is silently parsed again; say so instead.
if(VETRA_PCH)
  add_compile_options(-Winvalid-pch)
endif()

# Gives a target its own precompiled headers: core (Qt Core) or gui (Qt Gui and Widgets too).
function(vetra_precompile target kind)
  if(NOT VETRA_PCH)
    return()
  endif()
  set(headers ${VETRA_PCH_STD} ${VETRA_PCH_CORE})
  if(kind STREQUAL "gui")
    list(APPEND headers ${VETRA_PCH_GUI})
  endif()
  list(APPEND headers ${ARGN})
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Lets a target use another target's precompiled headers (same compiler options).
function(vetra_reuse_precompiled target from)
  if(VETRA_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

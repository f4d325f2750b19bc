# Where the program's start code lies in its file. A start runs some five thousand of the
# program's functions, about 3 MiB of its 13 MiB of code, but the compiler lays each source's
# functions out together and a start's are spread over all of them. The kernel maps a
# program's pages 64 KiB at a time around each one read, so a start brought in nearly the
# whole code: 12.4 MiB of the resident memory at its peak. Each function in its own section,
# and the link putting the functions a start runs first (Sources/VetraNative/App/start-order.txt,
# written by scripts/update-start-order.py), brings in about 3.3 MiB instead.
#
# Only with lld (GNU ld 2.40 has no symbol order) and only for the program built from static
# libraries: a shared app library, as the sanitizer pass builds it, keeps the compiler's layout.
set(VETRA_START_LAYOUT OFF)
if(VETRA_LINKER_IN_USE STREQUAL "lld" AND NOT VETRA_SHARED_LIBS)
  set(VETRA_START_LAYOUT ON)
endif()
message(STATUS "Start code laid out together: ${VETRA_START_LAYOUT}")

# Gives each function of a library linked into the program its own section, which the link can place.
function(vetra_start_layout_sections target)
  if(VETRA_START_LAYOUT)
    target_compile_options(${target} PRIVATE -ffunction-sections)
  endif()
endfunction()

# Has the program's link put the functions listed in order_file first. A name the program
# lacks is passed over without a word: the list is of a recorded start and may be a little
# behind the code.
function(vetra_start_layout_order target order_file)
  if(VETRA_START_LAYOUT)
    target_link_options(${target} PRIVATE "LINKER:--symbol-ordering-file=${order_file}"
                        "LINKER:--no-warn-symbol-ordering")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order_file})
  endif()
endfunction()

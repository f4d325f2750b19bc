# The libraries a program's dynamic section lists, read with readelf, for the checks that hold
# a program to what it may load at exec.
function(vetra_needed_libraries out readelf program)
  execute_process(COMMAND "${readelf}" -d "${program}"
    OUTPUT_VARIABLE dynamic RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf -d ${program} failed: ${error}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" entries "${dynamic}")
  if(NOT entries)
    message(FATAL_ERROR "${program} lists no libraries at all; is it a dynamic program?")
  endif()
  set(libs)
  foreach(entry ${entries})
    string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" lib "${entry}")
    list(APPEND libs ${lib})
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

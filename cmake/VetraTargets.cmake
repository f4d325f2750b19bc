# Warnings for our own targets only; third-party headers come in as system includes.
add_library(vetra_warnings INTERFACE)
target_compile_options(vetra_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(VETRA_WERROR)
  target_compile_options(vetra_warnings INTERFACE -Werror)
endif()

# Collects the sources of a module folder, leaving out the entry point.
function(vetra_collect_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.c")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

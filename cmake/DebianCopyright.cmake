# Writes the package's machine-readable copyright file (the Debian copyright format 1.0)
# from the licence records the copy scripts keep beside what they copied:
#   Resources/Fonts/SOURCES.txt and <family>-OFL.txt   (scripts/woff-to-ttf.py, by hand)
#   Resources/Brand/SOURCES.txt and LICENSE-simple-icons.md   (scripts/update-brands.sh)
#   Resources/Icons/tabler/LICENSE   (scripts/update-icons.sh)
# and the app's own licence from Resources/Desktop/copyright-app.txt. A record that no
# longer reads as expected stops the configure, so the package never ships a copyright
# file that leaves a bundled work out.

# `text` as the lines of a multi-line field: each indented by one space, empty ones as " .".
function(pindle_copyright_block out text)
  string(REPLACE "\r" "" text "${text}")
  string(STRIP "${text}" text)
  string(REPLACE "\n" "\n " text "${text}")
  # Twice: two empty lines in a row share the space between them.
  string(REPLACE "\n \n" "\n .\n" text "${text}")
  string(REPLACE "\n \n" "\n .\n" text "${text}")
  string(REGEX REPLACE " +\n" "\n" text " ${text}")
  string(REGEX REPLACE "^ " "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The copyright lines of a licence file: the lines before `until`, "Copyright" and the
# (c) or © sign taken off, one holder a line.
function(pindle_copyright_holders out file until)
  file(READ "${file}" text)
  string(REPLACE "\r" "" text "${text}")
  string(FIND "${text}" "${until}" end)
  if(end LESS 0)
    message(FATAL_ERROR "${file}: no \"${until}\" line; the copyright file cannot name its holders")
  endif()
  string(SUBSTRING "${text}" 0 ${end} head)
  string(REGEX REPLACE "(^|\n)Copyright *(\\(c\\)|©)? *" "\\1" head "${head}")
  string(STRIP "${head}" head)
  if(head STREQUAL "")
    message(FATAL_ERROR "${file}: no copyright line before \"${until}\"")
  endif()
  pindle_copyright_block(head "${head}")
  set(${out} "${head}" PARENT_SCOPE)
endfunction()

# The licence text of `file` from the first line that starts with `from`.
function(pindle_licence_text out file from)
  file(READ "${file}" text)
  string(REPLACE "\r" "" text "${text}")
  string(FIND "${text}" "${from}" start)
  if(start LESS 0)
    message(FATAL_ERROR "${file}: no \"${from}\"; the copyright file cannot carry its licence")
  endif()
  string(SUBSTRING "${text}" ${start} -1 text)
  pindle_copyright_block(text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(pindle_write_debian_copyright source output maintainer homepage holder)
  set(res "${source}/Resources")
  set(records "${res}/Fonts/SOURCES.txt" "${res}/Brand/SOURCES.txt" "${res}/Icons/tabler/LICENSE"
              "${res}/Brand/LICENSE-simple-icons.md" "${res}/Desktop/copyright-app.txt")

  # The app's own files: everything the paragraphs below do not name, the marks drawn for
  # the app among them.
  file(READ "${res}/Desktop/copyright-app.txt" app)
  if(NOT app MATCHES "^License: ([^\n]+)\n")
    message(FATAL_ERROR "${res}/Desktop/copyright-app.txt: no License line first")
  endif()
  set(app_licence "${CMAKE_MATCH_1}")
  string(STRIP "${app}" app)
  file(READ "${res}/Brand/SOURCES.txt" brands)
  if(NOT brands MATCHES "\nDrawn for this app \\(no outside source\\): ([^\n]+)")
    message(FATAL_ERROR "${res}/Brand/SOURCES.txt: no line of the marks drawn for the app")
  endif()
  set(drawn "${CMAKE_MATCH_1}")
  set(out "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
  string(APPEND out "Upstream-Name: Pindle\nUpstream-Contact: ${maintainer}\nSource: ${homepage}\n"
                    "\nFiles: *\nCopyright: ${holder}\nLicense: ${app_licence}\n"
                    "Comment: The app and its hook tool, the mascot art and the app icons drawn from it,\n"
                    " and the marks drawn for the app in Resources/Brand: ${drawn}.\n")

  # The fonts: one paragraph per family line of the record, each with its own holders.
  file(READ "${res}/Fonts/SOURCES.txt" fonts)
  string(REGEX MATCHALL "(^|\n)[A-Za-z0-9]+-\\*\\.ttf[^\n]*" lines "${fonts}")
  if(NOT lines)
    message(FATAL_ERROR "${res}/Fonts/SOURCES.txt names no font family")
  endif()
  set(ofl "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(NOT line MATCHES "^([A-Za-z0-9*., -]+\\.ttf) +  (.+)$")
      message(FATAL_ERROR "${res}/Fonts/SOURCES.txt: cannot read \"${line}\"")
    endif()
    set(from "${CMAKE_MATCH_2}")
    string(REPLACE ", " ";" patterns "${CMAKE_MATCH_1}")
    list(GET patterns 0 first)
    string(REGEX REPLACE "-\\*\\.ttf$" "" family "${first}")
    set(licence "${res}/Fonts/${family}-OFL.txt")
    if(NOT EXISTS "${licence}")
      message(FATAL_ERROR "${line}: no ${family}-OFL.txt beside it")
    endif()
    list(TRANSFORM patterns PREPEND "Resources/Fonts/")
    list(JOIN patterns " " files)
    pindle_copyright_holders(holders "${licence}" "This Font Software is licensed")
    string(APPEND out "\nFiles: ${files}\nCopyright: ${holders}\nLicense: OFL-1.1\n"
                      "Comment: ${from}; compiled into the program.\n")
    if(ofl STREQUAL "")
      pindle_licence_text(ofl "${licence}" "SIL OPEN FONT LICENSE Version 1.1")
    endif()
    list(APPEND records "${licence}")
  endforeach()

  # The Tabler symbols.
  set(tabler "${res}/Icons/tabler/LICENSE")
  file(STRINGS "${tabler}" tabler_first LIMIT_COUNT 1)
  if(NOT tabler_first STREQUAL "MIT License")
    message(FATAL_ERROR "${tabler}: no longer the MIT licence")
  endif()
  pindle_copyright_holders(holders "${tabler}" "Permission is hereby granted")
  string(REGEX REPLACE "^MIT License\n \\.\n *" "" holders "${holders}")
  string(APPEND out "\nFiles: Resources/Icons/tabler/*\nCopyright: ${holders}\nLicense: MIT\n"
                    "Comment: The Tabler icon set, npm package @tabler/icons; compiled into the program.\n")
  pindle_licence_text(mit "${tabler}" "Permission is hereby granted")

  # The brand marks copied from Simple Icons.
  if(NOT brands MATCHES "^simple-icons ([0-9.]+) \\(CC0 1\\.0, LICENSE-simple-icons\\.md\\):")
    message(FATAL_ERROR "${res}/Brand/SOURCES.txt: no simple-icons line")
  endif()
  set(simple_version "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "\n  [a-z0-9]+\\.svg <-" marks "${brands}")
  list(TRANSFORM marks REPLACE "\n  ([a-z0-9]+\\.svg) <-" "Resources/Brand/\\1")
  list(JOIN marks " " files)
  string(APPEND out "\nFiles: ${files}\nCopyright: Simple Icons Collaborators\nLicense: CC0-1.0\n"
                    "Comment: simple-icons ${simple_version}; compiled into the program. The marks are\n"
                    " trademarks of their owners.\n")
  pindle_licence_text(cc0 "${res}/Brand/LICENSE-simple-icons.md" "CC0 1.0 Universal")

  string(APPEND out "\nFiles: Sources/VetraCore/Clocks/WorldCitiesTable.inc\nCopyright: none\n"
                    "License: public-domain\n"
                    "Comment: The world clocks' table: its zone rows come from the time zone database's\n"
                    " zone.tab.\n")

  string(APPEND out "\n${app}\n\nLicense: OFL-1.1\n ${ofl}\n\nLicense: MIT\n ${mit}\n\nLicense: CC0-1.0\n ${cc0}\n"
                    "\nLicense: public-domain\n The time zone database's zone.tab is in the public domain.\n")
  # Written only when it changed, so an unchanged file keeps its time.
  file(WRITE "${output}.new" "${out}")
  file(COPY_FILE "${output}.new" "${output}" ONLY_IF_DIFFERENT)
  file(REMOVE "${output}.new")
  set_property(DIRECTORY "${source}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${records})
endfunction()

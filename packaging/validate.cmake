# Runs the freedesktop validators on the launcher and the AppStream metadata, then on the tree
# that `cmake --install` lays out (launcher, metainfo and icons found where desktops look).
# A missing validator is a failure: scripts/install-deps.sh installs both.
#   cmake -DBUILD_DIR=... -DDESKTOP_FILE=... -DMETAINFO_FILE=... -P validate.cmake
foreach(var BUILD_DIR DESKTOP_FILE METAINFO_FILE)
  if(NOT ${var})
    message(FATAL_ERROR "validate.cmake: ${var} is not set")
  endif()
endforeach()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(NOT DESKTOP_FILE_VALIDATE OR NOT APPSTREAMCLI)
  message(FATAL_ERROR "desktop-file-validate or appstreamcli is missing: run scripts/install-deps.sh")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message("${out}")
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${rc}): ${command}")
  endif()
endfunction()

# desktop-file-validate exits 0 on warnings; hints and warnings count as failures here.
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${DESKTOP_FILE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate ${DESKTOP_FILE}:\n${out}")
endif()
run(${APPSTREAMCLI} validate --no-net --pedantic ${METAINFO_FILE})

set(prefix ${BUILD_DIR}/packaging-tree)
file(REMOVE_RECURSE ${prefix})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component desktop)
run(${APPSTREAMCLI} validate-tree --no-net --pedantic ${prefix})

# validate-tree does not look for the launcher's icon: it must be one of the installed ones.
file(GLOB launchers ${prefix}/share/applications/*.desktop)
foreach(launcher IN LISTS launchers)
  file(STRINGS ${launcher} icon_line REGEX "^Icon=")
  string(REGEX REPLACE "^Icon=" "" icon "${icon_line}")
  file(GLOB_RECURSE icons ${prefix}/share/icons/hicolor/${icon}.png ${prefix}/share/icons/hicolor/${icon}.svg)
  if(icon STREQUAL "" OR NOT icons)
    message(FATAL_ERROR "${launcher}: the icon '${icon}' is not installed under share/icons/hicolor")
  endif()
endforeach()

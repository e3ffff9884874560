# Icons (SVG, tinted at run time), the logo and the splash picture of the shell.
file(GLOB SHELL_ICON_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../resources/icons/*.svg)
qt_add_resources(hestal_ui "hestal_ui_icons" PREFIX "/ui" BASE ${CMAKE_CURRENT_LIST_DIR}/../resources FILES ${SHELL_ICON_FILES})

# Icons (SVG, tinted at run time), the logo and the splash picture under :/ui/icons/; the
# pictures (card backgrounds, breeds, empty states) under :/ui/pictures/.
file(GLOB KIT_ICON_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/icons/*.svg)
file(GLOB_RECURSE KIT_PICTURE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pictures/*.svg)
qt_add_resources(hestal_ui "hestal_ui_icons" PREFIX "/ui" BASE ${CMAKE_CURRENT_LIST_DIR}
  FILES ${KIT_ICON_FILES} ${KIT_PICTURE_FILES})

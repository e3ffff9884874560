# Icons (SVG, tinted at run time), the logo and the splash picture under :/ui/icons/.
file(GLOB KIT_ICON_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/icons/*.svg)
qt_add_resources(hestal_ui "hestal_ui_icons" PREFIX "/ui" BASE ${CMAKE_CURRENT_LIST_DIR}
  FILES ${KIT_ICON_FILES})
# The pictures (card backgrounds, breeds, empty states, the farm marker) keep their folder under
# pictures/ as their resource path: pictures/images/cows/Holstein.svg is :/images/cows/Holstein.svg.
file(GLOB_RECURSE KIT_PICTURE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pictures/*.svg)
qt_add_resources(hestal_ui "hestal_ui_pictures" PREFIX "/" BASE ${CMAKE_CURRENT_LIST_DIR}/pictures
  FILES ${KIT_PICTURE_FILES})

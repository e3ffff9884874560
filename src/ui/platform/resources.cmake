# The application icon of every window and of the tray, from the committed renders of
# packaging/icons/hestal.svg (scripts/make-icons.py), embedded under :/app-icon/.
set(APP_ICON_DIR ${PROJECT_SOURCE_DIR}/packaging/icons)
set(APP_ICON_FILES)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND APP_ICON_FILES ${APP_ICON_DIR}/hestal-${size}.png)
endforeach()
qt_add_resources(hestal_ui "hestal_app_icon" PREFIX "/app-icon" BASE ${APP_ICON_DIR} FILES ${APP_ICON_FILES})

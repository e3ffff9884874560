# The installable packages: a .deb on Linux (`make package`), an NSIS installer on Windows
# (`cpack -G NSIS` in the build folder). Name and version come from project(); everything the
# package holds comes from the install rules of packaging/CMakeLists.txt.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR ${HESTAL_COMPANY})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# Given as text: read from CPACK_PACKAGE_DESCRIPTION_FILE, apostrophes would reach the .deb as &apos;.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/linux/description.txt CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${HESTAL_PRODUCT_NAME})
set(CPACK_PACKAGE_CONTACT ${HESTAL_PACKAGE_MAINTAINER})
# The shipped programs carry no debugging sections.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

if(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HESTAL_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Libraries the programs link come from dpkg-shlibdeps. Qt's platform, image and icon plugins
  # ship inside the libraries the programs link; the position plugins and the Arabic glyphs do
  # not, and the window works without them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6positioning6-plugins, fonts-noto-core")
endif()

if(WIN32)
  set(CPACK_GENERATOR NSIS)
  set(CPACK_NSIS_PACKAGE_NAME ${HESTAL_PRODUCT_NAME})
  set(CPACK_NSIS_DISPLAY_NAME ${HESTAL_PRODUCT_NAME})
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${HESTAL_APP_ID})
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  set(CPACK_NSIS_MODIFY_PATH OFF)
  # The installer's, the uninstaller's and Add/Remove Programs' icon.
  file(TO_NATIVE_PATH "${CMAKE_CURRENT_SOURCE_DIR}/icons/hestal.ico" HESTAL_NATIVE_ICO)
  set(CPACK_NSIS_MUI_ICON ${HESTAL_NATIVE_ICO})
  set(CPACK_NSIS_MUI_UNIICON ${HESTAL_NATIVE_ICO})
  set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\hestal.exe")
  # One Start-menu entry, to the window (the command-line program has none).
  set(CPACK_PACKAGE_EXECUTABLES "hestal;${HESTAL_PRODUCT_NAME}")
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
  set(CPACK_NSIS_MUI_FINISHPAGE_RUN hestal.exe)
  # The uninstaller removes only what the installer laid down: the breeder's data folder
  # (%APPDATA%\com.mevra.hestal-desktop: database, backups, settings) is outside it and stays.
endif()

include(CPack)

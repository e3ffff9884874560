# The three dictionary tables, embedded in hestal_core_i18n under :/i18n/data/.
# They are generated from dictionary.txt by scripts/make-dictionary.py and committed.
qt_add_resources(hestal_core_i18n "i18n"
  PREFIX "/i18n"
  BASE ${CMAKE_CURRENT_LIST_DIR}
  FILES
    ${CMAKE_CURRENT_LIST_DIR}/data/fr.json
    ${CMAKE_CURRENT_LIST_DIR}/data/en.json
    ${CMAKE_CURRENT_LIST_DIR}/data/ar.json)

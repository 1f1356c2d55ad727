orv_add_fuzz_target(settings_file
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/SettingsFileFuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/settings_file
    LIBS orv_app)

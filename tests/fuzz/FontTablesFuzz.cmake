orv_add_fuzz_target(font_tables
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/FontTablesFuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/font_tables
    LIBS orv_platform)

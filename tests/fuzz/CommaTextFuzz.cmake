orv_add_fuzz_target(comma_text
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/CommaTextFuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/comma_text
    LIBS orv_platform)

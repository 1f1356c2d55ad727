orv_add_fuzz_target(text_codec
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/TextCodecFuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/text_codec
    LIBS orv_platform)

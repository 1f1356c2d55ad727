orv_add_fuzz_target(lzrw1kh
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/Lzrw1khFuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/lzrw1kh
    LIBS orv_document)

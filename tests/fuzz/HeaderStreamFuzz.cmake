orv_add_fuzz_target(header_stream
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/HeaderStreamFuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/header_stream
    LIBS orv_gridtrees)

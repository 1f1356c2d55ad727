orv_add_fuzz_target(node_stream
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/NodeStreamFuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/node_stream
    LIBS orv_gridtrees)

orv_add_fuzz_target(network_message
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/NetworkMessageFuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/network_message
    LIBS orv_network)

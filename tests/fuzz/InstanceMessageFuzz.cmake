orv_add_fuzz_target(instance_message
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/InstanceMessageFuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/instance_message
    LIBS orv_app)

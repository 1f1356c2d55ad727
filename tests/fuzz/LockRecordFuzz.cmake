orv_add_fuzz_target(lock_record
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/LockRecordFuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/lock_record
    LIBS orv_document)

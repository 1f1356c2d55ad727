orv_add_fuzz_target(document_file
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/DocumentFileFuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/document_file
    LIBS orv_document)

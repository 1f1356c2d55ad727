orv_add_fuzz_target(list_file_import
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/ListFileImportFuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/list_file_import
    LIBS orv_document)

orv_add_fuzz_target(xlsx_reader
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/XlsxReaderFuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/xlsx_reader
    LIBS orv_app)

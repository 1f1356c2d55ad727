orv_add_fuzz_target(lzrw1kh
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/Lzrw1khFuzz.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/lzrw1kh
    LIBS orv_platform)
# The coder needs only the platform streams, so it is compiled into the
# targets directly rather than linked with the whole document layer.
target_sources(lzrw1kh_corpus PRIVATE ${PROJECT_SOURCE_DIR}/document/LZRW1KH.cpp)
if(ORV_FUZZ)
    target_sources(lzrw1kh_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/document/LZRW1KH.cpp)
endif()

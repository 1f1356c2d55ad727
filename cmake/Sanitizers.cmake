if(ORV_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(ORV_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT ORV_SANITIZE STREQUAL "")
    message(FATAL_ERROR "ORV_SANITIZE must be empty, 'address' or 'thread'")
endif()
set(ORV_SUPPRESSIONS_DIR ${PROJECT_SOURCE_DIR}/tests/sanitizers)

# A fuzzing build instruments every library for coverage, so that the fuzzer
# sees inside the code it tests, not only the target's own source.
if(ORV_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

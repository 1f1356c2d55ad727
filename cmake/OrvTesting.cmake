# The environment every test runs in, so that results never depend on the
# machine's display, scale, time zone or locale.
set(ORV_TEST_ENV
    QT_QPA_PLATFORM=offscreen
    QT_SCALE_FACTOR=1
    QT_FONT_DPI=96
    TZ=UTC
    LC_ALL=C.UTF-8)
if(ORV_SANITIZE STREQUAL "address")
    list(APPEND ORV_TEST_ENV
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
        "LSAN_OPTIONS=suppressions=${ORV_SUPPRESSIONS_DIR}/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${ORV_SUPPRESSIONS_DIR}/ubsan.supp")
elseif(ORV_SANITIZE STREQUAL "thread")
    # Tests that start a second program (QProcess) fork while the tree's
    # worker runs; the thread checker would stop such a test at the fork
    # instead of checking it.
    list(APPEND ORV_TEST_ENV "TSAN_OPTIONS=suppressions=${ORV_SUPPRESSIONS_DIR}/tsan.supp:halt_on_error=1:die_after_fork=0")
endif()

# orv_add_test_suite(name SOURCES... LIBS...): one GoogleTest executable whose
# tests CTest runs one by one in the environment above.
function(orv_add_test_suite name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE orv_test_main ${ARG_LIBS} GTest::gtest GTest::gmock Qt6::Test)
    target_compile_definitions(${name} PRIVATE ORV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    orv_warnings(${name})
    orv_use_pch(${name})
    orv_discover_tests(${name})
endfunction()

# orv_discover_tests(target): CTest runs each GoogleTest test of the target
# on its own, in the environment above.
function(orv_discover_tests name)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
    # gtest_discover_tests flattens its PROPERTIES into one list, which keeps
    # only the first variable of an environment; CTest gives the discovered
    # tests their environment from a script it reads after them.
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
    file(WRITE "${script}"
        "foreach(test IN LISTS ${name}_TESTS)\n"
        "    set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"${ORV_TEST_ENV}\")\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

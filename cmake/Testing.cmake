# Test helpers: pv_add_test for GoogleTest executables, pv_add_fuzzer for libFuzzer targets.
# Each is a no-op in a build that does not ask for its kind.

# pv_add_test(NAME SOURCES ... LIBS ... [LABELS ...] [SLOW_TESTS gtest-filter])
# SLOW_TESTS names the tests that take seconds (waiting out a time limit): they get the label
# "slow" in place of the others and a high cost, so a parallel ctest starts them first and the
# quick ones run beside them.
function(pv_add_test name)
    if(NOT PV_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "SLOW_TESTS" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
                          pv_warnings pv_options)
    pv_test_definitions(${name})
    set(labels unit)
    if(ARG_LABELS)
        set(labels ${ARG_LABELS})
    endif()
    if(ARG_SLOW_TESTS)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_SLOW_TESTS}"
                             PROPERTIES LABELS "${labels}")
        # One label only: gtest_discover_tests flattens a list given in PROPERTIES.
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_SLOW_TESTS}"
                             PROPERTIES LABELS slow COST 1000)
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${labels}")
    endif()
endfunction()

# Where tests find the sources, the shared fixtures and the build.
function(pv_test_definitions target)
    target_compile_definitions(${target} PRIVATE
        PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        PV_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared"
        PV_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# pv_add_fuzzer(NAME SOURCES ... LIBS ... CORPUS dir [RUNS n])
# Builds a libFuzzer target and registers a bounded run over a copy of the seed corpus.
if(PV_FUZZ AND NOT TARGET fuzzers)
    add_custom_target(fuzzers)
endif()
function(pv_add_fuzzer name)
    if(NOT PV_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "" "CORPUS;RUNS" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_RUNS)
        set(ARG_RUNS 20000)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} pv_warnings)
    pv_test_definitions(${name})
    add_dependencies(fuzzers ${name})
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    add_test(NAME ${name}
             COMMAND sh -c "rm -rf '${work}' && mkdir -p '${work}' && cp -r '${ARG_CORPUS}'/. '${work}'/ && exec '$<TARGET_FILE:${name}>' -runs=${ARG_RUNS} -max_len=65536 -timeout=120 '${work}'")
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()

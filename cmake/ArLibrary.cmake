# ar_library(NAME folder DEPS ...): one library per folder, built from every source in it.
function(ar_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(sources)
        file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
        add_library(${name} STATIC ${sources} ${headers})
        target_link_libraries(${name} PUBLIC ar_settings ${ARG_DEPS})
    else()
        # A folder whose code has not been written yet still takes its place in the graph.
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ar_settings ${ARG_DEPS})
    endif()
endfunction()

# ar_test(NAME source... DEPS ...): one Qt Test executable registered with ctest, run offscreen.
# POSTGRES_ONLY: every case of the program needs the PostgreSQL test server.
function(ar_test name)
    cmake_parse_arguments(ARG "POSTGRES_ONLY" "" "SOURCES;DEPS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ar_settings Qt6::Test ar_testsupport ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(ARG_POSTGRES_ONLY)
        add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DTEST=$<TARGET_FILE:${name}> -DENGINE=postgres-only
                                      -P ${PROJECT_SOURCE_DIR}/cmake/RunEngineRows.cmake)
        ar_test_properties(${name} "${ARG_LABELS};postgres")
        return()
    endif()
    set(uses_engines FALSE)
    foreach(source ${ARG_SOURCES})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(READ ${path} text)
        if(text MATCHES "AR_REQUIRE_ENGINE|addEngineRows|addPostgresRow")
            set(uses_engines TRUE)
        endif()
    endforeach()
    # A program with cases on both engines is two entries, so that a run without a
    # PostgreSQL server shows its cases skipped rather than passed.
    if(NOT uses_engines)
        add_test(NAME ${name} COMMAND ${name})
        ar_test_properties(${name} "${ARG_LABELS}")
        return()
    endif()
    foreach(engine sqlite postgres)
        set(entry ${name})
        set(labels ${ARG_LABELS})
        if(engine STREQUAL "postgres")
            set(entry ${name}_postgres)
            list(APPEND labels postgres)
        endif()
        add_test(NAME ${entry} COMMAND ${CMAKE_COMMAND} -DTEST=$<TARGET_FILE:${name}> -DENGINE=${engine}
                                       -P ${PROJECT_SOURCE_DIR}/cmake/RunEngineRows.cmake)
        ar_test_properties(${entry} "${labels}")
    endforeach()
endfunction()

# Each entry runs with a home of its own, emptied at the start of every run: ctest runs entries
# side by side, and a user settings file they shared let one program's write (a deadline, a
# policy) change what another one read in the middle of its case.
set(AR_TEST_HOMES ${CMAKE_BINARY_DIR}/test-homes)
add_test(NAME test-homes COMMAND ${CMAKE_COMMAND} -E rm -rf ${AR_TEST_HOMES})
set_tests_properties(test-homes PROPERTIES FIXTURES_SETUP test-homes)

# The environment of entry `entry`: its own home and XDG folders, and `extra` (a list).
function(ar_test_environment entry extra)
    set(home ${AR_TEST_HOMES}/${entry})
    set_tests_properties(${entry} PROPERTIES FIXTURES_REQUIRED test-homes
        ENVIRONMENT "HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_STATE_HOME=${home}/.local/state;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache;${extra}")
endfunction()

# A program whose set-up skips (no server, no print queue here) shows as skipped, not passed.
function(ar_test_properties entry labels)
    ar_test_environment(${entry} "QT_QPA_PLATFORM=offscreen")
    set_tests_properties(${entry} PROPERTIES TIMEOUT 600
        SKIP_REGULAR_EXPRESSION "AR-SKIP:;SKIP   : [A-Za-z_]+::initTestCase\\(\\)")
    if(labels)
        set_tests_properties(${entry} PROPERTIES LABELS "${labels}")
    endif()
endfunction()

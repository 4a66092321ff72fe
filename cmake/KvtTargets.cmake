# The project's rules for its targets, in one place.

include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# kvt_add_library(<name> <sources...> LINKS <targets...>)
# A static library kvt_<name> with the alias kvt::<name>: one per folder (core, link, ...), and
# the tests' support libraries. Its sources include with paths rooted at the project
# ("core/frames.h"), and so do all that link it. A folder's library links the folders its row
# in cmake/Layers.cmake names; LINKS adds its Qt modules, which the row must name too, and
# system libraries.
function(kvt_add_library name)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    qt_add_library(kvt_${name} STATIC ${ARG_UNPARSED_ARGUMENTS})
    add_library(kvt::${name} ALIAS kvt_${name})
    target_include_directories(kvt_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    set(links ${ARG_LINKS})
    if(name IN_LIST KVT_LAYER_FOLDERS)
        foreach(link ${ARG_LINKS})
            if(link MATCHES "^kvt::")
                message(FATAL_ERROR "kvt::${name} links ${link}: the folders it uses are its row "
                                    "in cmake/Layers.cmake")
            elseif(link MATCHES "^Qt6::(.+)$" AND NOT CMAKE_MATCH_1 IN_LIST KVT_QT_${name})
                message(FATAL_ERROR "kvt::${name} links ${link}, which its row in "
                                    "cmake/Layers.cmake does not name")
            endif()
        endforeach()
        foreach(folder ${KVT_USES_${name}})
            list(APPEND links kvt::${folder})
        endforeach()
    else()
        # The tests' and the benchmarks' own libraries may use everything.
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
        if(NOT folder MATCHES "^(tests|bench)(/|$)")
            message(FATAL_ERROR "kvt::${name} has no row in cmake/Layers.cmake")
        endif()
    endif()
    target_link_libraries(kvt_${name} PUBLIC ${links} PRIVATE kvt_warnings)
endfunction()

# kvt_add_program(<name> <sources...> LINKS <targets...> [WINDOW])
# A program that the package installs (packaging/package.cmake) with its manual page,
# packaging/<name>.1. A WINDOW program also brings its desktop entry, icon and AppStream
# metainfo, packaging/org.kvttools.<name>.{desktop,svg,metainfo.xml}: the ID they share lets
# software centres and docks match them up. A missing file stops the configuration here.
set(KVT_APP_ID_PREFIX org.kvttools)
set_property(GLOBAL PROPERTY KVT_PROGRAMS "")
set_property(GLOBAL PROPERTY KVT_WINDOW_PROGRAMS "")
function(kvt_add_program name)
    cmake_parse_arguments(ARG "WINDOW" "" "LINKS" ${ARGN})
    qt_add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} kvt_warnings)
    set_target_properties(${name} PROPERTIES MACOSX_BUNDLE OFF)
    set(files ${name}.1)
    set_property(GLOBAL APPEND PROPERTY KVT_PROGRAMS ${name})
    if(ARG_WINDOW)
        set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON)
        set_property(GLOBAL APPEND PROPERTY KVT_WINDOW_PROGRAMS ${name})
        foreach(ending desktop svg metainfo.xml)
            list(APPEND files ${KVT_APP_ID_PREFIX}.${name}.${ending})
        endforeach()
    endif()
    foreach(file ${files})
        if(NOT EXISTS ${PROJECT_SOURCE_DIR}/packaging/${file})
            message(FATAL_ERROR "${name} is installed with packaging/${file}, which is missing")
        endif()
    endforeach()
endfunction()

# kvt_give_programs(<target> <programs...>)
# Builds each program before <target> and gives <target> its path as <NAME>_PATH, the target's
# name in capitals (kvtsim: KVTSIM_PATH, kvt_bench_floor: KVT_BENCH_FLOOR_PATH).
function(kvt_give_programs target)
    foreach(program ${ARGN})
        if(NOT TARGET ${program})
            message(FATAL_ERROR "${target} needs ${program}, which this build has not")
        endif()
        string(TOUPPER ${program} macro)
        add_dependencies(${target} ${program})
        target_compile_definitions(${target} PRIVATE ${macro}_PATH="$<TARGET_FILE:${program}>")
    endforeach()
endfunction()

# kvt_add_test(<name> [SOURCES <files...>] [LIBS <targets...>] [PROGRAMS <targets...>]
#              [TIMEOUT <s>] [LABELS <labels...>])
# One QtTest executable from <name>.cpp (and any further SOURCES), registered with CTest. Every
# test runs headless: window tests on the offscreen platform, and with a private alias
# directory so they never meet a simulator or a test running beside them. Each of PROGRAMS is
# built first, its path given to the test as <NAME>_PATH (kvt_give_programs).
function(kvt_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;PROGRAMS;LABELS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "kvt_add_test(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    set(sources ${name}.cpp ${ARG_SOURCES})
    list(REMOVE_DUPLICATES sources)
    qt_add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE Qt6::Test kvt_warnings ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES MACOSX_BUNDLE OFF)
    kvt_give_programs(${name} ${ARG_PROGRAMS})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()

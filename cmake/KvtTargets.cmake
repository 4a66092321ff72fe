# The project's rules for its targets, in one place.

# kvt_add_library(<folder> <sources...> LINKS <targets...>)
# The library of one folder, kvt_<folder> with the alias kvt::<folder>. Its sources include
# with paths rooted at the project ("core/frames.h"), and so do all that link it.
function(kvt_add_library folder)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    qt_add_library(kvt_${folder} STATIC ${ARG_UNPARSED_ARGUMENTS})
    add_library(kvt::${folder} ALIAS kvt_${folder})
    target_include_directories(kvt_${folder} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(kvt_${folder} PUBLIC ${ARG_LINKS} PRIVATE kvt_warnings)
endfunction()

# kvt_add_program(<name> <sources...> LINKS <targets...> [WINDOW])
# A program that the package installs with its manual page, packaging/<name>.1. A WINDOW
# program also brings its desktop entry, icon and AppStream metainfo, named by its ID
# org.kvttools.<name>.
set(KVT_PROGRAMS "" CACHE INTERNAL "")
set(KVT_WINDOW_PROGRAMS "" CACHE INTERNAL "")
function(kvt_add_program name)
    cmake_parse_arguments(ARG "WINDOW" "" "LINKS" ${ARGN})
    qt_add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} kvt_warnings)
    target_compile_definitions(${name} PRIVATE KVT_VERSION="${PROJECT_VERSION}")
    set_target_properties(${name} PROPERTIES MACOSX_BUNDLE OFF)
    set(KVT_PROGRAMS ${KVT_PROGRAMS} ${name} CACHE INTERNAL "")
    if(ARG_WINDOW)
        set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON)
        set(KVT_WINDOW_PROGRAMS ${KVT_WINDOW_PROGRAMS} ${name} CACHE INTERNAL "")
    endif()
endfunction()

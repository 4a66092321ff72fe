# Installing the programs like any other desktop software, and the Debian package that carries
# them: `cmake --install <build>` (prefix /usr/local unless told otherwise) or `cpack -G DEB`
# in the build directory (prefix /usr). scripts/package.sh builds the package from scratch.
include(GNUInstallDirs)

set(KVT_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
# What kvt_add_program recorded (cmake/KvtTargets.cmake): every program, and the window ones.
get_property(KVT_PROGRAMS GLOBAL PROPERTY KVT_PROGRAMS)
get_property(KVT_WINDOW_PROGRAMS GLOBAL PROPERTY KVT_WINDOW_PROGRAMS)

# A umask of 002 must not make group-writable directories in the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS ${KVT_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop entry, the icon and the AppStream metainfo of a window program share its ID.
foreach(program ${KVT_WINDOW_PROGRAMS})
    set(id ${KVT_APP_ID_PREFIX}.${program})
    install(FILES ${KVT_PACKAGING_DIR}/${id}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${KVT_PACKAGING_DIR}/${id}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${KVT_PACKAGING_DIR}/${id}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endforeach()

# A program's bash completion, where it has one, goes where bash-completion loads it on demand.
foreach(program ${KVT_PROGRAMS})
    if(EXISTS ${KVT_PACKAGING_DIR}/${program}.bash-completion)
        install(FILES ${KVT_PACKAGING_DIR}/${program}.bash-completion
                DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
                RENAME ${program})
    endif()
endforeach()

# Manual pages and the changelog are installed compressed; gzip -n leaves out the name and the
# time stamp, so that the same sources give the same package.
set(kvt_compressed)
function(kvt_gzip source output)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}.tmp
        COMMAND gzip -9nf ${output}.tmp
        COMMAND ${CMAKE_COMMAND} -E rename ${output}.tmp.gz ${output}
        DEPENDS ${source}
        VERBATIM)
    set(kvt_compressed ${kvt_compressed} ${output} PARENT_SCOPE)
endfunction()

set(kvt_docs ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${kvt_docs})
foreach(program ${KVT_PROGRAMS})
    kvt_gzip(${KVT_PACKAGING_DIR}/${program}.1 ${kvt_docs}/${program}.1.gz)
    install(FILES ${kvt_docs}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
kvt_gzip(${KVT_PACKAGING_DIR}/changelog ${kvt_docs}/changelog.gz)
add_custom_target(kvt_compressed_docs ALL DEPENDS ${kvt_compressed})

install(FILES ${KVT_PACKAGING_DIR}/copyright ${kvt_docs}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changelog names the version it describes; a release that forgets it is caught here.
file(STRINGS ${KVT_PACKAGING_DIR}/changelog kvt_changelog_head LIMIT_COUNT 1)
if(NOT kvt_changelog_head MATCHES "^kvt \\(${PROJECT_VERSION}\\) ")
    message(WARNING "packaging/changelog does not start with the entry for ${PROJECT_VERSION}: "
                    "${kvt_changelog_head}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvt)
set(CPACK_PACKAGE_VENDOR "The KVT test programs developers")
set(CPACK_PACKAGE_CONTACT "KVT test programs developers <maintainers@kvttools.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test programs for KVT serial counter units")
set(CPACK_PACKAGE_DESCRIPTION
    "Desktop test programs for the KVT unit, an industrial unit with eight channels,
each a count and an alarm state, that answers short ASCII command frames on a
serial line at 9600 baud. kvt1 tests one unit over RS-232: it reads the counts
and alarm states into a grid, calibrates, and resets one channel or all of
them. kvtnet tests a network of units on an RS-485 line: it keys RTS only while
it sends, polls one unit or scans them in turn, and calibrates and resets a
unit chosen by number. kvtctl does the same exchanges on the command line, for
scripts and test stations, with a strict check of every answer and exit
statuses. kvtstation is the test line's operator screen: a serial scanned,
the unit tested and recorded as kvtctl test does, the verdict across the window.
kvtsim simulates a network of units on a
pseudo-terminal, so that both programs can be tried without hardware.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; CPack adds the font to them. The
# windows' captions are laid out for MS Sans Serif; Liberation Sans is the metric-compatible
# stand-in that keeps them whole, so it is a dependency: a recommendation is left out by
# "apt-get install --no-install-recommends", and captions then clip.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# kvtctl keeps its test records through Qt SQL, whose drivers are plugins that no library
# names: SQLite for the station's own file, PostgreSQL for a factory's server.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, libqt6sql6-sqlite, libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
include(CPack)

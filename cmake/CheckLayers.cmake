# The folders are the architecture: each includes only from the folders below it, and a folder
# that must run without a window system includes no header of the Qt modules it must not link.
#   cmake -DSOURCE_DIR=<project> -DQT_HEADERS=<Qt's include directory> -P CheckLayers.cmake
# Fails with every include that breaks a rule. Also: includes in quotes are rooted at the
# project ("core/frames.h"), apart from the .moc files of a test, and none climbs with "../".
cmake_policy(VERSION 3.25)

# <folder>|<folders it must not include from>|<Qt modules whose headers it must not include>
# ports/ (port numbers and their owners) is on core alone, below link/ and sim/. font/ and
# report/ draw with Qt Gui beside link/, on core alone; kvtctl reaches report/ only by
# starting its helper program, so ctl/ includes neither. watch/ (a scan's numbers) is on core
# alone, for kvtctl and the report both.
set(rules
    "core|ports link font watch report window single network sim records ctl|QtGui QtWidgets QtSerialPort QtSql"
    "ports|link font watch report window single network sim records ctl|QtGui QtWidgets QtSerialPort QtSql"
    "sim|link font watch report window single network records ctl|QtGui QtWidgets QtSerialPort QtSql"
    "link|font watch report window single network sim records ctl|QtGui QtWidgets QtSql"
    "records|ports link font watch report window single network sim ctl|QtGui QtWidgets QtSerialPort"
    "font|ports link records watch report window single network sim ctl|QtWidgets QtSerialPort QtSql"
    "watch|ports link font records report window single network sim ctl|QtGui QtWidgets QtSerialPort QtSql"
    "report|ports link window single network sim ctl|QtWidgets QtSerialPort QtSql"
    "ctl|font report window single network sim|QtGui QtWidgets"
    "window|report single network sim records ctl|QtSql"
    "single|report network sim records ctl|QtSql"
    "network|report single sim records ctl|QtSql")
set(roots core ports link font records watch report window single network sim ctl tests bench)

# The names a Qt module's headers go by: <QWidget>, <qwidget.h>, <QtWidgets/QWidget>, <QtWidgets>.
function(module_headers module out)
    file(GLOB entries RELATIVE ${QT_HEADERS}/${module} ${QT_HEADERS}/${module}/*)
    set(${out} ${entries} ${module} PARENT_SCOPE)
endfunction()

set(problems "")
function(complain file text why)
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    set(problems "${problems}\n  ${shown}: ${text}  (${why})" PARENT_SCOPE)
endfunction()

foreach(root ${roots})
    set(forbidden_folders "")
    set(forbidden_modules "")
    foreach(rule ${rules})
        string(REPLACE "|" ";" fields "${rule}")
        list(GET fields 0 folder)
        if(folder STREQUAL root)
            list(GET fields 1 forbidden_folders)
            list(GET fields 2 forbidden_modules)
            separate_arguments(forbidden_folders)
            separate_arguments(forbidden_modules)
        endif()
    endforeach()
    foreach(module ${forbidden_modules})
        module_headers(${module} headers_${module})
    endforeach()

    file(GLOB_RECURSE files ${SOURCE_DIR}/${root}/*.h ${SOURCE_DIR}/${root}/*.cpp)
    foreach(file ${files})
        file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
        foreach(text IN LISTS lines)
            if(NOT text MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
                continue()
            endif()
            set(quoted ${CMAKE_MATCH_1})
            set(name ${CMAKE_MATCH_2})
            if(name MATCHES "(^|/)\\.\\./")
                complain(${file} "${text}" "climbs with ../")
                continue()
            endif()
            if(quoted STREQUAL "\"")
                string(REGEX MATCH "^[^/]+" top "${name}")
                if(top STREQUAL name AND NOT name MATCHES "\\.moc$")
                    complain(${file} "${text}" "not rooted at the project")
                elseif(top IN_LIST forbidden_folders)
                    complain(${file} "${text}" "${root}/ must not use ${top}/")
                endif()
            else()
                string(REGEX REPLACE "^Qt[A-Za-z]+/" "" header "${name}")
                foreach(module ${forbidden_modules})
                    if(header IN_LIST headers_${module})
                        complain(${file} "${text}" "${root}/ must not use ${module}")
                    endif()
                endforeach()
            endif()
        endforeach()
    endforeach()
endforeach()

if(problems)
    message(FATAL_ERROR "Includes that break the layering:${problems}")
endif()
message(STATUS "Every include keeps to the layering")

# The folders are the architecture, and this is their one table: what each folder's library may
# use, the folders directly and the Qt modules whose headers it includes. A folder may include
# from every folder it reaches through the table (window/ reaches core/ through link/), and from
# no other. kvt_add_library (cmake/KvtTargets.cmake) links a folder's library to the folders
# named here and refuses a Qt module not named; the layering check (cmake/CheckLayers.cmake)
# refuses an include the table does not allow. A new folder is a new row: until it has one, its
# library is refused. tests/ and bench/ may use everything.
#   "<folder>|<folders it uses>|<Qt modules it may include>"
# font/ and report/ draw with Qt Gui beside link/; kvtctl reaches report/ only by starting its
# helper program, so ctl/ uses neither. watch/ (a scan's numbers) is on core alone, for kvtctl
# and the report both.
# station/ (a unit's test and its records) stands on the line commands of ctl/, and kvtctl/,
# the program, on station/: it is the one place that starts both.
set(KVT_LAYERS
    "core||Core"
    "ports|core|Core"
    "link|core ports|Core SerialPort"
    "font||Core Gui"
    "window|link font|Core Gui Widgets SerialPort"
    "single|window|Core Gui Widgets SerialPort"
    "network|window|Core Gui Widgets SerialPort"
    "records|core|Core Sql"
    "watch|core|Core"
    "report|core font records watch|Core Gui Svg"
    "sim|core ports|Core"
    "ctl|link records watch|Core SerialPort Sql"
    "station|ctl|Core"
    "kvtctl|station|Core"
    "linescreen|station report window|Core Gui Widgets SerialPort")
# The Qt modules the check knows; a folder includes none of them that its row leaves out.
set(KVT_QT_MODULES Core Gui Widgets SerialPort Sql Svg Network Test)

set(KVT_LAYER_FOLDERS "")
foreach(row ${KVT_LAYERS})
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 folder)
    list(GET fields 1 uses)
    list(GET fields 2 modules)
    separate_arguments(uses)
    separate_arguments(modules)
    list(APPEND KVT_LAYER_FOLDERS ${folder})
    set(KVT_USES_${folder} ${uses})
    set(KVT_QT_${folder} ${modules})
endforeach()

# kvt_layer_reach(<folder> <out>): every folder <folder> reaches through the table, itself not
# included.
function(kvt_layer_reach folder out)
    set(reached "")
    set(pending ${KVT_USES_${folder}})
    while(pending)
        list(POP_FRONT pending next)
        if(NOT next IN_LIST reached)
            list(APPEND reached ${next})
            list(APPEND pending ${KVT_USES_${next}})
        endif()
    endwhile()
    set(${out} ${reached} PARENT_SCOPE)
endfunction()

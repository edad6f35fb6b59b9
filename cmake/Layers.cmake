# The folders' one-way order, and which libraries stay free of Qt Widgets, checked by the
# ctest entry "layers" (cmake/CheckLayers.cmake). Included once every target is defined.

# Each folder of the program, lowest first, with the folders its sources may include besides
# its own ("*": every folder listed before it). A sub-folder not listed here (startup/app,
# hospital/admin) belongs to its parent.
set(AR_LAYERS
    "platform:"
    "platform/widgets: platform"
    "resources:"
    "record: platform"
    "db: platform record"
    "hospital: platform db"
    "components: platform db"
    "components/widgets: platform platform/widgets db components"
    "reports: platform platform/widgets db components resources"
    "diagram: platform db components"
    "diagram/widgets: platform platform/widgets db components resources diagram"
    "history: platform db components record"
    "history/widgets: platform platform/widgets db components reports history record"
    "vitals: platform db components"
    "vitals/widgets: platform platform/widgets db components reports vitals"
    "workstation: platform db components"
    "workstation/widgets: platform platform/widgets db components workstation"
    "ward: platform db components vitals"
    "ward/widgets: platform platform/widgets db components reports vitals vitals/widgets ward"
    "identification: platform db components"
    "identification/widgets: platform platform/widgets db components reports identification"
    "admission: *"
    "startup: *")

# The core libraries: no Qt Widgets among everything they link, and no Widgets header in
# their folder's sources.
set(AR_CORE_LIBRARIES
    # library      folder
    "ar_platform   platform"
    "ar_record     record"
    "ar_db         db"
    "ar_components components"
    "ar_hospital   hospital"
    "ar_history    history"
    "ar_vitals     vitals"
    "ar_workstation workstation"
    "ar_diagram    diagram"
    "ar_ward       ward"
    "ar_identification identification")

# The first chain of INTERFACE_LINK_LIBRARIES from `library` to Qt Widgets, or empty.
function(ar_widgets_chain library out)
    set(queue ${library})
    set(seen ${library})
    set(found "")
    while(queue)
        list(POP_FRONT queue current)
        if(current MATCHES "^Qt6?::Widgets$")
            set(found ${current})
            break()
        endif()
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
        if(NOT links)
            continue()
        endif()
        foreach(link ${links})
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(link MATCHES "^\\$<" OR NOT TARGET ${link})
                continue()
            endif()
            get_target_property(aliased ${link} ALIASED_TARGET)
            if(aliased)
                set(link ${aliased})
            endif()
            if(NOT link IN_LIST seen)
                list(APPEND seen ${link})
                list(APPEND queue ${link})
                set(from_${link} ${current})
            endif()
        endforeach()
    endwhile()
    set(chain "")
    while(found)
        list(PREPEND chain ${found})
        set(found ${from_${found}})
    endwhile()
    list(JOIN chain " -> " chain)
    set(${out} "${chain}" PARENT_SCOPE)
endfunction()

# The header names of the widget modules, as a core source would include them.
function(ar_widget_headers out)
    set(names "")
    foreach(module Widgets PrintSupport Charts)
        get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
        foreach(dir ${dirs})
            if(dir MATCHES "/Qt${module}$" AND IS_DIRECTORY ${dir})
                file(GLOB headers RELATIVE ${dir} ${dir}/Q*)
                list(APPEND names Qt${module} ${headers})
            endif()
        endforeach()
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# Writes what the check reads: the table, the core folders, each core's chain to Widgets.
function(ar_layers_check)
    set(facts "${CMAKE_BINARY_DIR}/layers/facts.cmake")
    set(text "set(AR_LAYERS \"${AR_LAYERS}\")\n")
    set(core_folders "")
    set(chains "")
    foreach(row ${AR_CORE_LIBRARIES})
        string(REGEX MATCHALL "[^ ]+" fields "${row}")
        list(GET fields 0 library)
        list(GET fields 1 folder)
        if(NOT TARGET ${library})
            message(FATAL_ERROR "The core library ${library} is not a target.")
        endif()
        list(APPEND core_folders ${folder})
        ar_widgets_chain(${library} chain)
        if(chain)
            list(APPEND chains "${chain}")
        endif()
    endforeach()
    ar_widget_headers(headers)
    string(APPEND text "set(AR_CORE_FOLDERS \"${core_folders}\")\n"
                       "set(AR_WIDGET_CHAINS \"${chains}\")\n"
                       "set(AR_WIDGET_HEADERS \"${headers}\")\n")
    file(WRITE ${facts} "${text}")
    add_test(NAME layers COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DFACTS=${facts}
                                 -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake)
endfunction()

# Removes exactly what an install into PREFIX wrote: every file on the list it left there, the list
# itself, then the folders of our own (the plug-in bundles, our documentation folder) left empty.
# The folders around them may hold others' files and stay.
#   cmake -DPREFIX=/usr/local -P cmake/Uninstall.cmake

set(list "${PREFIX}/share/doc/orvan/installed-files")
if(NOT PREFIX OR NOT EXISTS "${list}")
    message(FATAL_ERROR "Nothing to remove: no list of installed files at '${list}' (give -DPREFIX=the install prefix)")
endif()

file(STRINGS "${list}" installed)
get_filename_component(root "${PREFIX}" ABSOLUTE)
set(ours "${root}/share/doc/orvan")
foreach(line IN LISTS installed)
    # Only paths inside the prefix: a list edited by hand, or one that names another prefix, must not
    # reach anything else.
    get_filename_component(path "${line}" ABSOLUTE) # "a/../b" collapsed before the check
    string(FIND "${path}" "${root}/" at)
    if(NOT at EQUAL 0)
        message(WARNING "Left alone, as it is not inside ${root}: ${line}")
        continue()
    endif()
    if(IS_SYMLINK "${path}" OR EXISTS "${path}")
        file(REMOVE "${path}")
        message(STATUS "Removed ${path}")
    endif()
    if(path MATCHES "^(.*/ORVAN\\.(vst3|lv2))/")
        list(APPEND ours "${CMAKE_MATCH_1}")
    endif()
endforeach()

# Each of our folders, deepest first, removed only when nothing is left in it.
list(REMOVE_DUPLICATES ours)
foreach(top IN LISTS ours)
    file(GLOB_RECURSE folders LIST_DIRECTORIES true "${top}/*")
    list(APPEND folders "${top}")
    list(SORT folders ORDER DESCENDING)
    foreach(folder IN LISTS folders)
        if(IS_DIRECTORY "${folder}")
            file(GLOB remaining LIST_DIRECTORIES true "${folder}/*")
            if(NOT remaining)
                file(REMOVE_RECURSE "${folder}") # empty: only the folder itself goes
            endif()
        endif()
    endforeach()
endforeach()

# Installing as Linux programs are installed: `cmake --install build [--prefix P]` puts the plug-in
# bundles where hosts look for them, the standalone and the renderer on the PATH, a desktop entry
# with its icon, and the manual pages, and lists what it wrote in P/share/doc/orvan/installed-files.
# `cmake -DPREFIX=P -P cmake/Uninstall.cmake` (or the uninstall target, for the configured prefix)
# removes exactly that. `cpack` builds the Debian package from the same rules (cmake/Package.cmake);
# dpkg keeps its own list, so a package gets none.

include(GNUInstallDirs)

# The plug-in directories hosts search on Linux: lib/vst3 and lib/lv2 under the prefix, whatever the
# distribution's library directory is (the VST3 and LV2 conventions name these).
set(ORVAN_VST3_DIR "lib/vst3")
set(ORVAN_LV2_DIR "lib/lv2")

get_target_property(orvan_vst3_bundle ORVAN_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(orvan_lv2_bundle ORVAN_LV2 JUCE_PLUGIN_ARTEFACT_FILE)

install(DIRECTORY "${orvan_vst3_bundle}" DESTINATION "${ORVAN_VST3_DIR}" USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${orvan_lv2_bundle}" DESTINATION "${ORVAN_LV2_DIR}" USE_SOURCE_PERMISSIONS)
install(PROGRAMS "$<TARGET_FILE:ORVAN_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME orvan)
install(TARGETS orvan-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# A stripped install (`cmake --install build --strip`, and the package) strips the bundles and the
# app as the renderer's own rule strips it, the way Debian strips; a plain install keeps the symbols
# for debugging.
get_filename_component(orvan_vst3_name "${orvan_vst3_bundle}" NAME)
get_filename_component(orvan_lv2_name "${orvan_lv2_bundle}" NAME)
set(orvan_stripped
    "${CMAKE_INSTALL_BINDIR}/orvan"
    "${CMAKE_INSTALL_BINDIR}/orvan-render"
    "${ORVAN_VST3_DIR}/${orvan_vst3_name}/Contents/x86_64-linux/ORVAN.so"
    "${ORVAN_LV2_DIR}/${orvan_lv2_name}/libORVAN.so")
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(file ${orvan_stripped})
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" RESULT_VARIABLE failed)
            if(failed)
                message(FATAL_ERROR \"cannot strip \${file}\")
            endif()
        endforeach()
    endif()")

install(FILES resources/linux/orvan.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES resources/linux/orvan.png DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps")
install(FILES resources/linux/copyright DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/orvan")

# The change log, as Debian ships one with a native package.
set(orvan_changelog "${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz")
add_custom_command(OUTPUT "${orvan_changelog}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/doc"
    COMMAND sh -c "gzip -9n < '${CMAKE_CURRENT_SOURCE_DIR}/docs/changelog' > '${orvan_changelog}'"
    DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/docs/changelog"
    VERBATIM)
add_custom_target(orvan_changelog ALL DEPENDS "${orvan_changelog}")
install(FILES "${orvan_changelog}" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/orvan")

# Manual pages, compressed as Debian installs them (-n: no name or time stamp, so builds compare).
set(orvan_man_pages orvan.1 orvan-render.1)
set(orvan_compressed_man_pages)
foreach(page IN LISTS orvan_man_pages)
    set(compressed "${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz")
    add_custom_command(OUTPUT "${compressed}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/man"
        COMMAND sh -c "gzip -9n < '${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page}' > '${compressed}'"
        DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page}"
        VERBATIM)
    list(APPEND orvan_compressed_man_pages "${compressed}")
endforeach()
add_custom_target(orvan_man_pages ALL DEPENDS ${orvan_compressed_man_pages})
install(FILES ${orvan_compressed_man_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# Last, so that it sees every file the rules above installed.
set(ORVAN_INSTALLED_FILES "${CMAKE_INSTALL_DATADIR}/doc/orvan/installed-files")
install(CODE "
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
        set(list \"\${CMAKE_INSTALL_PREFIX}/${ORVAN_INSTALLED_FILES}\")
        list(JOIN CMAKE_INSTALL_MANIFEST_FILES \"\\n\" files)
        file(WRITE \"\${list}\" \"\${files}\\n\${list}\\n\")
    endif()")

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DPREFIX=${CMAKE_INSTALL_PREFIX} -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/Uninstall.cmake"
    COMMENT "Removing what the install into ${CMAKE_INSTALL_PREFIX} wrote"
    VERBATIM)

# Installs the build into a temporary prefix as a user would, checks that every file lands where it
# belongs, that the installed renderer runs and the installed bundles load in the host check, then
# uninstalls and checks that exactly our files went.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DHOST_CHECK=... -DWORK_DIR=... -P CheckInstall.cmake

set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${prefix}/lib/vst3/Other.vst3")
file(WRITE "${prefix}/lib/vst3/Other.vst3/someone-elses.so" "")

# The install script of the build tree, as cmake --install runs it, but with a component name so
# that it keeps its own manifest and leaves the build tree's install_manifest.txt alone.
execute_process(COMMAND ${CMAKE_COMMAND} -DCMAKE_INSTALL_PREFIX=${prefix} -DCMAKE_INSTALL_COMPONENT=Unspecified
                        -P "${BUILD_DIR}/cmake_install.cmake"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the install failed")
endif()

set(expected
    bin/orvan
    bin/orvan-render
    lib/lv2/ORVAN.lv2/dsp.ttl
    lib/lv2/ORVAN.lv2/libORVAN.so
    lib/lv2/ORVAN.lv2/manifest.ttl
    lib/lv2/ORVAN.lv2/presets.ttl
    lib/lv2/ORVAN.lv2/ui.ttl
    lib/vst3/ORVAN.vst3/Contents/x86_64-linux/ORVAN.so
    lib/vst3/Other.vst3/someone-elses.so
    share/applications/orvan.desktop
    share/doc/orvan/changelog.gz
    share/doc/orvan/copyright
    share/doc/orvan/installed-files
    share/icons/hicolor/256x256/apps/orvan.png
    share/man/man1/orvan-render.1.gz
    share/man/man1/orvan.1.gz)
file(GLOB_RECURSE found RELATIVE "${prefix}" "${prefix}/*")
list(SORT found)
if(NOT found STREQUAL expected)
    message(FATAL_ERROR "installed files differ:\n  found    ${found}\n  expected ${expected}")
endif()

foreach(program orvan orvan-render)
    if(NOT IS_DIRECTORY "${prefix}/bin" OR NOT EXISTS "${prefix}/bin/${program}")
        message(FATAL_ERROR "${program} missing")
    endif()
endforeach()
execute_process(COMMAND "${prefix}/bin/orvan-render" --help RESULT_VARIABLE result OUTPUT_VARIABLE help)
if(NOT result EQUAL 0 OR NOT help MATCHES "usage: orvan-render")
    message(FATAL_ERROR "the installed orvan-render --help failed (${result}): ${help}")
endif()

execute_process(COMMAND "${HOST_CHECK}" "${prefix}/lib/vst3/ORVAN.vst3" "${prefix}/lib/lv2" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the installed bundles did not load in the host check")
endif()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${prefix}/share/applications/orvan.desktop" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "desktop-file-validate refused the desktop entry")
    endif()
endif()

# A list edited to name files outside the prefix, directly or through "..": those must stay.
set(outside "${WORK_DIR}/outside.txt")
file(WRITE "${outside}" "not ours")
file(APPEND "${prefix}/share/doc/orvan/installed-files" "${outside}\n${prefix}/../outside.txt\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DPREFIX=${prefix} -P "${SOURCE_DIR}/cmake/Uninstall.cmake"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT EXISTS "${outside}")
    message(FATAL_ERROR "the uninstall removed a file outside the prefix")
endif()
file(GLOB_RECURSE left RELATIVE "${prefix}" "${prefix}/*")
if(NOT result EQUAL 0 OR NOT left STREQUAL "lib/vst3/Other.vst3/someone-elses.so")
    message(FATAL_ERROR "the uninstall left ${left} (result ${result})")
endif()
foreach(folder lib/vst3/ORVAN.vst3 lib/lv2/ORVAN.lv2 share/doc/orvan)
    if(EXISTS "${prefix}/${folder}")
        message(FATAL_ERROR "the uninstall left the folder ${folder}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")

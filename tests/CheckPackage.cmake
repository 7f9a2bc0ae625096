# Builds the Debian package from the build tree, checks its control fields and its file list, and
# runs the renderer from the unpacked package.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -P CheckPackage.cmake

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND cpack -G DEB -B "${WORK_DIR}" WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE result OUTPUT_QUIET)
set(deb "${WORK_DIR}/orvan_${VERSION}_amd64.deb")
if(NOT result EQUAL 0 OR NOT EXISTS "${deb}")
    message(FATAL_ERROR "cpack did not make ${deb} (${result})")
endif()

function(field name out)
    execute_process(COMMAND dpkg-deb -f "${deb}" ${name} OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(${out} "${value}" PARENT_SCOPE)
endfunction()
field(Package package)
field(Version version)
field(Depends depends)
field(Description description)
if(NOT package STREQUAL "orvan" OR NOT version STREQUAL "${VERSION}")
    message(FATAL_ERROR "package '${package}' version '${version}'")
endif()
# Computed from the binaries: the C library and the codecs they link, with versions.
if(NOT depends MATCHES "libc6 \\(>= " OR NOT depends MATCHES "libflac" OR NOT depends MATCHES "libasound2")
    message(FATAL_ERROR "Depends does not look computed: ${depends}")
endif()
# JACK is loaded at run time: a machine without it can still install and start ORVAN.
if(depends MATCHES "libjack")
    message(FATAL_ERROR "the package depends on JACK: ${depends}")
endif()
if(NOT description MATCHES "^stereo mastering clipper and limiter[^\n]*\n ORVAN makes.*VST3 and LV2 plug-ins")
    message(FATAL_ERROR "no short and long description: ${description}")
endif()

execute_process(COMMAND dpkg-deb -c "${deb}" OUTPUT_VARIABLE listing)
foreach(path ./usr/bin/orvan ./usr/bin/orvan-render ./usr/lib/vst3/ORVAN.vst3/Contents/x86_64-linux/ORVAN.so
        ./usr/lib/lv2/ORVAN.lv2/manifest.ttl ./usr/lib/lv2/ORVAN.lv2/libORVAN.so ./usr/share/applications/orvan.desktop
        ./usr/share/icons/hicolor/256x256/apps/orvan.png ./usr/share/man/man1/orvan-render.1.gz ./usr/share/doc/orvan/copyright)
    string(FIND "${listing}" " ${path}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${path} is not in the package:\n${listing}")
    endif()
endforeach()
if(listing MATCHES "installed-files")
    message(FATAL_ERROR "the package carries an install's own file list; dpkg keeps one")
endif()

# Debian's own package checker: no error and no warning (its informational notes aside).
find_program(LINTIAN lintian REQUIRED)
execute_process(COMMAND "${LINTIAN}" "${deb}" OUTPUT_VARIABLE report ERROR_VARIABLE report_errors)
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" complaints "${report}")
if(complaints)
    message(FATAL_ERROR "lintian:\n${report}")
endif()

execute_process(COMMAND dpkg -x "${deb}" "${WORK_DIR}/unpacked" RESULT_VARIABLE result)
execute_process(COMMAND "${WORK_DIR}/unpacked/usr/bin/orvan-render" --help RESULT_VARIABLE result OUTPUT_VARIABLE help)
if(NOT result EQUAL 0 OR NOT help MATCHES "usage: orvan-render")
    message(FATAL_ERROR "the packaged orvan-render --help failed (${result})")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")

# The Debian package: `cpack -G DEB` in the build tree (after a build) makes orvan_<version>_<arch>.deb
# from the install rules, installed under /usr, its dependencies computed from the binaries.

set(CPACK_PACKAGE_NAME "orvan")
set(CPACK_PACKAGE_VENDOR "CAVRE")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "CAVRE <orvan@cavre.audio>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo mastering clipper and limiter (VST3, LV2, standalone)")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_CURRENT_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # orvan_1.2.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # dpkg-shlibdeps reads them off the binaries
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The window opens X11's libraries at run time, where dpkg-shlibdeps cannot see them; orvan-render
# needs none of them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1, libxrender1")
# Lines of the long description stay under 80 columns, as Debian asks.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ORVAN makes a mix, a drum bus or a vocal louder while holding its peaks
under a ceiling, with as little distortion as its settings allow. It offers
a classic clipper with four curves, and a clean engine (three-band glue
compression and a look-ahead limiter before the clipper), a drum transient
shaper, tone and stereo width stages, oversampling, delta and level-matched
listening, a true-peak safety limiter and loudness meters after ITU-R
BS.1770.
.
This package installs the VST3 and LV2 plug-ins, the standalone application
(ALSA or JACK) and orvan-render, which masters files (to a loudness target,
folders and albums) from the command line.")

include(CPack)

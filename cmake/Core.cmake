# orvan_core: the engine, state and host adapter code plus the JUCE modules they need, compiled once and
# linked by the plug-in, the tests, the benchmarks and the renderer. No editor code lives here.

pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
# The XML that ORVAN reads is checked by a streaming parser before JUCE's recursive one sees it.
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)

add_library(orvan_core STATIC
    source/engine/AllPassNetwork.cpp
    source/engine/Biquad.cpp
    source/engine/ClipCurves.cpp
    source/engine/ClipResidualFilter.cpp
    source/engine/DrumShaper.cpp
    source/engine/HalfBandOversampler.cpp
    source/engine/LookAheadLimiter.cpp
    source/engine/LoudnessMeter.cpp
    source/engine/Metering.cpp
    source/engine/MasteringChain.cpp
    source/engine/OutputStage.cpp
    source/engine/RefinedClipper.cpp
    source/engine/Oversamplers.cpp
    source/engine/SafetyLimiter.cpp
    source/engine/ThreeBandGlue.cpp
    source/engine/ToneStage.cpp
    source/engine/VectorMath.cpp
    source/engine/WidthStage.cpp
    source/plugin/OrvanProcessor.cpp
    source/state/Parameters.cpp
    source/state/PluginState.cpp
    source/state/PresetManager.cpp
    source/state/Session.cpp
    source/state/SettingsFiles.cpp
    source/state/StandaloneSettings.cpp
    source/state/TextBytes.cpp)

target_include_directories(orvan_core PUBLIC source)

target_link_libraries(orvan_core
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_dsp
        PkgConfig::FLAC
        PkgConfig::EXPAT
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

target_compile_definitions(orvan_core
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        # The standalone offers JACK beside ALSA; the framework loads libjack when it is asked for,
        # so the app still starts where JACK is not installed.
        JUCE_JACK=1
        JUCE_JACK_CLIENT_NAME="ORVAN"
        JUCE_USE_FLAC=1
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_MODAL_LOOPS_PERMITTED=0
        # GPL mode (Debian's JUCE is GPL-3 and so is ORVAN): no splash screen, no usage reporting.
        JUCER_ENABLE_GPL_MODE=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        ORVAN_VERSION_STRING="${PROJECT_VERSION}"
    INTERFACE
        $<TARGET_PROPERTY:orvan_core,COMPILE_DEFINITIONS>)

target_include_directories(orvan_core
    INTERFACE $<TARGET_PROPERTY:orvan_core,INCLUDE_DIRECTORIES>)

set_target_properties(orvan_core PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# The clip curves, the glue's and the drum shaper's gain laws are written as straight-line code so their loops
# vectorise. These two flags let the compiler evaluate both sides of a select and use the sqrt
# instruction without an errno check; neither changes any computed value (unlike -ffast-math,
# which is never used).
set_source_files_properties(source/engine/ClipCurves.cpp source/engine/DrumShaper.cpp source/engine/ThreeBandGlue.cpp
    PROPERTIES COMPILE_OPTIONS "-fno-trapping-math;-fno-math-errno")

# The AVX2 versions of the vector loops load and store whole 32-byte vectors: GCC's generic tuning
# otherwise splits each unaligned one in two halves, and a whole vector read back from two half
# stores stalls the pipeline. Instruction choice only; no computed value changes.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    include(CheckCXXCompilerFlag)
    foreach(flag -mno-avx256-split-unaligned-load -mno-avx256-split-unaligned-store -mmove-max=256 -mstore-max=256)
        string(MAKE_C_IDENTIFIER "orvan_has${flag}" known)
        check_cxx_compiler_flag(${flag} ${known})
        if(${known})
            target_compile_options(orvan_core PRIVATE ${flag})
        endif()
    endforeach()
endif()

# Debian's JUCE uses the system codecs; consumers of the static library must link them after it.
target_link_libraries(orvan_core INTERFACE PkgConfig::FLAC PkgConfig::PNG PkgConfig::JPEG PkgConfig::EXPAT)

# Programs without a window (tests, benchmarks, the renderer) get the processor without an editor.
add_library(orvan_headless OBJECT source/plugin/HeadlessEditor.cpp)
target_link_libraries(orvan_headless PRIVATE orvan_core)

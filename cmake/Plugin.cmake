# The plug-in: Standalone, VST3 and LV2 around orvan_core and the editor (orvan_ui).

set(ORVAN_LV2_URI "http://cavre.audio/plugins/orvan")

juce_add_plugin(ORVAN
    COMPANY_NAME "CAVRE"
    PRODUCT_NAME "ORVAN"
    VERSION "${PROJECT_VERSION}"
    PLUGIN_MANUFACTURER_CODE Cavr
    PLUGIN_CODE Orvn
    FORMATS Standalone VST3 LV2
    LV2URI "${ORVAN_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Dynamics Mastering)

target_sources(ORVAN PRIVATE
    source/ui/PluginEntry.cpp)

target_compile_definitions(ORVAN PUBLIC
    JucePlugin_LV2URI="${ORVAN_LV2_URI}"
    JUCE_VST3_CAN_REPLACE_VST2=0)

target_link_libraries(ORVAN PRIVATE orvan_ui)
# Our own application, entry point and window around the framework's device host: it refuses to
# start without a display, sets a damaged settings file aside before the framework reads it, and
# shows the song player above the editor.
target_sources(ORVAN_Standalone PRIVATE source/standalone/StandaloneApp.cpp)
target_compile_definitions(ORVAN_Standalone PRIVATE
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
target_include_directories(ORVAN_Standalone PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/source")
target_link_libraries(ORVAN_Standalone PRIVATE orvan_standalone)

# The shared code is a static library too; createEditor's object must sit in each format's own link.
foreach(format Standalone VST3 LV2)
    target_link_libraries(ORVAN_${format} PRIVATE orvan_editor)
endforeach()

# JUCE 7.0.5 writes the LV2 scale points of choice parameters at normalised positions while the
# port's range is the index range; rewrite them onto the indices after the TTL is generated.
add_custom_command(TARGET ORVAN_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND}
        -DTTL_DIR=$<TARGET_FILE_DIR:ORVAN_LV2>
        -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/FixLv2ScalePoints.cmake"
    VERBATIM)
add_custom_command(TARGET ORVAN_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND}
        -DTTL_DIR=$<TARGET_FILE_DIR:ORVAN_LV2>
        -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/FixLv2Description.cmake"
    VERBATIM)
# The sixteen factory presets in the host's preset browser: each is the plug-in's state after it.
add_custom_command(TARGET ORVAN_LV2 POST_BUILD
    COMMAND $<TARGET_FILE:orvan-lv2-presets> $<TARGET_FILE_DIR:ORVAN_LV2>
    VERBATIM)
add_dependencies(ORVAN_LV2 orvan-lv2-presets)

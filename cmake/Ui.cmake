# orvan_ui: the editor, on orvan_core, with the fonts and pictures built in as binary data.
# Programs with a window link orvan_ui and orvan_editor (which makes createEditor return the editor);
# programs without one link orvan_headless instead.

juce_add_binary_data(OrvanResources NAMESPACE OrvanBinary SOURCES
    "${ORVAN_FONT_DIR}/Poppins_400Regular.ttf"
    "${ORVAN_FONT_DIR}/Poppins_500Medium.ttf"
    "${ORVAN_FONT_DIR}/Poppins_700Bold.ttf"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/orvan_iso.png"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/quillmoor_logo_neon.png")
set_target_properties(OrvanResources PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

add_library(orvan_ui STATIC
    source/ui/Content.cpp
    source/ui/Controls.cpp
    source/ui/CurveCard.cpp
    source/ui/DisplayGeometry.cpp
    source/ui/DrawingKit.cpp
    source/ui/DrumsPanel.cpp
    source/ui/FileBrowser.cpp
    source/ui/Footer.cpp
    source/ui/Header.cpp
    source/ui/HitZones.cpp
    source/ui/LookAndFeel.cpp
    source/ui/MasterPanel.cpp
    source/ui/OrvanEditor.cpp
    source/ui/OutputCard.cpp
    source/ui/RegionContext.cpp
    source/ui/SaveDialog.cpp
    source/ui/SharedGfx.cpp
    source/ui/ShownValues.cpp
    source/ui/Symbols.cpp
    source/ui/TextFormats.cpp
    source/ui/Theme.cpp
    source/ui/Tiles.cpp
    source/ui/TonePanel.cpp
    source/ui/ValueEntry.cpp
    source/ui/WaveformDisplay.cpp
    source/ui/WaveformImage.cpp)
target_link_libraries(orvan_ui PUBLIC orvan_core PRIVATE OrvanResources)
set_target_properties(orvan_ui PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    CXX_VISIBILITY_PRESET hidden)

# An object library, so the processor's reference to createEditor always finds it at link time.
add_library(orvan_editor OBJECT source/ui/CreateEditor.cpp)
target_link_libraries(orvan_editor PRIVATE orvan_ui)
set_target_properties(orvan_editor PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

# Redraws resources/orvan_iso.png and resources/quillmoor_logo_neon.png (not part of the build):
#   cmake --build build --target orvan-artwork && build/orvan-artwork resources build/fonts/Poppins_700Bold.ttf
add_executable(orvan-artwork EXCLUDE_FROM_ALL resources/artwork/DrawArtwork.cpp)
target_link_libraries(orvan-artwork PRIVATE orvan_core orvan_headless)

# orvan_standalone: the standalone's song player and its window (the transport strip, the export
# through the renderer's code), a library so the tests can drive it without a device.
add_library(orvan_standalone STATIC
    source/standalone/MasterExport.cpp
    source/standalone/PlayerWindow.cpp
    source/standalone/Song.cpp
    source/standalone/SongOverview.cpp
    source/standalone/SongPlayer.cpp
    source/standalone/TransportStrip.cpp)
target_link_libraries(orvan_standalone PUBLIC orvan_ui orvan_render_lib)
set_target_properties(orvan_standalone PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

# The stage area's QML views and C++ types, part of the one Ruvo QML module.
list(APPEND RUVO_UI_QML
    stage/ManipulationLayer.qml
)
list(APPEND RUVO_UI_SOURCES
    stage/stage_geometry.h stage/stage_geometry.cpp
    stage/manipulation.h stage/manipulation.cpp
    stage/manipulation_controller.h stage/manipulation_controller.cpp
    stage/pointer_surface.h stage/pointer_surface.cpp
)

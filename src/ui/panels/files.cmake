# The panels area's QML views and C++ types, part of the one Ruvo QML module.
list(APPEND RUVO_UI_QML
)
list(APPEND RUVO_UI_SOURCES
    panels/panel_model.h panels/panel_model.cpp
    panels/clip_panel_rules.h panels/clip_panel_rules.cpp
    panels/speed_volume_panels.h panels/speed_volume_panels.cpp
    panels/look_panels.h panels/look_panels.cpp
    panels/motion_panels.h panels/motion_panels.cpp
)

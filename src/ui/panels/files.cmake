# The panels area's QML views and C++ types, part of the one Ruvo QML module.
list(APPEND RUVO_UI_QML
)
list(APPEND RUVO_UI_SOURCES
    panels/panel_model.h panels/panel_model.cpp
)

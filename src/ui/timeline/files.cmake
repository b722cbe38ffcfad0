# The timeline area's QML views and C++ types, part of the one Ruvo QML module.
list(APPEND RUVO_UI_QML
    timeline/TimelineView.qml
    timeline/ClipView.qml
    timeline/TrimHandle.qml
)
list(APPEND RUVO_UI_SOURCES
    timeline/timeline_layout.h timeline/timeline_layout.cpp
    timeline/clip_list_model.h timeline/clip_list_model.cpp
    timeline/timeline_controller.h timeline/timeline_controller.cpp
    timeline/waveform_item.h timeline/waveform_item.cpp
)

# The panels area's QML views and C++ types, part of the one Ruvo QML module.
list(APPEND RUVO_UI_QML
    panels/PanelHost.qml
    panels/ToolPanel.qml
    panels/PanelMessage.qml
    panels/ValueSlider.qml
    panels/LookTile.qml
    panels/TileRow.qml
    panels/SpeedView.qml
    panels/VolumeView.qml
    panels/FilterView.qml
    panels/AdjustView.qml
    panels/EffectView.qml
    panels/AnimView.qml
    panels/TransitionView.qml
    panels/TransformView.qml
    panels/TextStyleView.qml
    panels/StickerView.qml
    panels/AudioView.qml
    panels/FormatView.qml
    panels/CanvasView.qml
    panels/RecordView.qml
    panels/CaptionsPanel.qml
)
list(APPEND RUVO_UI_SOURCES
    panels/panel_model.h panels/panel_model.cpp
    panels/panel_frame.h panels/panel_frame.cpp
    panels/clip_panel_rules.h panels/clip_panel_rules.cpp
    panels/speed_volume_panels.h panels/speed_volume_panels.cpp
    panels/look_panels.h panels/look_panels.cpp
    panels/motion_panels.h panels/motion_panels.cpp
    panels/text_style_panel.h panels/text_style_panel.cpp
    panels/project_panels.h panels/project_panels.cpp
    panels/filter_tiles.h panels/filter_tiles.cpp
    panels/voice_takes.h panels/voice_takes.cpp
    panels/record_panel.h panels/record_panel.cpp
    panels/captions_types.h
    panels/captions_panel_controller.h panels/captions_panel_controller.cpp
)

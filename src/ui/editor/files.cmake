# The editor area's QML views and C++ types, part of the one Ruvo QML module.
# The slots (InterimTimeline, InterimToolBar, InterimPanelHost) give way to
# the timeline, tool bar and panels areas.
list(APPEND RUVO_UI_QML
    editor/EditorScreen.qml
    editor/EditorTopBar.qml
    editor/MediaBin.qml
    editor/Stage.qml
    editor/InfoView.qml
    editor/InterimTimeline.qml
    editor/InterimToolBar.qml
    editor/InterimPanelHost.qml
    editor/ExportSheet.qml
    editor/ToolBar.qml
)
list(APPEND RUVO_UI_SOURCES
    editor/editor_controller.h editor/editor_controller.cpp
    editor/editor_texts.h editor/editor_texts.cpp
    editor/export_dialog_type.h
    editor/file_filters.h editor/file_filters.cpp
    editor/file_picker.h editor/file_picker.cpp
    editor/interim_tools.h editor/interim_tools.cpp
    editor/key_map.h editor/key_map.cpp
    editor/preview_view.h editor/preview_view.cpp
    editor/window_keys.h editor/window_keys.cpp
    editor/tool_bar.h editor/tool_bar.cpp
)

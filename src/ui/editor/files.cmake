# The editor area's QML views and C++ types, part of the one Ruvo QML module.
list(APPEND RUVO_UI_QML
    editor/EditorScreen.qml
    editor/EditorTopBar.qml
    editor/MediaBin.qml
    editor/Stage.qml
    editor/InfoView.qml
    editor/ExportSheet.qml
    editor/ToolBar.qml
)
list(APPEND RUVO_UI_SOURCES
    editor/arrangement_controller.h editor/arrangement_controller.cpp
    editor/editing_controller.h editor/editing_controller.cpp
    editor/editor_session.h editor/editor_session.cpp
    editor/filmstrip_queue.h editor/filmstrip_queue.cpp
    editor/import_controller.h editor/import_controller.cpp
    editor/leaving_controller.h editor/leaving_controller.cpp
    editor/sheets_controller.h editor/sheets_controller.cpp
    editor/transport_controller.h editor/transport_controller.cpp
    editor/editor_texts.h editor/editor_texts.cpp
    editor/export_dialog_type.h
    editor/file_filters.h editor/file_filters.cpp
    editor/file_picker.h editor/file_picker.cpp
    editor/key_map.h editor/key_map.cpp
    editor/preview_view.h editor/preview_view.cpp
    editor/window_keys.h editor/window_keys.cpp
    editor/tool_bar.h editor/tool_bar.cpp
)

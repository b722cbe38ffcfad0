# The editor area's QML views and C++ types, part of the one Ruvo QML module.
list(APPEND RUVO_UI_QML
    editor/EditorScreen.qml
    editor/ExportSheet.qml
    editor/ToolBar.qml
)
list(APPEND RUVO_UI_SOURCES
    editor/editor_controller.h editor/editor_controller.cpp
    editor/export_dialog_type.h
    editor/tool_bar.h editor/tool_bar.cpp
)

# The common area's QML views and C++ types, part of the one Ruvo QML module.
list(APPEND RUVO_UI_QML
    common/Theme.qml
    common/FocusRing.qml
    common/Shadow.qml
    common/Button.qml
    common/IconButton.qml
    common/Chip.qml
    common/Swatch.qml
    common/ToolButton.qml
    common/Badge.qml
    common/ToastView.qml
    common/Sheet.qml
    common/TextEntrySheet.qml
)
list(APPEND RUVO_UI_SOURCES
    common/toast.h common/toast.cpp
    common/row_model.h common/row_model.cpp
    common/icon_set.h common/icon_set.cpp
    common/icon_item.h common/icon_item.cpp
    common/gradient_fill.h common/gradient_fill.cpp
    common/rounded_paint.h common/rounded_paint.cpp
    common/box_shadow.h common/box_shadow.cpp
    common/corner_mask.h common/corner_mask.cpp
    common/text_entry.h common/text_entry.cpp
    common/sheet_layout.h
    common/stored_image.h common/stored_image.cpp
    common/window_filter.h common/window_filter.cpp
)

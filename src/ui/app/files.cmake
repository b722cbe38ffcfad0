# The app area's QML views and C++ types, part of the one Ruvo QML module.
list(APPEND RUVO_UI_QML
    app/Main.qml
    app/AppRoot.qml
)
list(APPEND RUVO_UI_SOURCES
    app/app_state.h app/app_state.cpp
    app/quit_on_signal.h app/quit_on_signal.cpp
    app/captions_runtime.h app/captions_runtime.cpp
    app/copy_only_drops.h app/copy_only_drops.cpp
    app/display_font.h app/display_font.cpp
    app/spanish_translations.h app/spanish_translations.cpp
)

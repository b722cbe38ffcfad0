# The home area's QML views and C++ types, part of the one Ruvo QML module.
list(APPEND RUVO_UI_QML
    home/HomeScreen.qml
    home/HomeTopBar.qml
    home/Wordmark.qml
    home/HeroButton.qml
    home/QuickFormatButton.qml
    home/ProjectCard.qml
    home/CardMenu.qml
    home/VersionsSheet.qml
)
list(APPEND RUVO_UI_SOURCES
    home/home_controller.h home/home_controller.cpp
    home/relative_time.h home/relative_time.cpp
    home/project_card.h home/project_card.cpp
    home/versions_controller.h home/versions_controller.cpp
)

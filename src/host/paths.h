#pragma once

// The per-user folders the host works with, resolved through QStandardPaths.
//
// The application identity that names the data folder is set by main before
// anything asks for these paths:
//     QCoreApplication::setOrganizationDomain("ruvo.app");
//     QCoreApplication::setApplicationName("Ruvo");
// On Linux the organisation domain plays no part and no organisation name is
// set, so appData and appLocalData are both $XDG_DATA_HOME/Ruvo, that is
// ~/.local/share/Ruvo (case matters), and cache is $XDG_CACHE_HOME/Ruvo.

#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace ruvo::host {

// Sets the identity above and the program's version; before anything asks
// for the paths.
void setApplicationIdentity();

struct Paths {
    std::filesystem::path appData;
    std::filesystem::path appLocalData;
    // What the program may lose: files it can make again or no longer needs.
    std::filesystem::path cache;
    std::filesystem::path videos;
    std::filesystem::path downloads;
    std::filesystem::path desktop;
    std::filesystem::path documents;
    std::filesystem::path home;

    // Reads the environment on each call; any thread, once the identity above
    // is set.
    static Paths forUser();
};

// Joins the pieces onto base with the platform separator. A piece is taken as
// it is: an absolute piece starts the path over and ".." is kept, so callers
// building paths from stored text rely on FileService to refuse what leaves
// its folders.
std::filesystem::path join(const std::filesystem::path& base,
                           std::initializer_list<std::string_view> pieces);

} // namespace ruvo::host

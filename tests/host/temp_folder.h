#pragma once

// Real folders for the host tests: a fresh temporary folder per owner, and
// plain std helpers to prepare and inspect files without going through the
// code under test.

#include <QDir>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

class TempFolder {
  public:
    TempFolder() : m_dir(QDir::tempPath() + QStringLiteral("/ruvo-host-XXXXXX")) {}

    // Canonical, so that expectations compare with resolved paths even where
    // the temporary folder sits behind a link.
    std::filesystem::path path() const {
        return std::filesystem::canonical(m_dir.path().toStdString());
    }

  private:
    QTemporaryDir m_dir;
};

inline void putFile(const std::filesystem::path& path, std::string_view contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

inline std::string fileContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

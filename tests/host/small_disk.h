#pragma once

// A real full disk for the write tests: a small tmpfs mounted on a fresh
// folder (root only; tests skip where mounting is not allowed), which can be
// filled up to a given free space.

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/mount.h>
#include <sys/statvfs.h>

class SmallDisk {
  public:
    explicit SmallDisk(std::size_t bytes)
        : m_dir(QDir::tempPath() + QStringLiteral("/ruvo-disk-XXXXXX")),
          m_path(std::filesystem::canonical(m_dir.path().toStdString())) {
        const std::string options = "size=" + std::to_string(bytes);
        m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!m_mounted) m_why = std::strerror(errno);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    }

    bool mounted() const { return m_mounted; }
    // Why mounting failed, for the skip message.
    const std::string& why() const { return m_why; }
    const std::filesystem::path& path() const { return m_path; }

    std::size_t freeBytes() const {
        struct statvfs info {};
        ::statvfs(m_path.c_str(), &info);
        return info.f_bavail * info.f_frsize;
    }
    // A filler file that leaves about `left` bytes free.
    void fillLeaving(std::size_t left) const {
        const std::size_t free = freeBytes();
        if (free <= left) return;
        std::ofstream(m_path / "relleno", std::ios::binary) << std::string(free - left, 'r');
    }

  private:
    QTemporaryDir m_dir;
    std::filesystem::path m_path;
    bool m_mounted = false;
    std::string m_why;
};

#define SKIP_UNLESS_MOUNTED(disk)                                                                  \
    if (!(disk).mounted()) GTEST_SKIP() << "no tmpfs here: " << (disk).why()

// Where the per-user folders land for the identity main sets, with the
// environment pointed at a temporary home.

#include "paths.h"
#include "temp_folder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using ruvo::host::Paths;

namespace {

// Holds an environment variable at a value for its own lifetime. The destructor sets the old value
// again, or removes the variable when there was none, so an unset variable does not come back as
// an empty one.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_saved = old;
        setenv(name, value.c_str(), 1);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        if (m_saved)
            setenv(m_name, m_saved->c_str(), 1);
        else
            unsetenv(m_name);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* m_name;
    std::optional<std::string> m_saved;
};

// The initialiser list reads the old domain and name before the body overwrites them; both are
// global to the application and would otherwise leak into later tests.
class ScopedIdentity {
  public:
    ScopedIdentity(const QString& domain, const QString& name)
        : m_domain(QCoreApplication::organizationDomain()),
          m_name(QCoreApplication::applicationName()) {
        QCoreApplication::setOrganizationDomain(domain);
        QCoreApplication::setApplicationName(name);
    }
    ScopedIdentity(const ScopedIdentity&) = delete;
    ScopedIdentity& operator=(const ScopedIdentity&) = delete;
    ~ScopedIdentity() {
        QCoreApplication::setOrganizationDomain(m_domain);
        QCoreApplication::setApplicationName(m_name);
    }

  private:
    QString m_domain;
    QString m_name;
};

TEST(UserPaths, ForUserFollowsTheXdgFoldersAndNamesTheDataFolderRuvo) {
    const TempFolder temp;
    const fs::path home = temp.path() / "home";
    // Locals go in reverse order, so the identity and the variables are back before the temporary
    // folder they point into is removed.
    const ScopedEnv homeVar("HOME", home.string());
    const ScopedEnv data("XDG_DATA_HOME", (temp.path() / "data").string());
    const ScopedEnv config("XDG_CONFIG_HOME", (temp.path() / "config").string());
    const ScopedEnv cache("XDG_CACHE_HOME", (temp.path() / "cache").string());
    const ScopedIdentity identity(QStringLiteral("ruvo.app"), QStringLiteral("Ruvo"));

    const Paths paths = Paths::forUser();
    // The expected path holds the application name but no trace of the domain.
    EXPECT_EQ(paths.appData, temp.path() / "data/Ruvo");
    EXPECT_EQ(paths.appLocalData, temp.path() / "data/Ruvo");
    EXPECT_EQ(paths.cache, temp.path() / "cache/Ruvo");
    // The configuration folder has no user-dirs.dirs to rename these folders, so Qt falls back to
    // the plain names under HOME.
    EXPECT_EQ(paths.videos, home / "Videos");
    EXPECT_EQ(paths.downloads, home / "Downloads");
    EXPECT_EQ(paths.desktop, home / "Desktop");
    EXPECT_EQ(paths.documents, home / "Documents");
    EXPECT_EQ(paths.home, home);
}

} // namespace

// The program's owner-only folders, over real folders, links and owners.

#include "host_error.h"
#include "private_folder.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;
using ruvo::host::makePrivateFolder;

namespace {

// One starting state and the verdict it must lead to; plant runs before makePrivateFolder sees the
// path.
struct Case {
    const char* name;
    // What is at the folder's place beforehand, with `outside` a folder
    // elsewhere.
    std::function<void(const fs::path& folder, const fs::path& outside)> plant;
    // True expects a real folder with owner-only rights afterwards, false expects a HostError.
    bool trusted;
};

const Case cases[] = {
    {"missing, with its parents", [](const fs::path&, const fs::path&) {}, true},
    {"an own folder open to all",
     [](const fs::path& folder, const fs::path&) {
         // Starts at 0777, so the row passes only if the rights of an existing folder are narrowed
         // to 0700.
         fs::create_directories(folder);
         fs::permissions(folder, fs::perms::all);
     },
     true},
    {"a link to a folder",
     [](const fs::path& folder, const fs::path& outside) {
         // Only the parents are made, which leaves the last component free to be the link itself.
         fs::create_directories(folder.parent_path());
         fs::create_directory_symlink(outside, folder);
     },
     false},
    {"a dangling link",
     [](const fs::path& folder, const fs::path& outside) {
         // The target does not exist; creating the folder through the link would make it inside
         // outside, where the emptiness check finds it.
         fs::create_directories(folder.parent_path());
         fs::create_directory_symlink(outside / "none", folder);
     },
     false},
    {"a file", [](const fs::path& folder, const fs::path&) { putFile(folder, "x"); }, false},
};

} // namespace

TEST(PrivateFolder, IsOwnerOnlyAndTrustsNothingPlantedInItsPlace) {
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const TempFolder temp;
        // Nothing below the temporary folder exists yet, so the first row also needs cache and
        // Ruvo to be created.
        const fs::path folder = temp.path() / "cache/Ruvo/voz";
        const fs::path outside = temp.path() / "outside";
        fs::create_directories(outside);
        // Set explicitly so the umask has no say, and different from 0700 so that a change of
        // rights through a link shows at the end.
        fs::permissions(outside, fs::perms(0755));
        row.plant(folder, outside);
        if (row.trusted) {
            EXPECT_NO_THROW(makePrivateFolder(folder));
            // symlink_status does not follow links, so a link to a good folder would not pass
            // here.
            EXPECT_EQ(fs::symlink_status(folder).type(), fs::file_type::directory);
            EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
        } else {
            EXPECT_THROW(makePrivateFolder(folder), ruvo::host::HostError);
        }
        // Nothing was made or changed through a link.
        EXPECT_TRUE(fs::is_empty(outside));
        EXPECT_EQ(fs::status(outside).permissions(), fs::perms(0755));
    }
}

TEST(PrivateFolder, AFolderOfAnotherUserIsNotTrusted) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a folder away";
    const TempFolder temp;
    const fs::path folder = temp.path() / "voz";
    fs::create_directory(folder);
    // The test runs as user 0 at this point, so 4242 is a different owner.
    ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
    EXPECT_THROW(makePrivateFolder(folder), ruvo::host::HostError);
    // The superuser may change the rights of a folder it does not own, so the exception alone
    // would not show that the folder was left as it was.
    EXPECT_NE(fs::status(folder).permissions(), fs::perms::owner_all);
}

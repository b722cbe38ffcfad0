// One running program per data folder: the lock file in it.

#include "host_error.h"
#include "instance_lock.h"
#include "temp_folder.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using ruvo::host::HostError;
using ruvo::host::lockDataFolder;

TEST(InstanceLock, ASecondProgramOnTheSameFolderIsRefusedUntilTheFirstEnds) {
    const TempFolder temp;
    const fs::path data = temp.path() / "Ruvo";
    auto first = lockDataFolder(data);
    ASSERT_TRUE(first);
    EXPECT_TRUE(fs::exists(data / "ruvo.lock"));
    try {
        lockDataFolder(data);
        ADD_FAILURE() << "a second lock was given";
    } catch (const HostError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Ruvo ya está abierto en otra ventana con la misma carpeta de datos (" +
                      data.string() + ")");
    }
    EXPECT_TRUE(lockDataFolder(temp.path() / "Otra")) << "another folder is another program";
    first.reset();
    EXPECT_TRUE(lockDataFolder(data));
}

// The lock of a killed program stays on disk; its process is gone.
TEST(InstanceLock, TheLockOfAProgramThatNoLongerRunsIsTakenOver) {
    const TempFolder temp;
    const fs::path data = temp.path() / "Ruvo";
    // No process has the id pid_max: ids stay below it.
    const std::string gone = fileContents("/proc/sys/kernel/pid_max");
    fs::create_directories(data);
    putFile(data / "ruvo.lock", std::to_string(std::stol(gone)) + "\n" +
                                    QCoreApplication::applicationName().toStdString() + "\n" +
                                    QSysInfo::machineHostName().toStdString() + "\n");
    EXPECT_TRUE(lockDataFolder(data));
}

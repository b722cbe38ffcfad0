/*
 * Runs the real store against real folders and makes the system itself fail: a file size limit, a
 * full disk, pipes and links in place of files, oversized documents. The tests prepare the disk
 * with `writeAll` or `fs` calls, send a request through `await`, and then check both the reply and
 * what is left on disk. A failed save must leave the previous document as it was and no temporary
 * file beside it. `FileSizeLimit` and the message handler of the last test change the whole
 * process, so they have to be undone before other work goes on.
 */
#include "factories.h"
#include "item_time.h"
#include "named_pipes.h"
#include "project_json.h"
#include "small_disk.h"
#include "storage_fixture.h"

#include <algorithm>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ruvo;
namespace fs = std::filesystem;

namespace {

// Sets `updatedAt` as plain text, so that a test decides the order of the list and not the clock.
Snapshot projectUpdatedAt(std::string name, std::string updatedAt) {
    Project project = createProject(std::move(name));
    project.updatedAt = std::move(updatedAt);
    return project;
}

// A real write failure: files may not grow past `bytes` until destroyed.
class FileSizeLimit {
  public:
    // The limit counts for the whole process. Crossing it raises SIGXFSZ, which by default ends
    // the program, so the signal is ignored before the limit drops; write then fails with an error
    // that the store can report.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Just the soft limit changes. The hard one stays, so the destructor may raise the soft
        // limit again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse: the limit is lifted while the signal is still ignored, so no write in
    // between can end the program.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

  private:
    rlimit m_saved{};
    void (*m_oldHandler)(int);
};

// Sorted, because a directory gives its entries in no fixed order and the tests compare whole
// lists.
std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The iterator's own descriptor is part of the count. Two counts taken this way include it alike,
// so they can still be compared.
std::size_t openFileCount() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

} // namespace

TEST_F(StorageFixture, SavingWritesTheDocumentAndAnEmptyMediaFolder) {
    Project project = createProject("Primero");
    ASSERT_TRUE(save(project).ok());
    const fs::path folder = root() / project.id;
    EXPECT_TRUE(fs::is_directory(folder / "media"));
    EXPECT_TRUE(fs::is_empty(folder / "media"));
    EXPECT_EQ(readAll(folder / "project.json"), writeProjectJson(project));

    project.name = "Renombrado";
    // The second save replaces an existing document, a different case from the first, which has to
    // create the folder.
    ASSERT_TRUE(save(project).ok());
    EXPECT_EQ(readProjectJson(readAll(folder / "project.json")).name, "Renombrado");
    EXPECT_FALSE(fs::exists(folder / "project.json.tmp"));
}

TEST_F(StorageFixture, ListingSkipsWhatIsNotAReadableProject) {
    const Snapshot good = createProject("Bueno");
    ASSERT_TRUE(save(good).ok());
    // What follows are four things a list must pass over: a file among the folders, a folder
    // without a document, JSON cut off in the middle, and complete JSON with a field of the wrong
    // type. None of them may turn the whole list into an error.
    writeAll(root() / "stray.txt", "not a folder");
    fs::create_directories(root() / "empty");
    writeAll(root() / "broken" / "project.json", "{\"id\":");
    Json wrongType = Json::parse(writeProjectJson(*good));
    wrongType["tracks"] = "none";
    writeAll(root() / "wrong" / "project.json", wrongType.dump());

    const auto listed = listSorted();
    ASSERT_TRUE(listed.ok()) << listed.error;
    ASSERT_EQ(listed.value->size(), 1u);
    EXPECT_EQ(*listed.value->front(), *good);
}

TEST_F(StorageFixture, ListsNewestFirstByTheTextOfUpdatedAt) {
    // The texts have a fixed width, so comparing them as text orders them by time. They are saved
    // in an order that is neither the expected one nor its reverse, so a list in order of saving
    // would fail.
    for (const auto& project : {projectUpdatedAt("uno", "2026-01-01T23:59:59.999Z"),
                                projectUpdatedAt("dos", "2026-01-02T00:00:00.000Z"),
                                projectUpdatedAt("viejo", "2025-12-31T10:00:00.000Z")})
        ASSERT_TRUE(save(project).ok());
    const auto listed = listSorted();
    ASSERT_TRUE(listed.ok());
    std::vector<std::string> names;
    for (const auto& project : *listed.value)
        names.push_back(project->name);
    EXPECT_EQ(names, (std::vector<std::string>{"dos", "uno", "viejo"}));
}

TEST_F(StorageFixture, AFailedWriteLeavesThePreviousDocument) {
    Project project = createProject("Estable");
    ASSERT_TRUE(save(project).ok());
    const std::string before = readAll(root() / project.id / "project.json");

    // The name alone takes 64 KB against a limit of 16 KB, so the write breaks off partway and not
    // at the first byte.
    project.name = std::string(64 * 1024, 'x');
    Done failed;
    {
        // The block ends the limit before the test reads files or saves again.
        FileSizeLimit limit(16 * 1024);
        failed = save(project);
    }
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error.find(project.id + "/project.json: "), std::string::npos) << failed.error;
    EXPECT_EQ(readAll(root() / project.id / "project.json"), before);
    // The first save's version beside them; no temporary file.
    EXPECT_EQ(folderNames(root() / project.id),
              (std::vector<std::string>{"media", "project.json", "versions"}));

    // The same project saves once the limit is gone: the failure left nothing behind that blocks a
    // later save.
    ASSERT_TRUE(save(project).ok());
    EXPECT_EQ(readProjectJson(readAll(root() / project.id / "project.json")).name, project.name);
}

TEST_F(StorageFixture, RemovingDeletesTheFolderAndAMissingOneIsNoError) {
    const Snapshot project = createProject("Borrar");
    ASSERT_TRUE(save(project).ok());
    writeAll(root() / project->id / "media" / "m.mp4", "bytes");
    const auto remove = [&](std::string id) {
        return await<std::monostate>(
            [&](QObject* c, auto reply) { store.remove(id, c, std::move(reply)); });
    };
    EXPECT_TRUE(remove(project->id).ok());
    EXPECT_FALSE(fs::exists(root() / project->id));
    EXPECT_TRUE(remove(newId()).ok());
}

TEST_F(StorageFixture, CopiesStreamTheFileAndCloseItWhenWritingFails) {
    const fs::path source = data / "picked.mov";
    // Three whole megabytes and 17 bytes, so a copy made in blocks of a round size ends with a
    // short one.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    // The values run through all 256 bytes before they repeat, because 31 is odd: i = 9 gives 279,
    // stored as the byte 23. Lost or swapped bytes therefore show in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31);
    writeAll(source, bytes);
    const auto copy = [&](std::string path, fs::path from) {
        return await<std::monostate>([&](QObject* c, auto reply) {
            store.copyMedia("p1", path, from, c, std::move(reply));
        });
    };

    // Project "p1" was never saved, so the copy has to create its folders too.
    ASSERT_TRUE(copy("media/m1.mov", source).ok());
    EXPECT_EQ(readAll(root() / "p1" / "media" / "m1.mov"), bytes);

    // Taken after a copy that worked and before the one that fails, so that a descriptor left open
    // by the failure shows as a difference.
    const std::size_t filesOpen = openFileCount();
    Done failed;
    {
        // The source is three times this size, so the copy fails with both files already in use.
        FileSizeLimit limit(1024 * 1024);
        failed = copy("media/m2.mov", source);
    }
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(openFileCount(), filesOpen);

    const Done missing = copy("media/m3.mov", data / "nope.mov");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("nope.mov"), std::string::npos) << missing.error;
}

TEST_F(StorageFixture, StoredPathsCannotLeaveTheProjectFolder) {
    writeAll(data / "secret.txt", "keep");
    const fs::path source = data / "picked.png";
    writeAll(source, "png");
    // Besides paths that climb out or start at the root, the list has a subfolder of `media`, the
    // bare folder and a file in another folder: a stored path must be `media/` and one plain name.
    for (const std::string path : {"../secret.txt", "media/../../secret.txt", "media/a/b.png",
                                   "/etc/passwd", "media/", "media/..", "other/m.png", ""}) {
        const auto copied = await<std::monostate>([&](QObject* c, auto reply) {
            store.copyMedia("p1", path, source, c, std::move(reply));
        });
        EXPECT_FALSE(copied.ok()) << path;
        // The reason is checked too, so a copy that failed for another cause does not pass for a
        // refused path.
        EXPECT_NE(copied.error.find("no es válida"), std::string::npos) << copied.error;
        const auto located = await<MediaLocation>(
            [&](QObject* c, auto reply) { store.locate("p1", path, c, std::move(reply)); });
        EXPECT_FALSE(located.ok()) << path;
    }
    EXPECT_EQ(readAll(data / "secret.txt"), "keep");

    Project escaping = createProject("fuera");
    // The id names a folder under `projects`, so "../escaped" would become `data / "escaped"`, the
    // place checked below.
    escaping.id = "../escaped";
    EXPECT_FALSE(save(escaping).ok());
    EXPECT_FALSE(fs::exists(data / "escaped"));
}

TEST_F(StorageFixture, LocateGivesAFileUrlInsideTheProject) {
    // Neither the file nor the project exists here: `locate` still answers with the address. The
    // space in the name must appear as %20 in it.
    const auto located = await<MediaLocation>(
        [&](QObject* c, auto reply) { store.locate("p1", "media/a b.mp4", c, std::move(reply)); });
    ASSERT_TRUE(located.ok()) << located.error;
    EXPECT_EQ(located.value->url, "file://" + (root() / "p1" / "media").string() + "/a%20b.mp4");
}

// On a disk with no room for the new document or the copy, the previous
// document stays and nothing half-written is left to keep the disk full.
TEST_F(StorageFixture, AFullDiskKeepsTheDocumentAndLeavesNoDebris) {
    SmallDisk disk(1024 * 1024);
    SKIP_UNLESS_MOUNTED(disk);
    // A second store with its data on the small disk. The file service is given `data` as well,
    // because the file to be copied lies there.
    DesktopProjectStore small(host::FileService({disk.path(), data}), disk.path());
    Project project = createProject("Lleno");
    const auto saveOn = [&](const Project& p) {
        return await<std::monostate>(
            [&](QObject* c, auto reply) { small.save(p, c, std::move(reply)); });
    };
    ASSERT_TRUE(saveOn(project).ok());
    const fs::path folder = disk.path() / "projects" / project.id;
    const std::string before = readAll(folder / "project.json");
    // 64 KB stay free, while the next document takes over 256 KB and the copy 512 KB, so both
    // start writing and then run out of room.
    disk.fillLeaving(64 * 1024);

    project.name = std::string(256 * 1024, 'x');
    const Done failed = saveOn(project);
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error.find("project.json: "), std::string::npos) << failed.error;
    EXPECT_TRUE(failed.error.ends_with(": No hay espacio en el disco")) << failed.error;
    EXPECT_EQ(readAll(folder / "project.json"), before);

    const fs::path picked = data / "grande.mov";
    // Made on the ordinary disk, since the small one could not hold it.
    writeAll(picked, std::string(512 * 1024, 'm'));
    const Done copy = await<std::monostate>([&](QObject* c, auto reply) {
        small.copyMedia(project.id, "media/m.mov", picked, c, std::move(reply));
    });
    EXPECT_FALSE(copy.ok());
    EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"media", "project.json", "versions"}));
    EXPECT_TRUE(fs::is_empty(folder / "media"));
}

// A run killed in the middle of writing leaves its temporary files; the next
// run removes them when it lists the projects, and keeps everything else.
TEST_F(StorageFixture, ListingRemovesTheTemporaryFilesOfAKilledRun) {
    const Snapshot project = createProject("Interrumpido");
    ASSERT_TRUE(save(project).ok());
    const fs::path folder = root() / project->id;
    // Three forms count as the store's own: the document's name with `.tmp`, a name with `.ruvo-`,
    // 16 hex digits, a number and `.tmp`, and `.peaks.tmp` in the media folder.
    const std::vector<std::string> debris = {
        "project.json.tmp", "project.json.ruvo-0123456789abcdef-7.tmp",
        "media/clip.mp4.ruvo-fedcba9876543210-0.tmp", "media/m1.peaks.tmp"};
    // Near misses that must stay: a `.tmp` file without the mark, one whose mark is not hex
    // digits, and finished files without the ending.
    const std::vector<std::string> kept = {"media/clip.mp4", "media/notas.tmp",
                                           "media/x.ruvo-nohex-1.tmp", "media/m1.peaks"};
    for (const auto& name : debris)
        writeAll(folder / name, "a medias");
    for (const auto& name : kept)
        writeAll(folder / name, "del usuario");
    // A received project's debris may be a link: it goes, what it names stays.
    writeAll(data / "documento.txt", "del usuario");
    fs::create_symlink(data / "documento.txt", folder / "media" / "m2.peaks.tmp");
    ASSERT_TRUE(listSorted().ok());
    for (const auto& name : debris)
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto& name : kept)
        EXPECT_EQ(readAll(folder / name), "del usuario") << name;
    // `exists` on the path alone follows a link and would answer for the document it names;
    // symlink_status asks about the link itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "media" / "m2.peaks.tmp")));
    EXPECT_EQ(readAll(data / "documento.txt"), "del usuario");
    EXPECT_EQ(readAll(folder / "project.json"), writeProjectJson(*project));
}

TEST_F(StorageFixture, NamedPipesInPlaceOfFilesNeverHoldTheQueue) {
    const Snapshot good = createProject("Bueno");
    ASSERT_TRUE(save(good).ok());
    // Opening a pipe for reading normally waits until someone writes to it. No one does here, so a
    // store that opened one that way would be stuck and its reply would not come within the limit
    // of `await`. The pipes stand where a document, a stored media file and a picked source are
    // expected.
    Pipes pipes;
    pipes.make(root() / "tubo" / "project.json");
    pipes.make(root() / good->id / "media" / "clip.mp4");
    pipes.make(data / "elegido.mov");

    const auto listed = listSorted();
    ASSERT_TRUE(listed.ok()) << listed.error;
    ASSERT_EQ(listed.value->size(), 1u);
    EXPECT_EQ((*listed.value)[0]->name, "Bueno");

    const auto located = await<MediaLocation>([&](QObject* c, auto reply) {
        store.locate(good->id, "media/clip.mp4", c, std::move(reply));
    });
    EXPECT_FALSE(located.ok());
    EXPECT_NE(located.error.find("no es un archivo normal"), std::string::npos) << located.error;

    const Done copied = await<std::monostate>([&](QObject* c, auto reply) {
        store.copyMedia(good->id, "media/nuevo.mov", data / "elegido.mov", c, std::move(reply));
    });
    EXPECT_FALSE(copied.ok());
    EXPECT_NE(copied.error.find("elegido.mov: no es un archivo normal"), std::string::npos)
        << copied.error;
    // The refused source must not leave an empty file under the new name.
    EXPECT_FALSE(fs::exists(root() / good->id / "media" / "nuevo.mov"));

    // Saving over the pipe puts a document in its place; removing works too.
    Project replaced = createProject("Reemplazo");
    // The id is set to the folder's name so that this save meets the pipe.
    replaced.id = "tubo";
    ASSERT_TRUE(save(replaced).ok());
    EXPECT_EQ(readProjectJson(readAll(root() / "tubo" / "project.json")).name, "Reemplazo");
    // This folder still holds the pipe `clip.mp4`, so removing must delete it without opening it.
    EXPECT_TRUE(await<std::monostate>([&](QObject* c, auto reply) {
                    store.remove(good->id, c, std::move(reply));
                }).ok());
}

TEST_F(StorageFixture, ADocumentThatCouldNotBeReadBackIsNotSaved) {
    Project project = createProject("Enorme");
    // 1e308 is huge but still finite, so this save succeeds and gives the later one a document to
    // preserve.
    project.tracks[1].write().items.emplace_back(createTextItem("hola", 0, 1e308));
    ASSERT_TRUE(save(project).ok());
    const std::string before = readAll(root() / project.id / "project.json");
    durationOf(project.tracks[1].write().items[0].write()) *= 10; // overflows to infinity
    const Done failed = save(project);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error, "el campo «duration» no es un número finito");
    EXPECT_EQ(readAll(root() / project.id / "project.json"), before);
    // The project still lists, which it would not do if the refused document had replaced the
    // readable one.
    ASSERT_TRUE(listSorted().ok());
    EXPECT_EQ(listSorted().value->size(), 1u);
}

// A project.json of 1 GB that takes no disk space (sparse), and one just
// past the bound: neither is read, the others list as before.
TEST_F(StorageFixture, AProjectFileBeyondAnyRealSizeIsNotRead) {
    const Snapshot good = createProject("Bueno");
    ASSERT_TRUE(save(good).ok());
    // The second size is 67108864 + 1 bytes, a single byte over the bound, to catch a comparison
    // that is off by one.
    for (const auto& [folder, bytes] : {std::pair{"enorme", std::uintmax_t(1) << 30},
                                        std::pair{"justo", std::uintmax_t(64 << 20) + 1}}) {
        // The file begins as a valid document and is then stretched with zero bytes. It carries
        // the id of the good project, so the list size shows whether it was taken in.
        writeAll(root() / folder / "project.json", writeProjectJson(*good));
        fs::resize_file(root() / folder / "project.json", bytes);
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto listed = listSorted();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value->size(), 1u);
    EXPECT_EQ((*listed.value)[0]->id, good->id);
    // `ru_maxrss` is the highest memory use so far, in KB on Linux. The allowed growth of 32 MB is
    // half of the smaller file, so loading either one whole would normally exceed it.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "KB of peak memory the list took";

    // The list skips the file without a word, so the bound and its message are checked by asking
    // the file service directly.
    const host::FileService files({data});
    try {
        files.readTextFile(root() / "justo" / "project.json", 64 << 20);
        ADD_FAILURE() << "read";
    } catch (const host::HostError& error) {
        EXPECT_NE(std::string(error.what()).find("justo/project.json: ocupa más de 67108864 bytes"),
                  std::string::npos)
            << error.what();
    }
}

// A link placed in a project's media folder, leading to another file inside
// the allowed folders: neither read through nor written through.
TEST_F(StorageFixture, LinksInTheMediaFolderLeadNowhere) {
    const Snapshot project = createProject("Enlaces");
    ASSERT_TRUE(save(project).ok());
    writeAll(data / "otro.txt", "de otro");
    const fs::path media = root() / project->id / "media";
    // One link for each direction: `a.mp4` is looked up for reading and `b.mp4` is the target of a
    // copy.
    fs::create_symlink(data / "otro.txt", media / "a.mp4");
    fs::create_symlink(data / "otro.txt", media / "b.mp4");

    const auto located = await<MediaLocation>([&](QObject* c, auto reply) {
        store.locate(project->id, "media/a.mp4", c, std::move(reply));
    });
    EXPECT_FALSE(located.ok());
    EXPECT_NE(located.error.find("a.mp4: es un enlace simbólico"), std::string::npos)
        << located.error;

    writeAll(data / "elegido.mov", "la copia");
    const Done copied = await<std::monostate>([&](QObject* c, auto reply) {
        store.copyMedia(project->id, "media/b.mp4", data / "elegido.mov", c, std::move(reply));
    });
    ASSERT_TRUE(copied.ok()) << copied.error;
    // The copy succeeds by replacing the link with a regular file. Writing through it would have
    // left the link in place and changed `otro.txt`.
    EXPECT_FALSE(fs::is_symlink(media / "b.mp4"));
    EXPECT_EQ(readAll(media / "b.mp4"), "la copia");
    EXPECT_EQ(readAll(data / "otro.txt"), "de otro");
}

// Global because Qt takes the message handler as a plain function pointer, and a lambda that
// captures anything cannot become one.
QStringList g_logged;

// The screen that asked may be gone when the answer comes: the answer is
// then dropped, but a failure in it still reaches the console.
TEST_F(StorageFixture, AFailureWhoseReceiverIsGoneIsLogged) {
    g_logged.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { g_logged.append(text); });
    bool replied = false;
    {
        // Destroyed at the end of this block, before the event loop runs again, so the reply finds
        // its receiver gone.
        QObject gone;
        Project escaping = createProject("fuera");
        // An id that the store refuses, which makes the dropped reply a failure; a dropped success
        // would not test the log.
        escaping.id = "../fuera";
        store.save(escaping, &gone, [&](const Done&) { replied = true; });
    }
    // Replies come in order: once this one is here, the dropped one was handled.
    ASSERT_TRUE(await<std::monostate>([&](QObject* c, auto reply) {
                    store.remove(newId(), c, std::move(reply));
                }).ok());
    // Put back before the checks, so that messages from here on go where they went before and are
    // not added to `g_logged`.
    qInstallMessageHandler(previous);
    EXPECT_FALSE(replied);
    ASSERT_EQ(g_logged.size(), 1);
    EXPECT_TRUE(g_logged[0].startsWith("[proyectos] error sin destinatario: El identificador"))
        << g_logged[0].toStdString();
}

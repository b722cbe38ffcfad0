/*
 * Checks what the home screen's controller tells the view about the stored projects, using real
 * project files under the fixture's root(). Work goes out through calls such as reload(),
 * createProject() and deleteProject(), and the outcome comes back later through the event loop, so
 * tests start an action, wait with until() and then read the controller, the toast and the disk.
 * Projects handed over for editing land in `opened` instead of an editor. The clock is the fixed
 * `now`, which makes ages and generated names predictable.
 */
#include "factories.h"
#include "home_controller.h"
#include "project_json.h"
#include "storage_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ruvo;
namespace fs = std::filesystem;

namespace {

// The order of the members matters: `opened`, `toast` and `now` are built before `home`, whose
// callbacks reach into them through `this`, and they are destroyed after it.
struct HomeControllerTest : StorageFixture {
    std::vector<Snapshot> opened;
    Toast toast{std::make_unique<ManualTimer>()};
    // Local time, while the timestamps the tests save end in Z. The expected "hace 7 min" for
    // 15:00Z therefore rests on the test process running with UTC as its local zone.
    QDateTime now{QDate(2026, 12, 20), QTime(15, 7)};
    HomeController home{store, toast, [this](Snapshot p) { opened.push_back(std::move(p)); },
                        [this] { return now; }};

    // Runs the event loop until `done` holds, for at most 10 s.
    template <class Done> bool until(Done done) {
        // A nested loop lets store replies be delivered while the test function is still on the
        // stack. The condition is polled, not tied to one signal, so the same helper serves spies,
        // flags and busy().
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done()) loop.quit();
        });
        poll.start(5);
        // The loop is the receiver, so when `until` returns early and the loop is destroyed, the
        // pending 10 s shot is dropped with it.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        // Checked first because a condition that already holds needs no wait. After a timeout the
        // final done() gives false, which the ASSERT_TRUE around the call turns into a failure.
        if (!done()) loop.exec();
        return done();
    }
    bool reloaded() {
        // The spy has to exist before reload() is called, or a signal sent during the call itself
        // would be missed and the wait would run to its limit.
        QSignalSpy spy(&home, &HomeController::projectsChanged);
        home.reload();
        return until([&] { return spy.count() > 0; });
    }
    QStringList cardNames() const {
        QStringList names;
        for (const auto& card : home.projects())
            names.append(card.toMap()["name"].toString());
        return names;
    }
    // Sets `updatedAt` by hand so that a test decides both the order and the age of its cards. The
    // returned snapshot gives access to the generated id, which is also the folder's name under
    // root().
    Snapshot saved(std::string name, std::string updatedAt) {
        Project project = createProject(std::move(name));
        project.updatedAt = std::move(updatedAt);
        const Snapshot snapshot(std::move(project));
        EXPECT_TRUE(save(snapshot).ok());
        return snapshot;
    }
};

} // namespace

TEST_F(HomeControllerTest, ListsNewestFirstOnlyOnceLoaded) {
    EXPECT_FALSE(home.loaded());
    // The older project is saved first, so the expected order cannot come from the order of
    // writing; it has to come from `updatedAt`.
    saved("viejo", "2026-12-18T15:07:00.000Z");
    saved("nuevo", "2026-12-20T15:00:00.000Z");
    ASSERT_TRUE(reloaded());
    EXPECT_TRUE(home.loaded());
    EXPECT_EQ(cardNames(), (QStringList{"nuevo", "viejo"}));
    const QVariantMap first = home.projects()[0].toMap();
    EXPECT_EQ(first["aspect"], "9:16");
    // A fresh project holds nothing on its tracks, hence a length of zero. The age below is 15:07
    // minus 15:00, seven minutes.
    EXPECT_EQ(first["duration"], "0:00");
    EXPECT_EQ(first["updated"], "hace 7 min");
    EXPECT_FALSE(toast.visible());
}

TEST_F(HomeControllerTest, AnUnreadableFolderGivesAnEmptyListAndTheError) {
    // An output stream does not create missing folders, so `data` must exist before a plain file
    // can take the place of the projects folder.
    fs::create_directories(data);
    fs::remove_all(root());
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the reload starts. With a file where a folder is expected, listing has to fail.
    std::ofstream(root()) << "no soy una carpeta";
    // A failed listing must emit projectsChanged as well, otherwise this wait would time out.
    ASSERT_TRUE(reloaded());
    EXPECT_TRUE(home.projects().isEmpty());
    EXPECT_TRUE(toast.visible());
    EXPECT_EQ(toast.kind(), Toast::Kind::Error);
    EXPECT_TRUE(toast.text().startsWith("No pudimos leer tus proyectos: "))
        << toast.text().toStdString();
}

TEST_F(HomeControllerTest, ASecondPressWhileBusyCreatesNothingMore) {
    home.createProject("16:9");
    // Busy is already true when createProject() returns, before the event loop has turned. That is
    // what lets the second call be ignored.
    EXPECT_TRUE(home.busy());
    home.createProject("9:16");
    ASSERT_TRUE(until([&] { return !home.busy(); }));
    // One project with the first call's 16:9 shows that the second press was dropped, neither
    // queued nor allowed to change the format.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->name, "Video 20 dic 15:07");
    EXPECT_EQ(detectAspect(*opened[0]), "16:9");
    const auto listed = listSorted();
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value->size(), 1u); // saved before it was opened
    EXPECT_EQ((*listed.value)[0]->id, opened[0]->id);
}

TEST_F(HomeControllerTest, AFailedCreationStaysHomeWithTheError) {
    fs::create_directories(data);
    fs::remove_all(root());
    std::ofstream(root()) << "no soy una carpeta";
    // With a file standing at root(), the new project's folder cannot be made. The controller must
    // still leave the busy state, or the create buttons would stay locked after an error.
    home.createProject("9:16");
    ASSERT_TRUE(until([&] { return !home.busy(); }));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(toast.kind(), Toast::Kind::Error);
    EXPECT_TRUE(toast.text().startsWith("No pudimos crear el proyecto: "))
        << toast.text().toStdString();
}

TEST_F(HomeControllerTest, OneDeleteConfirmationAtATime) {
    const auto a = saved("a", "2026-12-20T15:00:00.000Z");
    const auto b = saved("b", "2026-12-20T14:00:00.000Z");
    ASSERT_TRUE(reloaded());
    // Asking for b while a is pending replaces the id in one step. The three signals are a, b and
    // empty; clearing a before setting b would give four.
    QSignalSpy confirming(&home, &HomeController::confirmingChanged);
    home.askDelete(QString::fromStdString(a->id));
    EXPECT_EQ(home.confirming(), QString::fromStdString(a->id));
    home.askDelete(QString::fromStdString(b->id));
    EXPECT_EQ(home.confirming(), QString::fromStdString(b->id));
    home.cancelDelete();
    EXPECT_EQ(home.confirming(), "");
    EXPECT_EQ(confirming.count(), 3);
}

TEST_F(HomeControllerTest, DeletingReloadsAndSaysSo) {
    const auto a = saved("a", "2026-12-20T15:00:00.000Z");
    saved("b", "2026-12-20T14:00:00.000Z");
    ASSERT_TRUE(reloaded());
    home.askDelete(QString::fromStdString(a->id));
    // Created after the first reload, so the count covers just the reload that the deletion sets
    // off.
    QSignalSpy listed(&home, &HomeController::projectsChanged);
    home.deleteProject(QString::fromStdString(a->id));
    ASSERT_TRUE(until([&] { return listed.count() > 0; }));
    EXPECT_EQ(cardNames(), QStringList{"b"});
    EXPECT_EQ(home.confirming(), "");
    EXPECT_EQ(toast.text(), "Video borrado");
    EXPECT_EQ(toast.kind(), Toast::Kind::Info);
    // The list could drop a card while its files stayed behind, so the folder itself is checked
    // too.
    EXPECT_FALSE(fs::exists(root() / a->id));
}

TEST_F(HomeControllerTest, AFailedDeleteKeepsTheConfirmationAndSaysWhy) {
    // A bystander: its folder must still be there after the refused deletion.
    const auto a = saved("a", "2026-12-20T15:00:00.000Z");
    ASSERT_TRUE(reloaded());
    // An id that would lead out of the projects folder is refused by the store.
    const QString escaping = "../../fuera";
    home.askDelete(escaping);
    home.deleteProject(escaping);
    // Replies come back in order: once this one is here, the screen's is too.
    bool replied = false;
    // The probe repeats the same refused removal straight on the store. It sets `replied` only
    // when the result is an error, so an accepted id would end in a timeout.
    store.remove("../../fuera", &context, [&](const Done& done) { replied = !done.ok(); });
    ASSERT_TRUE(until([&] { return replied; }));
    // Delivers whatever is still queued for the controller before its state is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(home.confirming(), escaping);
    EXPECT_EQ(toast.kind(), Toast::Kind::Error);
    EXPECT_TRUE(toast.text().startsWith("No pudimos borrar el proyecto: El identificador"))
        << toast.text().toStdString();
    EXPECT_TRUE(fs::exists(root() / a->id));
}

TEST_F(HomeControllerTest, QuickFormatsInOrder) {
    const QVariantList formats = home.quickFormats();
    ASSERT_EQ(formats.size(), 3);
    // Columns are aspect, icon, label and hint. The order of the rows is part of the check, since
    // it is the order in which the view gets the formats.
    const char* expected[][4] = {{"9:16", "phone", "Vertical", "9:16 · reels"},
                                 {"16:9", "monitor", "Horizontal", "16:9 · YouTube"},
                                 {"1:1", "square", "Cuadrado", "1:1 · feed"}};
    for (int i = 0; i < 3; ++i) {
        const QVariantMap format = formats[i].toMap();
        EXPECT_EQ(format["aspect"], expected[i][0]);
        EXPECT_EQ(format["icon"], expected[i][1]);
        EXPECT_EQ(format["label"], expected[i][2]);
        EXPECT_EQ(format["hint"], QString::fromUtf8(expected[i][3]));
    }
}

// A project folder copied beside its original, and one received with a file
// whose "id" is given twice: each folder is a project of its own.
TEST_F(HomeControllerTest, ACopiedProjectEditsAndDeletesOnItsOwn) {
    const auto original = saved("original", "2026-12-20T15:00:00.000Z");
    const fs::path folder = root() / original->id;
    writeAll(folder / "media" / "clip.mp4", "los medios del original");
    // The copied project.json still holds the original's id, so from here on two folders claim the
    // same one and only the folder name tells them apart.
    fs::copy(folder, root() / "copia", fs::copy_options::recursive);
    std::string text = readAll(folder / "project.json");
    // Position 1 is just after the opening brace, so the added key comes before the one already
    // written and the object carries "id" twice.
    text.insert(1, "\"id\":\"" + original->id + "\",");
    writeAll(root() / "recibido" / "project.json", text);
    // Kept byte for byte, to show later that neither editing nor deleting a copy touched the
    // original.
    const std::string originalFile = readAll(folder / "project.json");

    ASSERT_TRUE(reloaded());
    ASSERT_EQ(home.projects().size(), 3);
    QStringList ids;
    for (const auto& card : home.projects())
        ids.append(card.toMap()["id"].toString());
    ids.sort();
    QStringList folders{QString::fromStdString(original->id), "copia", "recibido"};
    folders.sort(); // the original's id is random, so it may sort anywhere
    EXPECT_EQ(ids, folders);

    // No wait follows: the snapshot is expected in `opened` as soon as the call returns.
    home.openProject("copia");
    ASSERT_EQ(opened.size(), 1u);
    // The id is now the folder's name, not the one written in the copied file. Saving goes by this
    // id, so with the old one the edit below would overwrite the original.
    EXPECT_EQ(opened[0]->id, "copia");
    Project edited = *opened[0];
    edited.name = "copia editada";
    ASSERT_TRUE(save(edited).ok());
    EXPECT_EQ(readProjectJson(readAll(root() / "copia" / "project.json")).name, "copia editada");
    EXPECT_EQ(readAll(folder / "project.json"), originalFile);

    // If deletion followed the id inside the file, either round would remove the original's
    // folder, media included.
    for (const char* copy : {"copia", "recibido"}) {
        QSignalSpy listed(&home, &HomeController::projectsChanged);
        home.deleteProject(copy);
        ASSERT_TRUE(until([&] { return listed.count() > 0; })) << copy;
        EXPECT_FALSE(fs::exists(root() / copy));
    }
    EXPECT_EQ(cardNames(), QStringList{"original"});
    EXPECT_EQ(readAll(folder / "project.json"), originalFile);
    EXPECT_EQ(readAll(folder / "media" / "clip.mp4"), "los medios del original");
}

// What the screen shows is decided here; the view only binds to it.
TEST_F(HomeControllerTest, TheBadgeTheEmptyStateAndTheHeroTitle) {
    EXPECT_EQ(home.countBadge(), "");
    EXPECT_FALSE(home.showEmptyState()) << "nothing shows before the list is known";
    EXPECT_EQ(home.heroTitle(), "Nuevo proyecto");
    EXPECT_EQ(home.defaultAspect(), "9:16");
    ASSERT_TRUE(reloaded());
    // The empty state needs a finished load with no projects in it. The badge stays blank for zero
    // instead of showing "0".
    EXPECT_TRUE(home.showEmptyState());
    EXPECT_EQ(home.countBadge(), "");

    saved("uno", "2026-12-20T15:00:00.000Z");
    saved("dos", "2026-12-20T14:00:00.000Z");
    ASSERT_TRUE(reloaded());
    EXPECT_FALSE(home.showEmptyState());
    EXPECT_EQ(home.countBadge(), "2");

    QSignalSpy busy(&home, &HomeController::busyChanged);
    home.createProject(home.defaultAspect());
    EXPECT_EQ(home.heroTitle(), QString::fromUtf8("Preparando…"));
    ASSERT_TRUE(until([&] { return !home.busy(); }));
    EXPECT_EQ(home.heroTitle(), "Nuevo proyecto");
    // One signal when creation starts and one when it ends.
    EXPECT_EQ(busy.count(), 2);
    EXPECT_EQ(detectAspect(*opened.at(0)), "9:16");
}

TEST_F(HomeControllerTest, AsManyColumnsAsFitAtLeast150Wide) {
    // The steps fit columns of 150 with gaps of 12: two need 2 * 150 + 12 = 312 and three need 3 *
    // 150 + 24 = 474, so 311 and 473 fall one short. Seven need 1122 and eight 1284, which is why
    // 1168 and 1200 both give 7. Width 0 still gives one column.
    const struct {
        qreal width;
        int columns;
    } cases[] = {{0, 1},   {149, 1}, {150, 1},  {311, 1}, {312, 2},
                 {473, 2}, {474, 3}, {1168, 7}, {1200, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(home.columnsFor(c.width), c.columns) << c.width;
}

TEST_F(HomeControllerTest, CardsCarryTheirAccessibleNamesAndWhetherAPictureShows) {
    Project withThumb = createProject("Con foto");
    withThumb.updatedAt = "2026-12-20T15:00:00.000Z";
    MediaAsset picture;
    picture.id = "m";
    picture.kind = "image";
    picture.path = "media/m.jpg";
    picture.thumb = "data:image/jpeg;base64,/9j/";
    withThumb.media.write().push_back({"m", picture});
    ASSERT_TRUE(save(withThumb).ok());
    Project beacon = withThumb;
    // The copy needs an id of its own, or saving it would replace "Con foto" on disk.
    beacon.id = newId();
    beacon.name = "Faro";
    beacon.updatedAt = "2026-12-20T14:00:00.000Z";
    // The record does have a thumb, but it is a web address and not embedded data, so the card
    // must behave as if it had none.
    beacon.media.write()[0].second.write().thumb = "http://127.0.0.1/beacon.jpg";
    ASSERT_TRUE(save(beacon).ok());
    saved("Sin foto", "2026-12-20T13:00:00.000Z");
    ASSERT_TRUE(reloaded());

    // In list order, since the three were saved with 15:00, 14:00 and 13:00.
    const struct {
        const char* name;
        bool hasThumb;
    } expected[] = {{"Con foto", true}, {"Faro", false}, {"Sin foto", false}};
    ASSERT_EQ(home.projects().size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QVariantMap card = home.projects()[i].toMap();
        const QString name = QString::fromUtf8(expected[i].name);
        EXPECT_EQ(card["name"], name);
        EXPECT_EQ(card["openName"], "Abrir " + name);
        EXPECT_EQ(card["deleteName"], "Borrar " + name);
        EXPECT_EQ(card["hasThumb"].toBool(), expected[i].hasThumb) << expected[i].name;
        EXPECT_EQ(card["thumb"].toString().isEmpty(), !expected[i].hasThumb) << expected[i].name;
    }
}

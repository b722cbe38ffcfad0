/*
 * Drives `Autosave` over a real editor and store, with the wait between an edit and its save ended
 * by hand. An edit starts the timer, `timer.fire()` begins the save, and `settle()` runs the event
 * loop while that save is in flight. After that the tests look at `editor.dirty()`, the reported
 * errors and the document on disk.
 */
#include "autosave.h"
#include "factories.h"
#include "item_time.h"
#include "project_json.h"
#include "storage_fixture.h"

using namespace ruvo;
namespace fs = std::filesystem;

namespace {

struct AutosaveTest : StorageFixture {
    EditorStore editor;
    ManualTimer timer;
    std::vector<std::string> errors;
    std::unique_ptr<Autosave> autosave;

    // The first document is saved straight through the store, before `Autosave` exists, so
    // `timer.starts` counts just the edits a test makes.
    void SetUp() override {
        Project project = createProject("Auto");
        project.tracks[1].write().items.emplace_back(createTextItem("hola", 0));
        editor.open(project);
        ASSERT_TRUE(save(*editor.project()).ok());
        autosave = std::make_unique<Autosave>(
            editor, store, timer, [this](const std::string& e) { errors.push_back(e); });
    }
    void moveTextTo(Micros start) {
        editor.edit([start](Project& p) { startOf(p.tracks[1].write().items[0].write()) = start; });
    }
    Project onDisk() {
        return readProjectJson(readAll(root() / (*editor.project())->id / "project.json"));
    }
    // Lets queued replies of the store arrive.
    void settle() {
        // Gives up after 50 turns of 10 ms, about half a second, so a save that never ends cannot
        // hang the test.
        for (int i = 0; i < 50 && autosave->saving(); ++i) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
};

} // namespace

TEST_F(AutosaveTest, ABurstOfChangesGivesOneSaveAfterTheLast) {
    moveTextTo(1e6);
    moveTextTo(2e6);
    editor.setPlayhead(5e5); // not a change of the project
    editor.select(std::string("x"));
    EXPECT_EQ(timer.starts, 2);
    timer.fire();
    EXPECT_TRUE(autosave->saving());
    settle();
    EXPECT_FALSE(editor.dirty());
    EXPECT_EQ(itemStart(*onDisk().tracks[1]->items[0]), 2e6);
    EXPECT_FALSE(timer.pending);
}

TEST_F(AutosaveTest, AChangeDuringASaveIsSavedByTheNextOne) {
    moveTextTo(1e6);
    timer.fire();
    moveTextTo(3e6); // while the first save is in flight
    timer.fire();    // its own wait ends before the first save has finished
    EXPECT_TRUE(autosave->saving());
    settle();
    // The first save wrote the text at 1e6 while the editor already held it at 3e6.
    EXPECT_TRUE(editor.dirty()) << "the written snapshot is no longer the open one";
    ASSERT_TRUE(timer.pending) << "the wait starts again";
    timer.fire();
    settle();
    EXPECT_FALSE(editor.dirty());
    EXPECT_EQ(itemStart(*onDisk().tracks[1]->items[0]), 3e6);
}

TEST_F(AutosaveTest, AFailedSaveReportsAndStaysDirty) {
    const fs::path document = root() / (*editor.project())->id / "project.json";
    // The file goes first, because create_directories cannot make a folder where a regular file
    // stands.
    fs::remove(document);
    fs::create_directories(document / "x"); // a folder where the file must go
    moveTextTo(1e6);
    timer.fire();
    settle();
    ASSERT_EQ(errors.size(), 1u);
    // The error's own text, naming the file; the interface adds its sentence.
    EXPECT_TRUE(errors[0].starts_with("No se pudo escribir el archivo " + document.string() + ": "))
        << errors[0];
    EXPECT_TRUE(editor.dirty());
    // A failure starts no new wait by itself; the edit to 2e6 below does.
    EXPECT_FALSE(timer.pending);
    fs::remove_all(document);
    moveTextTo(2e6); // the next change tries again
    timer.fire();
    settle();
    EXPECT_FALSE(editor.dirty());
}

TEST_F(AutosaveTest, StoppedMeansNoSaveUntilResumed) {
    moveTextTo(1e6);
    autosave->stop();
    EXPECT_FALSE(timer.pending);
    moveTextTo(2e6);
    EXPECT_FALSE(timer.pending);
    // The edits made before and during the stop are still unsaved, so resuming starts the wait
    // without a further edit.
    autosave->resume();
    ASSERT_TRUE(timer.pending);
    timer.fire();
    settle();
    EXPECT_EQ(itemStart(*onDisk().tracks[1]->items[0]), 2e6);
}

// Which paths the file service lets through, and where they resolve to.

#include "file_service.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ruvo::host::FileService;
using ruvo::host::HostError;

namespace {

// {B} stands for the temporary base folder, which holds:
//   root/              first allowed folder, with data/ as the only URL folder
//   root/inside     -> root/b           link that stays in
//   root/out        -> outside          link that leads out
//   root/danglingIn -> root/new         dangling link that stays in
//   root/danglingOut-> outside/new      dangling link that leads out
//   root-evil/         sibling whose name starts with the root's
//   outside/           not allowed
//   later/             second allowed folder, not created
//   alias           -> aliased          third allowed folder, given as a link
struct Tree {
    // Declared before base, whose initializer calls temp.path(): members are built in declaration
    // order. Destroyed after base, it deletes the whole tree with the Tree object.
    TempFolder temp;
    fs::path base = temp.path();

    // putFile creates the missing parent folders, so root/, root-evil/ and outside/ exist before
    // the links are placed. Nothing here creates root/new or outside/new, which is what leaves the
    // two dangling links without a target; creating either would turn its row into an ordinary
    // link case.
    Tree() {
        putFile(base / "root/a/f.txt", "a");
        fs::create_directories(base / "root/b");
        putFile(base / "root/data/v.mp4", "v");
        putFile(base / "root-evil/x", "x");
        putFile(base / "outside/x", "x");
        fs::create_directory_symlink(base / "root/b", base / "root/inside");
        fs::create_directory_symlink(base / "outside", base / "root/out");
        fs::create_symlink(base / "root/new", base / "root/danglingIn");
        fs::create_symlink(base / "outside/new", base / "root/danglingOut");
        fs::create_directories(base / "aliased");
        fs::create_directory_symlink(base / "aliased", base / "alias");
    }

    // Each call builds a new service over the finished tree. The alias is handed over as the link
    // itself, not as aliased/, so the service has to resolve its own allowed folders too: a path
    // asked for as {B}/alias/x comes back as {B}/aliased/x.
    FileService service() const {
        return FileService({base / "root", base / "later", base / "alias"}, {base / "root/data"});
    }

    // Replaces each {B} with the base folder; a text without the marker, such as media/x, comes
    // back unchanged.
    std::string expand(const std::string& pattern) const {
        std::string text = pattern;
        const std::string marker = "{B}";
        // The search starts again from the beginning after each replacement, so it ends only
        // because the base path does not itself contain the marker.
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker))
            text.replace(at, marker.size(), base.string());
        return text;
    }
};

// Chooses the question a row asks: Files goes through checked(), Urls through fileUrl(), which
// accepts only the narrower root/data.
enum class Scope { Files, Urls };

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits or underscores, as GoogleTest requires.
struct ScopeCase {
    const char* name;
    Scope scope;
    const char* path;
    // The resolved path (Files) or URL (Urls) when allowed, or the whole error
    // message when refused.
    bool allowed;
    const char* expected;
};

// Refused rows expect the path exactly as it was asked for, dots and links included, never the
// resolved one. The rows with .. after a link tell physical from lexical resolution: in
// {B}/root/out/../x, out leads to {B}/outside, whose parent is {B}, so the path means {B}/x and is
// refused. Dropping "out/.." as text would give {B}/root/x and let it through.
const ScopeCase kScopeCases[] = {
    {"InsideRoot", Scope::Files, "{B}/root/a/f.txt", true, "{B}/root/a/f.txt"},
    {"RootItself", Scope::Files, "{B}/root", true, "{B}/root"},
    {"RootWithTrailingSeparator", Scope::Files, "{B}/root/", true, "{B}/root"},
    {"NestedFileNotCreatedYet", Scope::Files, "{B}/root/p/media/x.mp4", true,
     "{B}/root/p/media/x.mp4"},
    {"RootNotCreatedYet", Scope::Files, "{B}/later/projects", true, "{B}/later/projects"},
    {"DotDotStayingIn", Scope::Files, "{B}/root/a/../b", true, "{B}/root/b"},
    {"DotDotLeadingOut", Scope::Files, "{B}/root/../outside/x", false,
     "La ruta está fuera de las carpetas permitidas: {B}/root/../outside/x"},
    {"DotDotOutPastMissingFolder", Scope::Files, "{B}/root/nope/../../outside/x", false,
     "La ruta está fuera de las carpetas permitidas: {B}/root/nope/../../outside/x"},
    {"LinkLeadingOut", Scope::Files, "{B}/root/out/x", false,
     "La ruta está fuera de las carpetas permitidas: {B}/root/out/x"},
    {"NewFileBelowLinkLeadingOut", Scope::Files, "{B}/root/out/new.txt", false,
     "La ruta está fuera de las carpetas permitidas: {B}/root/out/new.txt"},
    {"DotDotAfterLinkLeadingOutAndBackIn", Scope::Files, "{B}/root/out/../root/a/f.txt", true,
     "{B}/root/a/f.txt"},
    {"DotDotAfterLinkIsPhysicalNotLexical", Scope::Files, "{B}/root/out/../x", false,
     "La ruta está fuera de las carpetas permitidas: {B}/root/out/../x"},
    {"RootGivenThroughALink", Scope::Files, "{B}/alias/x", true, "{B}/aliased/x"},
    {"LinkStayingIn", Scope::Files, "{B}/root/inside/x.txt", true, "{B}/root/b/x.txt"},
    {"DanglingLinkStayingIn", Scope::Files, "{B}/root/danglingIn", true, "{B}/root/new"},
    {"DanglingLinkLeadingOut", Scope::Files, "{B}/root/danglingOut", false,
     "La ruta está fuera de las carpetas permitidas: {B}/root/danglingOut"},
    {"SiblingWithRootNameAsPrefix", Scope::Files, "{B}/root-evil/x", false,
     "La ruta está fuera de las carpetas permitidas: {B}/root-evil/x"},
    {"ParentOfRoot", Scope::Files, "{B}", false,
     "La ruta está fuera de las carpetas permitidas: {B}"},
    {"SystemFile", Scope::Files, "/etc/passwd", false,
     "La ruta está fuera de las carpetas permitidas: /etc/passwd"},
    {"RelativePath", Scope::Files, "media/x", false, "La ruta no es absoluta: media/x"},
    {"UrlInsideUrlFolder", Scope::Urls, "{B}/root/data/v.mp4", true, "file://{B}/root/data/v.mp4"},
    {"UrlEncodesSpacesHashAndAccents", Scope::Urls, "{B}/root/data/mi vídeo #1 100%.mp4", true,
     "file://{B}/root/data/mi%20v%C3%ADdeo%20%231%20100%25.mp4"},
    // A Latin-1 file name: its byte é (0xE9) is no UTF-8.
    {"UrlKeepsTheBytesOfANameThatIsNotUtf8", Scope::Urls, "{B}/root/data/caf\xe9 2.mp4", true,
     "file://{B}/root/data/caf%E9%202.mp4"},
    {"UrlOfFileScopeOnlyPath", Scope::Urls, "{B}/root/a/f.txt", false,
     "La ruta está fuera de las carpetas que se sirven por URL: {B}/root/a/f.txt"},
    {"UrlThroughDotDot", Scope::Urls, "{B}/root/data/../a/f.txt", false,
     "La ruta está fuera de las carpetas que se sirven por URL: {B}/root/data/../a/f.txt"},
    {"UrlOfRelativePath", Scope::Urls, "data/v.mp4", false, "La ruta no es absoluta: data/v.mp4"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScopeCase; otherwise failures would print the row as raw bytes. The path is shown with {B}
// unexpanded.
void PrintTo(const ScopeCase& row, std::ostream* out) {
    *out << row.path;
}

// All rows share one tree, built once instead of once per row. That holds only while the rows just
// ask about paths: a row that changed files would make the others depend on the order they run in.
class FileScope : public testing::TestWithParam<ScopeCase> {
  protected:
    // GoogleTest calls this before the first row and its counterpart after the last, so the
    // temporary folder is removed there rather than when static objects are destroyed at exit.
    static void SetUpTestSuite() { s_tree = std::make_unique<Tree>(); }
    static void TearDownTestSuite() { s_tree.reset(); }

    static std::unique_ptr<Tree> s_tree;
};

// Null until SetUpTestSuite has run, so nothing may use it while the tests are being registered.
std::unique_ptr<Tree> FileScope::s_tree;

TEST_P(FileScope, AllowsOnlyPathsThatResolveInside) {
    const ScopeCase& row = GetParam();
    const FileService service = s_tree->service();
    const fs::path path = s_tree->expand(row.path);
    const std::string expected = s_tree->expand(row.expected);

    // Turns either answer into a string, so that one comparison serves both scopes. Text is
    // compared exactly: {B}/root/ must come back as {B}/root, without its separator.
    const auto ask = [&] {
        return row.scope == Scope::Files ? service.checked(path).string() : service.fileUrl(path);
    };
    // A HostError thrown for an allowed row is not caught here; it leaves the test body and
    // GoogleTest reports it as a failure.
    if (row.allowed) {
        EXPECT_EQ(ask(), expected);
        return;
    }
    try {
        // The next line is reached only if nothing was thrown, and then the failure tells where
        // the path resolved to.
        const std::string result = ask();
        ADD_FAILURE() << "allowed, resolved to " << result;
    } catch (const HostError& error) {
        // expected is a std::string, so this compares the text, not two pointers.
        EXPECT_EQ(error.what(), expected);
    }
}

// Each row becomes a test of its own, such as
// Table/FileScope.AllowsOnlyPathsThatResolveInside/LinkLeadingOut, which can be run alone with a
// filter.
INSTANTIATE_TEST_SUITE_P(Table, FileScope, testing::ValuesIn(kScopeCases),
                         [](const testing::TestParamInfo<ScopeCase>& info) {
                             return std::string(info.param.name);
                         });

// A check forgotten in one operation would open the whole disk; each must
// refuse before touching anything, for every path argument it takes.
TEST(FileScopeOperations, EveryOperationRefusesAPathThroughALinkLeadingOut) {
    // A tree of its own, not the shared one: an operation that got through would change or delete
    // files other tests rely on.
    const Tree tree;
    const FileService service = tree.service();
    // victim exists behind the link and fresh does not, so both the resolution of existing paths
    // and that of paths still to be created are tried.
    const fs::path victim = tree.base / "root/out/x";
    const fs::path fresh = tree.base / "root/out/new";
    // An allowed path for the other side of rename, so that a refusal can only come from the path
    // being tried.
    const fs::path mine = tree.base / "root/a/f.txt";
    // An operation taking two paths needs one entry per path, as rename has here. A new file
    // operation on the service needs its entry in this list to be covered.
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> operations = {
        {"makeDirectory", [&](const fs::path& p) { service.makeDirectory(p); }},
        {"readDirectory", [&](const fs::path& p) { service.readDirectory(p); }},
        {"readTextFile", [&](const fs::path& p) { service.readTextFile(p); }},
        {"writeTextFile", [&](const fs::path& p) { service.writeTextFile(p, "pwned"); }},
        {"writeFile", [&](const fs::path& p) { service.writeFile(p, {}); }},
        {"writeFileFromStream",
         [&](const fs::path& p) {
             // The source must not be asked for data before the path is checked, so any call to it
             // is itself a failure.
             service.writeFileFromStream(p, [](char*, std::size_t) -> std::size_t {
                 ADD_FAILURE() << "read before the check";
                 return 0;
             });
         }},
        {"renameFrom",
         [&](const fs::path& p) { service.rename(p, mine.parent_path() / "stolen"); }},
        {"renameTo", [&](const fs::path& p) { service.rename(mine, p); }},
        {"exists", [&](const fs::path& p) { service.exists(p); }},
        {"removeRecursive", [&](const fs::path& p) { service.removeRecursive(p); }},
    };
    for (const auto& [name, operation] : operations) {
        // Even exists must throw here: answering true or false would tell the caller what lies
        // outside.
        for (const fs::path& path : {victim, fresh}) {
            SCOPED_TRACE(std::string(name) + " " + path.string());
            try {
                operation(path);
                ADD_FAILURE() << "allowed";
            } catch (const HostError& error) {
                EXPECT_EQ(error.what(),
                          "La ruta está fuera de las carpetas permitidas: " + path.string());
            }
        }
    }
    // The messages alone would not reveal an operation that acted first and threw afterwards, so
    // the files themselves are checked: the outside one unchanged, no new one beside it, and the
    // rename source still in its place.
    EXPECT_EQ(fileContents(tree.base / "outside/x"), "x");
    EXPECT_FALSE(fs::exists(tree.base / "outside/new"));
    EXPECT_EQ(fileContents(mine), "a");
}

// A relative folder would mean a different place for each working directory, so the constructor
// throws instead of waiting for the first operation.
TEST(FileScopeOperations, RelativeAllowedFolderIsRefusedAtConstruction) {
    try {
        FileService service({"projects"});
        ADD_FAILURE() << "constructed";
    } catch (const HostError& error) {
        // Both sides are C strings here, so EXPECT_STREQ is needed to compare their text.
        EXPECT_STREQ(error.what(), "La carpeta permitida no es absoluta: projects");
    }
}

} // namespace

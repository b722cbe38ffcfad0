// What a received folder can put in a file's place: a named pipe, a link to
// a file outside it. The one reader refuses a pipe at once (and a link when
// told to), and the one writer replaces either without opening it.

#include "input_file.h"
#include "named_pipes.h"
#include "output_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ruvo::host::HostError;
using ruvo::host::InputFile;
using ruvo::host::OutputFile;

namespace {

class HostilePlaces : public testing::Test {
  protected:
    TempFolder m_temp;
    fs::path m_root = m_temp.path();
    Pipes m_pipes;

    void SetUp() override {
        putFile(m_root / "fuera.txt", "del usuario");
        m_pipes.make(m_root / "tubo");
        fs::create_symlink(m_root / "fuera.txt", m_root / "enlace");
        fs::create_symlink(m_root / "nuevo.txt", m_root / "colgante");
    }
};

TEST_F(HostilePlaces, TheReaderRefusesAPipeAtOnceAndALinkWhenTold) {
    struct Case {
        const char* place;
        InputFile::Links links;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"tubo", InputFile::Links::follow, "no es un archivo normal"},
        {"tubo", InputFile::Links::refuse, "no es un archivo normal"},
        {"enlace", InputFile::Links::refuse, "es un enlace simbólico"},
    };
    for (const Case& row : cases) {
        const fs::path path = m_root / row.place;
        SCOPED_TRACE(row.place);
        std::string message;
        EXPECT_TRUE(m_pipes.endsWithin(5s, [&] {
            try {
                ruvo::host::readWholeFile(path, 1024, row.links);
            } catch (const HostError& error) {
                message = error.what();
            }
        }));
        EXPECT_EQ(message, "No se pudo leer el archivo " + path.string() + ": " + row.why);
    }
    EXPECT_EQ(ruvo::host::readWholeFile(m_root / "enlace"), "del usuario");
}

TEST_F(HostilePlaces, TheWriterReplacesAPipeOrALinkWithoutOpeningIt) {
    for (const char* place : {"tubo", "enlace", "colgante"}) {
        const fs::path path = m_root / place;
        SCOPED_TRACE(place);
        EXPECT_TRUE(m_pipes.endsWithin(5s, [&] {
            OutputFile file(path);
            file.write("nuevo", 5);
            file.commit();
        }));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(fileContents(path), "nuevo");
    }
    EXPECT_EQ(fileContents(m_root / "fuera.txt"), "del usuario");
    EXPECT_FALSE(fs::exists(m_root / "nuevo.txt"));
    // No temporary file is left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 4);
}

} // namespace

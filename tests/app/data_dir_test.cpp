#include "app/data_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/test_folder.h"

namespace fs = std::filesystem;

namespace {

// A scratch installation tree (prefix/bin and the data folder beside it) and
// an unrelated working folder; the test runs inside the working folder.
class DefaultTexture : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(prefix / "bin");
        fs::create_directories(work);
        saved = fs::current_path();
        fs::current_path(work);
    }
    void TearDown() override { fs::current_path(saved); }
    void install() {
        const fs::path data = prefix / "bin" / VELDRUNE_DATA_FROM_BIN;
        fs::create_directories(data);
        std::ofstream(data / "20-carpet-texture.jpg") << "x";
    }
    std::string exe() const { return (prefix / "bin" / "veldrune").string(); }

    TestFolder root;
    const fs::path prefix = root.path / "prefix";
    const fs::path work = root.path / "work";
    fs::path saved;
};

TEST_F(DefaultTexture, WorkingFolderFirstThenTheInstalledDataFolder) {
    // Nothing anywhere: the plain name, whose loading prints the one error line.
    EXPECT_EQ(defaultTexturePathFor(exe()), "20-carpet-texture.jpg");
    EXPECT_EQ(defaultTexturePathFor(""), "20-carpet-texture.jpg");

    install();
    const fs::path installed =
        fs::weakly_canonical(prefix / "bin" / VELDRUNE_DATA_FROM_BIN / "20-carpet-texture.jpg");
    EXPECT_EQ(defaultTexturePathFor(exe()), installed.string());
    // A relative executable path is never taken relative to the working folder.
    EXPECT_EQ(defaultTexturePathFor("bin/veldrune"), "20-carpet-texture.jpg");

    // A folder of that name in the working folder does not count as the file.
    fs::create_directory(work / "20-carpet-texture.jpg");
    EXPECT_EQ(defaultTexturePathFor(exe()), installed.string());
    fs::remove(work / "20-carpet-texture.jpg");

    std::ofstream(work / "20-carpet-texture.jpg") << "y";
    EXPECT_EQ(defaultTexturePathFor(exe()), "20-carpet-texture.jpg");
}

// The build tree's program has no data folder beside it.
TEST_F(DefaultTexture, TheRunningProgramOutsideAnInstallationUsesThePlainName) {
    EXPECT_EQ(defaultTexturePath(), "20-carpet-texture.jpg");
}

} // namespace

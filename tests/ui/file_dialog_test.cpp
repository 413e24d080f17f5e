#include "ui/file_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "glow/dispatch.h"
#include "glow/message_window.h"
#include "glow/window.h"
#include "test_files.h"
#include "tests/test_folder.h"

namespace fs = std::filesystem;

namespace {

// zenity's arguments before the start folder: modal, titled, with an "Images"
// filter of the formats Veldrune reads (either case) and one of all files.
const std::string kZenity = "--file-selection\n--modal\n--title=Load Texture\n"
                            "--file-filter=Images | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.bmp "
                            "*.BMP *.tga *.TGA *.psd *.PSD *.hdr *.HDR *.dds *.DDS\n"
                            "--file-filter=All files | *\n";

// Polls the dialog as the event loop does until it answers (a bound, not a
// timed check).
std::string answerOf(glow::Pending<std::string>& dialog) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        if (std::optional<std::string> answer = dialog.poll()) {
            return *answer;
        }
        if (std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "the dialog never answered";
            return "";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string chooseAndWait() {
    return answerOf(*chooseImageFile());
}

// PATH holds only a private folder of stand-in dialog programs; each records
// its arguments and environment, prints a prepared reply and exits with a
// prepared status.
class FileDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        setenv("PATH", dir.c_str(), 1);
        setenv("GSETTINGS_BACKEND", "dconf", 1);
        const char* home = std::getenv("HOME");
        savedHome = home ? home : "";
        setenv("HOME", dir.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        setenv("HOME", savedHome.c_str(), 1);
        unsetenv("GSETTINGS_BACKEND");
    }

    void fakeDialog(const std::string& program, const std::string& reply, int status) {
        writeFile(dir / "reply", reply);
        const fs::path script = dir / program;
        writeFile(script, "#!/bin/sh\n"
                          "printf '%s\\n' \"$@\" > '" +
                              (dir / "args").string() +
                              "'\n"
                              "printf '%s %s\\n' \"$GSETTINGS_BACKEND\" \"$NO_AT_BRIDGE\" > '" +
                              (dir / "env").string() +
                              "'\n"
                              "/bin/cat '" +
                              (dir / "reply").string() +
                              "'\n"
                              "exit " +
                              std::to_string(status) + "\n");
        fs::permissions(script, fs::perms::owner_all);
    }

    TestFolder folder;
    const fs::path dir = folder.path;
    std::string savedPath;
    std::string savedHome;
};

TEST_F(FileDialog, ReturnsOnlyAnExistingRegularFileAndStripsOneNewline) {
    const fs::path image = dir / "my pics $(x) é;.png";
    writeFile(image, "x");
    const fs::path odd = dir / "line\nbreak.png";
    writeFile(odd, "x");
    struct Case {
        std::string reply;
        int status;
        std::string expected;
    };
    const Case cases[] = {
        {image.string() + "\n", 0, image.string()},
        {image.string(), 0, image.string()},
        {odd.string() + "\n", 0, odd.string()},
        {"", 1, ""},
        {image.string() + "\n", 1, ""},
        {(dir / "missing.png").string() + "\n", 0, ""},
        {dir.string() + "\n", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        fakeDialog("zenity", c.reply, c.status);
        testing::internal::CaptureStderr();
        EXPECT_EQ(chooseAndWait(), c.expected) << c.reply;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(FileDialog, RunsZenityWithFixedArgumentsAndQuietEnvironment) {
    fakeDialog("zenity", "", 1);
    chooseAndWait();
    EXPECT_EQ(readFile(dir / "args"), kZenity + "--filename=" + dir.string() + "/\n");
    EXPECT_EQ(readFile(dir / "env"), "memory 1\n");
}

// The dialog opens in HOME only when it is an absolute path to a folder, so
// its value can never be read as an option or name a file to preselect.
TEST_F(FileDialog, OpensInHomeOnlyWhenItIsAnAbsoluteFolder) {
    writeFile(dir / "file", "x");
    struct Case {
        const char* home; // nullptr: unset
        std::string expectedArgs;
    };
    const Case cases[] = {
        {"/", kZenity + "--filename=/\n"},
        {nullptr, kZenity},
        {"", kZenity},
        {"--help", kZenity},
        {"relative/home", kZenity},
        {"/no/such/folder", kZenity},
    };
    for (const Case& c : cases) {
        if (c.home != nullptr) {
            setenv("HOME", c.home, 1);
        } else {
            unsetenv("HOME");
        }
        fakeDialog("zenity", "", 1);
        chooseAndWait();
        EXPECT_EQ(readFile(dir / "args"), c.expectedArgs) << (c.home ? c.home : "(unset)");
    }
    setenv("HOME", (dir / "file").c_str(), 1);
    fakeDialog("zenity", "", 1);
    chooseAndWait();
    EXPECT_EQ(readFile(dir / "args"), kZenity);
}

// The dialog opens in the folder of the texture last loaded, as the
// program gave its path (the default texture's may be relative), and in HOME
// when that folder is gone.
TEST_F(FileDialog, OpensInTheFolderOfTheLastTexture) {
    fs::create_directories(dir / "pics" / "-x");
    const fs::path working = fs::current_path();
    fs::current_path(dir / "pics");
    struct Case {
        std::string lastFile;
        std::string folder;
    };
    const Case cases[] = {
        {(dir / "pics" / "-x" / "a.png").string(), (dir / "pics" / "-x").string() + "/"},
        {"20-carpet-texture.jpg", (dir / "pics").string() + "/"},
        {"-x/b.png", (dir / "pics" / "-x").string() + "/"},
        {(dir / "gone" / "c.png").string(), dir.string() + "/"},
        {"", dir.string() + "/"},
    };
    for (const Case& c : cases) {
        fakeDialog("zenity", "", 1);
        answerOf(*chooseImageFile(c.lastFile));
        EXPECT_EQ(readFile(dir / "args"), kZenity + "--filename=" + c.folder + "\n") << c.lastFile;
    }
    fs::current_path(working);
}

// The dialog program's standard error reaches ours only when it fails: not
// for a choice or a cancel, whatever it warns about, but for any other status
// or a signal.
TEST_F(FileDialog, PassesOnTheDialogsWarningsOnlyWhenItFails) {
    const fs::path image = dir / "w.png";
    writeFile(image, "x");
    struct Case {
        std::string ending;
        std::string expected;
        std::string expectedStderr;
    };
    const Case cases[] = {
        {"echo '" + image.string() + "'; exit 0", image.string(), ""},
        {"exit 1", "", ""},
        {"exit 3", "", "warned\n"},
        {"kill -9 $$", "", "warned\n"},
    };
    for (const Case& c : cases) {
        const fs::path script = dir / "zenity";
        writeFile(script, "#!/bin/sh\necho warned >&2\n" + c.ending + "\n");
        fs::permissions(script, fs::perms::owner_all);
        testing::internal::CaptureStderr();
        EXPECT_EQ(chooseAndWait(), c.expected) << c.ending;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expectedStderr) << c.ending;
    }
}

// A dialog program that writes without end costs a bounded amount: past a
// path's length its answer is refused with one line and the program ended;
// its standard error is read on and only its first 4 KB are kept (and shown,
// as it fails).
TEST_F(FileDialog, EndlessOutputIsBounded) {
    const fs::path image = dir / "e.png";
    writeFile(image, "x");
    struct Case {
        std::string body;
        std::string expected;
        std::string expectedStderr;
    };
    const Case cases[] = {
        {"exec /usr/bin/yes '" + image.string() + "'", "",
         "veldrune: zenity printed more than a path can hold (4096 bytes); it was ended and its "
         "answer refused\n"},
        {"/usr/bin/head -c 50000000 /dev/zero | /usr/bin/tr '\\0' w >&2; exit 3", "",
         std::string(4096, 'w')},
        {"/usr/bin/head -c 50000000 /dev/zero >&2; echo '" + image.string() + "'", image.string(),
         ""},
    };
    for (const Case& c : cases) {
        const fs::path script = dir / "zenity";
        writeFile(script, "#!/bin/sh\n" + c.body + "\n");
        fs::permissions(script, fs::perms::owner_all);
        testing::internal::CaptureStderr();
        EXPECT_EQ(chooseAndWait(), c.expected) << c.body;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expectedStderr) << c.body;
    }
}

TEST_F(FileDialog, FallsBackToKdialog) {
    const fs::path image = dir / "k.png";
    writeFile(image, "x");
    fakeDialog("kdialog", image.string() + "\n", 0);
    EXPECT_EQ(chooseAndWait(), image.string());
    EXPECT_EQ(readFile(dir / "args"),
              "--title\nLoad Texture\n--getopenfilename\n" + dir.string() +
                  "/\n*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.bmp *.BMP *.tga *.TGA *.psd *.PSD "
                  "*.hdr *.HDR *.dds *.DDS|Images\n*|All files\n");
}

// With no dialog program the answer is "cancelled", standard error names the
// package, and a message window of the toolkit's own says so on the screen
// (it needs the toolkit started: a display).
TEST_F(FileDialog, NoDialogProgramNamesThePackage) {
    int argc = 1;
    char program[] = "veldrune-ui-dialog-tests";
    char* argv[] = {program, nullptr};
    glow::Glow::init(argc, argv);
    testing::internal::CaptureStderr();
    EXPECT_EQ(chooseAndWait(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "veldrune: no file dialog found; install the zenity package\n");
    int messages = 0;
    glow::glowForEachWindow([&](glow::GlowWindow& w) {
        messages += dynamic_cast<glow::GlowMessageWindow*>(&w) != nullptr;
    });
    EXPECT_EQ(messages, 1);
}

// A dialog closed early (its job ended) takes its program with it: the
// program is killed and reaped before the dialog is gone.
TEST_F(FileDialog, ClosedEarlyKillsTheDialogProgram) {
    const fs::path script = dir / "zenity";
    writeFile(script, "#!/bin/sh\necho $$ > '" + (dir / "pid").string() + "'\nexec sleep 60\n");
    fs::permissions(script, fs::perms::owner_all);
    std::unique_ptr<glow::Pending<std::string>> dialog = chooseImageFile();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (readFile(dir / "pid").empty() && std::chrono::steady_clock::now() < limit) {
        EXPECT_FALSE(dialog->poll());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const pid_t pid = std::stoi(readFile(dir / "pid"));
    ASSERT_EQ(::kill(pid, 0), 0);
    dialog.reset();
    // Reaped, not only killed: no such process any more.
    EXPECT_EQ(::kill(pid, 0), -1);
}

} // namespace

#include "ui/progress_window.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "test_files.h"
#include "tests/test_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(KdialogProgress, ReadsOnlyAReferenceThatCannotBeAnotherArgument) {
    const struct {
        const char* output;
        const char* service; // nullptr: no reference
        const char* path;
    } cases[] = {
        {"org.kde.kdialog-1234 /ProgressDialog\n", "org.kde.kdialog-1234", "/ProgressDialog"},
        {"org.kde.kdialog-1234 /ProgressDialog", "org.kde.kdialog-1234", "/ProgressDialog"},
        {"a.b /", "a.b", "/"},
        {"org.kde.x_y /a/b_2", "org.kde.x_y", "/a/b_2"},
        {"", nullptr, nullptr},
        {"\n", nullptr, nullptr},
        {"org.kde.kdialog-1234\n", nullptr, nullptr},
        {"org.kde.kdialog-1234  /ProgressDialog\n", nullptr, nullptr},
        {"org.kde.kdialog-1234 /ProgressDialog\n\n", nullptr, nullptr},
        {"org.kde.kdialog-1234 /ProgressDialog extra\n", nullptr, nullptr},
        {"kdialog /ProgressDialog", nullptr, nullptr},
        {"org..kde /ProgressDialog", nullptr, nullptr},
        {"org.1kde /ProgressDialog", nullptr, nullptr},
        {":1.5 /ProgressDialog", nullptr, nullptr},
        {"org.kde /ProgressDialog/", nullptr, nullptr},
        {"org.kde //ProgressDialog", nullptr, nullptr},
        {"org.kde ProgressDialog", nullptr, nullptr},
        {"org.kde --help", nullptr, nullptr},
        {"org.kde /Progress-Dialog", nullptr, nullptr},
        {"org.kde /a\n/b", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<KdialogReference> reference = parseKdialogReference(c.output);
        ASSERT_EQ(reference.has_value(), c.service != nullptr) << c.output;
        if (reference) {
            EXPECT_EQ(reference->service, c.service);
            EXPECT_EQ(reference->path, c.path);
        }
    }
}

TEST(KdialogProgress, ReadsDbusSendsReplyValues) {
    const std::string header =
        "method return time=1.5 sender=:1.1 -> destination=:1.4 serial=6 reply_serial=2\n";
    const struct {
        std::string output;
        const char* type;
        const char* value; // nullptr: none
    } cases[] = {
        {header + "   boolean false\n", "boolean", "false"},
        {header + "   boolean true\n", "boolean", "true"},
        {header + "   uint32 17735\n", "uint32", "17735"},
        {header + "   uint32 17735", "uint32", "17735"},
        {header + "   boolean true\n", "uint32", nullptr},
        {header, "boolean", nullptr},
        {"", "boolean", nullptr},
        // A first line that looks like a value is the reply's name.
        {"boolean true\n", "boolean", nullptr},
        {header + "   booleans true\n", "boolean", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> value = dbusReplyValue(c.output, c.type);
        ASSERT_EQ(value.has_value(), c.value != nullptr) << c.output;
        if (value) {
            EXPECT_EQ(*value, c.value);
        }
    }
}

// The label reads markup only in a text that looks like it, and kdialog turns
// a backslash and 'n' into a line break: the text is always rich text, in
// which a file name's characters and spaces stand for themselves.
TEST(KdialogProgress, TextShowsTheFileNameAsItIs) {
    const std::string open = "<qt><span style=\"white-space:pre-wrap\">Loading ";
    const std::string close = "</span></qt>";
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/pics/cloth.png", "cloth.png"},
        {"plain", "plain"},
        {"/a&b/<b>x&lt;.png", "&lt;b&gt;x&amp;lt;.png"},
        {"/d/back\\nslash.png", "back&#92;nslash.png"},
        {"/d/two  spaces\nline.png", "two  spaces\nline.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kdialogProgressText(c.path), open + c.name + close) << c.path;
    }
}

// PATH holds only a private folder of stand-ins for kdialog and dbus-send
// (no zenity, so the progress window is kdialog's). The stand-in kdialog
// leaves a process behind as the real one leaves its helper; the stand-in
// dbus-send logs each call, answers as the bus and the dialog would, and
// ends that process when asked to close.
class KdialogProgressWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        setenv("PATH", dir.c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    std::string file(const char* name) const { return "'" + (dir / name).string() + "'"; }

    // Prints REFERENCE after DELAY seconds and exits with STATUS.
    void fakeKdialog(const std::string& reference, int status = 0, const char* delay = "0") {
        writeScript("kdialog", "printf '%s\\n' \"$@\" > " + file("kdialog-args") + "\n/bin/sleep " +
                                   delay +
                                   "\n/bin/sleep 60 </dev/null >/dev/null 2>&1 &\necho $! > " +
                                   file("helper") + "\nprintf '%s\\n' '" + reference + "'\nexit " +
                                   std::to_string(status) + "\n");
    }
    // wasCancelled answers the lines of ANSWERS in turn ("fail": an error),
    // then false.
    void fakeDbusSend(const std::string& answers = "", bool bus = true) {
        writeFile(dir / "answers", answers);
        const std::string reply = "printf 'method return time=1 sender=:1.1 -> destination=:1.2 "
                                  "serial=3 reply_serial=2\\n";
        writeScript("dbus-send",
                    "printf '%s ' \"$@\" >> " + file("calls") + "\necho >> " + file("calls") +
                        "\ncase \"$*\" in\n"
                        "*.GetId) " +
                        (bus ? reply + "   string \"0123\"\\n' ;;\n"
                             : "echo 'Failed to open connection' >&2; exit 1 ;;\n") +
                        "*.GetConnectionUnixProcessID*) " + reply +
                        "   uint32 %s\\n' \"$(/bin/cat " + file("helper") +
                        ")\" ;;\n*.wasCancelled) answer=$(/bin/head -n1 " + file("answers") +
                        "); /bin/sed -i 1d " + file("answers") +
                        "\n  [ \"$answer\" != fail ] || exit 1\n  " + reply +
                        "   boolean %s\\n' \"${answer:-false}\" ;;\n*.close) kill \"$(/bin/cat " +
                        file("helper") + ")\"; " + reply + "' ;;\n*) " + reply + "' ;;\nesac\n");
    }
    void writeScript(const char* name, const std::string& body) {
        writeFile(dir / name, "#!/bin/sh\n" + body);
        fs::permissions(dir / name, fs::perms::owner_all);
    }

    // Polls as the event loop does until the window ends (a bound, not a
    // timed check).
    static std::optional<ProgressEnd> endOf(ProgressWindow& window) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit) {
            if (const std::optional<ProgressEnd> end = window.poll()) {
                return end;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "the progress window never ended";
        return std::nullopt;
    }
    static void closeOf(ProgressWindow& window) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!window.close()) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the window never closed";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Polls until the stand-in dbus-send has been asked `method`.
    void pollUntilCalled(ProgressWindow& window, const std::string& method) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (readFile(dir / "calls").find(method) == std::string::npos) {
            ASSERT_FALSE(window.poll());
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "never asked " << method;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The process the stand-in kdialog left behind: gone and reaped (a
    // child of ours not waited for would still answer kill 0).
    bool helperGone() const {
        const std::string pid = readFile(dir / "helper");
        return !pid.empty() && ::kill(std::stoi(pid), 0) == -1;
    }

    void endLeftHelper() {
        const std::string pid = readFile(dir / "helper");
        if (!pid.empty()) {
            ::kill(std::stoi(pid), SIGKILL);
            ::waitpid(std::stoi(pid), nullptr, 0);
        }
        fs::remove(dir / "helper");
    }

    static std::string call(const std::string& method, const std::string& arguments = "") {
        return "--session --print-reply --dest=org.example.fake-1 /ProgressDialog "
               "org.kde.kdialog.ProgressDialog." +
               method + " " + (arguments.empty() ? "" : arguments + " ") + "\n";
    }

    TestFolder folder;
    const fs::path dir = folder.path;
    std::string savedPath;
};

const std::string kProbe = "--session --print-reply --dest=org.freedesktop.DBus "
                           "/org/freedesktop/DBus org.freedesktop.DBus.GetId \n";
const std::string kAskProcess =
    "--session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
    "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.example.fake-1 \n";

// Without zenity, kdialog's window: the bus, then kdialog with the title and
// the text, then its process, its Cancel button and wasCancelled until it
// says true or fails; either is a cancel, and its process is then gone.
TEST_F(KdialogProgressWindow, IsCancelledWhenItSaysSoOrNoLongerAnswers) {
    const struct {
        const char* answers;
        int asks;
    } cases[] = {{"false\nfalse\ntrue\n", 3}, {"false\nfail\n", 2}};
    for (const auto& c : cases) {
        fs::remove(dir / "calls");
        fakeKdialog("org.example.fake-1 /ProgressDialog");
        fakeDbusSend(c.answers);
        ProgressWindow window("/pics/a&b.png");
        EXPECT_EQ(endOf(window), ProgressEnd::Cancelled) << c.answers;
        std::string expected = kProbe + kAskProcess + call("showCancelButton", "boolean:true");
        for (int i = 0; i < c.asks; ++i) {
            expected += call("wasCancelled");
        }
        EXPECT_EQ(readFile(dir / "calls"), expected) << c.answers;
        EXPECT_EQ(readFile(dir / "kdialog-args"), "--title\nLoad Texture\n--progressbar\n" +
                                                      kdialogProgressText("a&b.png") + "\n0\n");
        EXPECT_TRUE(helperGone()) << c.answers;
    }
}

// A window that cannot be shown ends as NotShown (the load goes on): no
// dbus-send, no bus (kdialog is then never started: it would wait for one),
// no kdialog, kdialog failing or printing what is not a reference.
TEST_F(KdialogProgressWindow, NotShownWithoutDbusSendBusKdialogOrReference) {
    const struct {
        const char* what;
        bool dbusSend;
        bool bus;
        bool kdialog;
        const char* reference;
        int status;
    } cases[] = {
        {"no dbus-send", false, true, true, "org.example.fake-1 /ProgressDialog", 0},
        {"no bus", true, false, true, "org.example.fake-1 /ProgressDialog", 0},
        {"no kdialog", true, true, false, "", 0},
        {"kdialog fails", true, true, true, "org.example.fake-1 /ProgressDialog", 1},
        {"no reference", true, true, true, "Could not connect", 0},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "dbus-send");
        fs::remove(dir / "kdialog");
        fs::remove(dir / "kdialog-args");
        if (c.dbusSend) {
            fakeDbusSend("", c.bus);
        }
        if (c.kdialog) {
            fakeKdialog(c.reference, c.status);
        }
        ProgressWindow window("/pics/a.png");
        EXPECT_EQ(endOf(window), ProgressEnd::NotShown) << c.what;
        EXPECT_EQ(fs::exists(dir / "kdialog-args"), c.kdialog && c.bus && c.dbusSend) << c.what;
        // Where kdialog failed, nothing says which process it left behind.
        endLeftHelper();
    }
}

// The load ended: the window is asked over the bus to close and its process
// is waited for, also when kdialog had not yet printed its reference.
TEST_F(KdialogProgressWindow, ClosesOverTheBusAndWaitsForItsProcess) {
    for (const char* delay : {"0", "0.5"}) {
        fs::remove(dir / "calls");
        fs::remove(dir / "helper");
        fs::remove(dir / "kdialog-args");
        fakeKdialog("org.example.fake-1 /ProgressDialog", 0, delay);
        fakeDbusSend();
        ProgressWindow window("/pics/a.png");
        const bool starting = std::string(delay) != "0";
        if (starting) {
            pollUntilCalled(window, "GetId");
            while (!fs::exists(dir / "kdialog-args")) {
                ASSERT_FALSE(window.poll());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        } else {
            pollUntilCalled(window, "wasCancelled");
        }
        closeOf(window);
        const std::string calls = readFile(dir / "calls");
        EXPECT_TRUE(calls.ends_with(call("close"))) << calls;
        EXPECT_EQ(calls.find("showCancelButton") == std::string::npos, starting) << calls;
        EXPECT_TRUE(helperGone()) << delay;
    }
}

} // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../render/stdout_capture.h"
#include "../test_folder.h"
#include "app/session_replay.h"
#include "app_test_support.h"
#include "record/session.h"
#include "record/session_hash.h"
#include "render/texture_library.h"
#include "ui/force_panel.h"

// The replay's hold of a "Load Texture" press and its take-ahead of the
// dialog's answer and the load's outcome, over small sessions written here
// and replayed in a real main window, frame by frame: how each ends (status,
// line, frames done) and what the cloth shows at every frame. The frames'
// hashes are not the program's (the sessions are made by hand), so they are
// not compared, as with --no-check.

namespace {

const std::string kData = VELDRUNE_RENDER_TEST_DATA;
const std::string kCarpet = std::string(VELDRUNE_ASSETS_DIR) + "/20-carpet-texture.jpg";
const std::string kQuadrants = kData + "/quadrants-64x48.png";
const std::string kRedOverBlue = kData + "/red-over-blue.png";
const std::string kNotAnImage = kData + "/not-an-image.txt";
// The load's failure for kNotAnImage, as a recording writes it.
const std::string kNotAnImageReason = "Image not of any known type, or corrupt";

const std::string kNoCheckLine =
    "veldrune: --no-check: the frames are rendered, not compared with the recording\n";

// The time between two frames of a session written here.
constexpr std::uint64_t kFrameMicroseconds = 2000;

// More paints than any case has frames: a replay that never ends stops here.
constexpr int kMostPaints = 40;
// Paints after the end, which must change nothing.
constexpr int kPaintsAfterTheEnd = 3;

// A file as a dialog line names it: quoted path and content hash.
std::string answer(const std::string& path) {
    std::uint64_t hash = 0;
    std::string error;
    EXPECT_TRUE(hashFile(path, hash, error)) << error;
    return "\"" + path + "\" " + hexHash(hash);
}

// Each "{name}" of a line as the answer for that file.
std::string withFiles(std::string line) {
    for (const auto& [key, path] : {std::pair{"{quadrants}", kQuadrants},
                                    {"{red-over-blue}", kRedOverBlue},
                                    {"{not-an-image}", kNotAnImage}}) {
        const std::size_t at = line.find(key);
        if (at != std::string::npos) {
            line.replace(at, std::string(key).size(), answer(path));
        }
    }
    return line;
}

// Lines 1 to 3: the header, the window's size and the carpet as the first
// texture; then frames 1 to `lastFrame`, each event (its frame second on its
// line) before its frame's line.
std::string sessionText(std::uint64_t lastFrame, const std::vector<std::string>& events) {
    std::string text =
        sessionHeader() + "size 1 320 240\ndefault-texture 1 " + answer(kCarpet) + "\n";
    for (std::uint64_t frame = 1; frame <= lastFrame; ++frame) {
        for (const std::string& event : events) {
            const std::size_t space = event.find(' ');
            if (std::stoull(event.substr(space + 1)) == frame) {
                text += withFiles(event) + "\n";
            }
        }
        text += "frame " + std::to_string(frame) + " 0000000000000000 0000000000000000 " +
                std::to_string(frame * kFrameMicroseconds) + "\n";
    }
    return text;
}

enum class UserCloses { Nothing, MainWindow, FirstForcePanel };

struct ReplayCase {
    const char* name;
    std::uint64_t lastFrame;
    std::vector<std::string> events;
    ExitStatus status;
    // The line the replay ends with starts so (an Ok line goes on with its
    // timing).
    std::string line;
    std::uint64_t framesDone;
    // From each frame on, the file the cloth shows, and the force panels open.
    std::vector<std::pair<std::uint64_t, std::string>> textures = {{1, kCarpet}};
    std::vector<std::pair<std::uint64_t, std::size_t>> panels = {{1, 0}};
    // What the user closes (as the window manager reports it to the replay)
    // once this many frames are done.
    UserCloses closes = UserCloses::Nothing;
    std::uint64_t closesAfter = 0;
};

// Named in a failure's message by its name alone.
void PrintTo(const ReplayCase& c, std::ostream* out) {
    *out << c.name;
}

std::string finished(int frames) {
    return "veldrune: replay rendered without checking all " + std::to_string(frames) +
           " frames in ";
}

const std::vector<ReplayCase> kCases = {
    {"CancelledDialog",
     6,
     {"button 1 palette load-texture", "dialog 4 cancelled"},
     ExitStatus::Ok,
     finished(6),
     6},
    // Held until the load ended: the dialog was open during frames 2 and 3,
    // the file loading during 4 and 5.
    {"LoadShownFromTheFrameItEndedBefore",
     8,
     {"button 2 palette load-texture", "dialog 4 {quadrants}", "load 6 ok"},
     ExitStatus::Ok,
     finished(8),
     8,
     {{1, kCarpet}, {6, kQuadrants}}},
    {"FailedLoad",
     6,
     {"button 2 palette load-texture", "dialog 3 {not-an-image}",
      "load 4 failed \"" + kNotAnImageReason + "\""},
     ExitStatus::Ok,
     finished(6),
     6},
    {"TwoLoads",
     10,
     {"button 2 palette load-texture", "dialog 3 {quadrants}", "load 4 ok",
      "button 6 palette load-texture", "dialog 7 {red-over-blue}", "load 8 ok"},
     ExitStatus::Ok,
     finished(10),
     10,
     {{1, kCarpet}, {4, kQuadrants}, {8, kRedOverBlue}}},
    {"PanelCreatedAndClosed",
     5,
     {"button 2 palette create-force", "close 4 panel1"},
     ExitStatus::Ok,
     finished(5),
     5,
     {{1, kCarpet}},
     {{1, 0}, {2, 1}, {4, 0}}},
    // A close and a resize while the dialog is open keep their frames; the
    // press is held past them.
    {"PanelClosedWhileTheDialogIsOpen",
     7,
     {"button 1 palette create-force", "button 2 palette load-texture", "close 3 panel1",
      "size 3 400 300", "dialog 4 {quadrants}", "load 5 ok"},
     ExitStatus::Ok,
     finished(7),
     7,
     {{1, kCarpet}, {5, kQuadrants}},
     {{1, 1}, {3, 0}}},
    // The press at frame 5 is never applied.
    {"MainWindowClosedEarly",
     10,
     {"button 5 palette create-force"},
     ExitStatus::Interrupted,
     "veldrune: replay stopped after 3 of 10 frames: the main window was closed",
     3,
     {{1, kCarpet}},
     {{1, 0}},
     UserCloses::MainWindow,
     3},
    {"ForcePanelClosedByTheUser",
     10,
     {"button 1 palette create-force"},
     ExitStatus::Interrupted,
     "veldrune: replay stopped after 2 of 10 frames: a force panel was closed",
     2,
     {{1, kCarpet}},
     {{1, 1}},
     UserCloses::FirstForcePanel,
     2},
    // Nothing after the press is applied, the panel's button included.
    {"PressWithNoAnswer",
     5,
     {"button 2 palette load-texture", "button 3 palette create-force"},
     ExitStatus::Diverged,
     "veldrune: replay diverged at frame 2: \"Load Texture\" was pressed, but the recording has no "
     "answer "
     "of the file dialog after it",
     1},
    // The recorder was killed while the dialog was open, or the file loaded:
    // the press is dropped.
    {"RecordingCutDuringTheDialog",
     5,
     {"button 3 palette load-texture"},
     ExitStatus::Ok,
     finished(5),
     5},
    {"RecordingCutDuringTheLoad",
     5,
     {"button 2 palette load-texture", "dialog 4 {quadrants}"},
     ExitStatus::Ok,
     finished(5),
     5},
    {"StrayDialogAnswer",
     5,
     {"dialog 3 cancelled"},
     ExitStatus::Diverged,
     "veldrune: replay diverged at frame 3: line 6: a file dialog's answer with no \"Load "
     "Texture\" before "
     "it",
     2},
    {"StrayLoadOutcome",
     5,
     {"load 2 ok"},
     ExitStatus::Diverged,
     "veldrune: replay diverged at frame 2: line 5: a file dialog's answer with no \"Load "
     "Texture\" before "
     "it",
     1},
    {"LoadEndsOtherwiseThanRecorded",
     6,
     {"button 2 palette load-texture", "dialog 3 {not-an-image}", "load 4 ok"},
     ExitStatus::Diverged,
     "veldrune: replay diverged at frame 4: line 9: the texture load failed ('" +
         kNotAnImageReason + "'), the recording says it loaded",
     3},
    {"LoadWithNoOutcome",
     6,
     {"button 2 palette load-texture", "dialog 3 {quadrants}", "button 4 palette create-force"},
     ExitStatus::Diverged,
     "veldrune: replay diverged at frame 3: a texture was loaded, but the recording has no outcome "
     "of the "
     "load after its file dialog's answer",
     2},
    {"CloseOfNoPanel",
     4,
     {"close 2 panel1"},
     ExitStatus::Diverged,
     "veldrune: replay diverged at frame 2: line 5: there is no force panel 1 to close",
     1},
};

// What a frame showed: the cloth's texture file and id, the panels open.
struct Shown {
    std::string texturePath;
    GLuint textureId = 0;
    std::size_t panels = 0;

    bool operator==(const Shown&) const = default;
};

Shown shown(const ClothWindow& window) {
    const Cloth& cloth = *window.cloths.front();
    const TextureLibrary& library = TextureLibrary::instance();
    const auto entry = library.textures.find(cloth.textureName);
    return {cloth.texturePath, entry == library.textures.end() ? 0 : entry->second,
            window.forcePanels.size()};
}

template <class Value>
Value from(const std::vector<std::pair<std::uint64_t, Value>>& changes, std::uint64_t frame) {
    Value value = changes.front().second;
    for (const auto& [first, then] : changes) {
        if (first <= frame) {
            value = then;
        }
    }
    return value;
}

class SessionReplayCases : public testing::TestWithParam<ReplayCase> {};

TEST_P(SessionReplayCases, EndsAsRecordedAndShowsWhatTheUserSaw) {
    const ReplayCase& c = GetParam();
    Session session;
    std::string error;
    ASSERT_TRUE(parseSession(sessionText(c.lastFrame, c.events), session, error)) << error;

    std::vector<ReplayEnd> ends;
    SessionOptions outputs;
    outputs.noCheck = true;
    auto replay = std::make_unique<SessionReplay>(
        std::move(session), outputs, [&ends](const ReplayEnd& end) { ends.push_back(end); });
    auto window = makeMainWindow(*replay);
    // SOIL's line for a failed load goes to standard output (where a
    // failure's message goes too, once the capture has ended).
    auto soil = std::make_unique<StdoutCapture>();
    testing::internal::CaptureStderr();
    const bool started = replay->start(*window, error);

    // shownAt[k - 1]: what frame k showed, read once it was done.
    std::vector<Shown> shownAt;
    for (int paint = 0; paint < kMostPaints && !replay->end(); ++paint) {
        window->paintFrame();
        if (replay->framesDone() > shownAt.size()) {
            shownAt.push_back(shown(*window));
        }
        if (c.closes != UserCloses::Nothing && replay->framesDone() == c.closesAfter &&
            !replay->end()) {
            // As the toolkit tells the tap before the window's own close
            // (which for the main window ends the process).
            glow::GlowWindow& closed = c.closes == UserCloses::MainWindow
                                           ? static_cast<glow::GlowWindow&>(*window)
                                           : *window->forcePanels.front();
            glow::inputTap()->windowClosed(closed);
        }
    }
    const Shown atTheEnd = shown(*window);
    for (int paint = 0; paint < kPaintsAfterTheEnd; ++paint) {
        window->paintFrame();
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    soil.reset();
    ASSERT_TRUE(started) << error;

    ASSERT_TRUE(replay->end().has_value());
    const ReplayEnd& end = *replay->end();
    EXPECT_EQ(static_cast<int>(end.status), static_cast<int>(c.status)) << end.line;
    EXPECT_EQ(end.line.substr(0, c.line.size()), c.line);
    EXPECT_EQ(printed, kNoCheckLine + end.line + "\n");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(static_cast<int>(ends.front().status), static_cast<int>(end.status));
    EXPECT_EQ(ends.front().line, end.line);

    // The paints after the end applied and counted nothing.
    EXPECT_EQ(replay->framesDone(), c.framesDone);
    EXPECT_EQ(shown(*window), atTheEnd);
    ASSERT_EQ(shownAt.size(), c.framesDone);
    for (std::uint64_t frame = 1; frame <= c.framesDone; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const Shown& s = shownAt[frame - 1];
        EXPECT_EQ(s.texturePath, from(c.textures, frame));
        EXPECT_NE(s.textureId, 0u);
        EXPECT_EQ(s.panels, from(c.panels, frame));
    }

    replay.reset();
    while (!window->forcePanels.empty()) {
        delete window->forcePanels.back();
    }
}

INSTANTIATE_TEST_SUITE_P(Holds, SessionReplayCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReplayCase>& param) {
                             return std::string(param.param.name);
                         });

// The PNG files a --size render of frames 1 to `lastFrame` of an idle
// session writes to `folder`, read whole, in frame order.
std::vector<std::string> sizedRender(std::uint64_t lastFrame, const TestFolder& folder) {
    Session session;
    std::string error;
    EXPECT_TRUE(parseSession(sessionText(lastFrame, {}), session, error)) << error;
    SessionOptions outputs;
    outputs.noCheck = true;
    outputs.everyFrame = true;
    outputs.renderWidth = 200;
    outputs.renderHeight = 150;
    outputs.framesDir = folder.path.string();
    std::vector<ReplayEnd> ends;
    auto replay = std::make_unique<SessionReplay>(
        std::move(session), outputs, [&ends](const ReplayEnd& end) { ends.push_back(end); });
    auto window = makeMainWindow(*replay);
    testing::internal::CaptureStderr();
    const bool started = replay->start(*window, error);
    for (int paint = 0; started && paint < kMostPaints && !replay->end(); ++paint) {
        window->paintFrame();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(started) << error;
    EXPECT_EQ(ends.size(), 1u);
    replay.reset();
    std::vector<std::string> files;
    for (std::uint64_t frame = 1; frame <= lastFrame; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06llu.png",
                      static_cast<unsigned long long>(frame));
        std::ifstream in(folder.file(name), std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        EXPECT_FALSE(files.back().empty()) << "no file for frame " << frame;
    }
    return files;
}

// Offscreen, a frame is read back while the GL draws the next, and the last
// one at the end: a render cut short after frame 4 gives, for each of its
// frames, the file the whole render gives, though the cloth moves in every
// frame.
TEST(SessionReplaySized, EachFrameReadBackIsTheFrameDrawn) {
    constexpr std::uint64_t kWhole = 6;
    constexpr std::uint64_t kCut = 4;
    const TestFolder wholeFolder;
    const TestFolder cutFolder;
    const std::vector<std::string> whole = sizedRender(kWhole, wholeFolder);
    const std::vector<std::string> cut = sizedRender(kCut, cutFolder);
    for (std::uint64_t frame = 2; frame <= kWhole; ++frame) {
        EXPECT_TRUE(whole[frame - 2] != whole[frame - 1])
            << "frames " << frame - 1 << " and " << frame << " are alike";
    }
    for (std::uint64_t frame = 1; frame <= kCut; ++frame) {
        EXPECT_TRUE(cut[frame - 1] == whole[frame - 1]) << "frame " << frame << " differs";
    }
}

} // namespace

#include "record/png_file.h"
#include "record/session.h"
#include "record/session_hash.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

std::string header() {
    return sessionHeader();
}

// One event of every kind, with the values that are easy to lose on the
// way through text: a double with all 52 bits of fraction, a subnormal,
// -0, paths with quotes, backslashes, a newline, spaces and accents.
std::vector<SessionEvent> everyKind() {
    std::vector<SessionEvent> events;
    const auto add = [&events](SessionEventKind kind, std::uint64_t frame) -> SessionEvent& {
        SessionEvent event;
        event.kind = kind;
        event.frame = frame;
        events.push_back(event);
        return events.back();
    };
    SessionEvent& size = add(SessionEventKind::Size, 1);
    size.a = 640;
    size.b = 480;
    add(SessionEventKind::DefaultTexture, 1).text = "/usr/share/veldrune/20-carpet-texture.jpg";
    events.back().hash = 0x0123456789abcdefull;
    SessionEvent& press = add(SessionEventKind::Press, 2);
    press.a = 0;
    press.b = 100;
    press.c = -3;
    SessionEvent& drag = add(SessionEventKind::Drag, 2);
    drag.b = 150;
    drag.c = 120;
    SessionEvent& motion = add(SessionEventKind::Motion, 2);
    motion.b = 1;
    motion.c = 2;
    SessionEvent& release = add(SessionEventKind::Release, 3);
    release.a = 1;
    for (const double value :
         {0.1, 1.0 / 3.0, std::numeric_limits<double>::denorm_min(), -0.0, 9.999999999999998}) {
        SessionEvent& slider = add(SessionEventKind::Slider, 3);
        slider.window = 0;
        slider.widget = "ball-x";
        slider.value = value;
    }
    SessionEvent& check = add(SessionEventKind::Check, 4);
    check.window = 12;
    check.widget = "wind";
    check.a = 1;
    SessionEvent& button = add(SessionEventKind::Button, 4);
    button.widget = "load-texture";
    SessionEvent& dialog = add(SessionEventKind::Dialog, 4);
    dialog.text = "/tmp/a \"b\"\\c\nd é.png";
    dialog.hash = 0xffffffffffffffffull;
    SessionEvent& load = add(SessionEventKind::Load, 4);
    load.ok = false;
    load.text = "Image not of any known type, or corrupt";
    add(SessionEventKind::Dialog, 5).ok = false;
    SessionEvent& popup = add(SessionEventKind::Popup, 5);
    popup.widget = "texture";
    popup.a = 2;
    add(SessionEventKind::Close, 5).window = 2;
    add(SessionEventKind::Frame, 5).hash = 42;
    return events;
}

TEST(SessionFormat, EveryEventSurvivesTheTextToTheBit) {
    std::string text = header();
    const std::vector<SessionEvent> events = everyKind();
    for (const SessionEvent& event : events) {
        text += formatSessionEvent(event);
    }
    Session session;
    std::string error;
    ASSERT_TRUE(parseSession(text, session, error)) << error << "\n" << text;
    ASSERT_EQ(session.events.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(session.events[i], events[i]) << formatSessionEvent(events[i]);
    }
    EXPECT_EQ(session.lastFrame, 5u);
    EXPECT_TRUE(std::signbit(session.events[9].value)) << "-0 read back as +0";
}

TEST(SessionFormat, SliderValuesAreWrittenInHexadecimal) {
    SessionEvent event;
    event.kind = SessionEventKind::Slider;
    event.frame = 7;
    event.window = 3;
    event.widget = "x";
    event.value = 0.1;
    EXPECT_EQ(formatSessionEvent(event), "slider 7 panel3 x 0x1.999999999999ap-4\n");
}

// Every bad input is refused with the number of the line at fault.
TEST(SessionFormat, BadInputNamesTheLine) {
    const std::string ok = "frame 1 00000000000000aa\n";
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "line 1: the file is empty"},
        {"veldrune-session 2\n" + ok, "line 1: session format version '2' is not supported"},
        {"PNG\r\n" + ok, "line 1: not a Veldrune session"},
        {header(), "line 1: the session ends before its first frame"},
        {header() + "size 1 640 480\n", "line 2: the session ends before its first frame"},
        {header() + "frame 1 00000000000000aa", "line 2: truncated"},
        {header() + ok + "size 2 640 4", "line 3: truncated"},
        {header() + "frame 1 00000000000000a\n", "line 2: bad hash"},
        {header() + "frame 0 00000000000000aa\n", "line 2: bad frame number '0'"},
        {header() + "jump 1 3\n" + ok, "line 2: unknown event 'jump'"},
        {header() + "size 1 640\n" + ok, "line 2: missing height"},
        {header() + "size 1 640 480 1\n" + ok, "line 2: unexpected '1'"},
        {header() + "size 1 640 -480\n" + ok, "line 2: bad height"},
        {header() + "slider 1 palette zoom 10.0\n" + ok, "line 2: bad slider value '10.0'"},
        {header() + "slider 1 palette zoom 0x1p+9999\n" + ok, "line 2: bad slider value"},
        {header() + "slider 1 palette x 0x1p+0\n" + ok, "line 2: unknown widget 'x' in palette"},
        {header() + "slider 1 panel0 x 0x1p+0\n" + ok, "line 2: bad window 'panel0'"},
        {header() + "check 1 palette negative-x 2\n" + ok, "line 2: bad state '2'"},
        {header() + "slider 1 palette negative-x 0x1p+0\n" + ok,
         "line 2: widget 'negative-x' sends no slider message"},
        {header() + "close 1 palette\n" + ok, "line 2: only a force panel's close"},
        {header() + "dialog 1 \"/tmp/a.png 00000000000000aa\n" + ok,
         "line 2: quoted text without its closing quote"},
        {header() + "dialog 1 \"/tmp/\\q\" 00000000000000aa\n" + ok, "line 2: unknown escape"},
        {header() + "load 1 maybe\n" + ok, "line 2: expected 'ok' or 'failed'"},
        {header() + std::string("size 1 640\0 480\n", 16) + ok, "line 2: unexpected byte 0x00"},
        {header() + "frame 2 00000000000000aa\nsize 2 640 480\n",
         "line 3: frame 2 is out of order"},
        {header() + "size 3 640 480\nframe 2 00000000000000aa\n",
         "line 3: frame 2 is out of order"},
    };
    for (const Case& c : cases) {
        Session session;
        std::string error;
        EXPECT_FALSE(parseSession(c.text, session, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nfor: " << c.text;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(SessionFormat, CommentsAndBlankLinesAreSkipped) {
    Session session;
    std::string error;
    ASSERT_TRUE(
        parseSession(header() + "# made by hand\n\nframe 3 00000000000000aa\n", session, error))
        << error;
    ASSERT_EQ(session.events.size(), 1u);
    EXPECT_EQ(session.events[0].line, 4);
    EXPECT_EQ(session.lastFrame, 3u);
}

TEST(SessionWriter, EachLineIsInTheFileAsSoonAsItIsWritten) {
    const std::string path = ::testing::TempDir() + "writer.vrec";
    SessionWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, error)) << error;
    SessionEvent frame;
    frame.hash = 0xabc;
    writer.write(frame);
    // Read while the writer is still open: nothing may wait in a buffer.
    Session session;
    ASSERT_TRUE(readSessionFile(path, session, error)) << error;
    EXPECT_EQ(session.lastFrame, 1u);
    std::remove(path.c_str());
}

TEST(SessionHash, FileHashFollowsTheContent) {
    const std::string path = ::testing::TempDir() + "hashed.bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("a", file);
    std::fclose(file);
    std::uint64_t hash = 0;
    std::string error;
    ASSERT_TRUE(hashFile(path, hash, error));
    // FNV-1a of "a".
    EXPECT_EQ(hash, 0xaf63dc4c8601ec8cull);
    std::remove(path.c_str());
    EXPECT_FALSE(hashFile(path, hash, error));
    EXPECT_FALSE(error.empty());
    const float zeros[] = {0.0f, -0.0f};
    EXPECT_NE(hashFloats(zeros, 1, kHashStart), hashFloats(zeros + 1, 1, kHashStart));
}

} // namespace

namespace {

std::uint32_t bigEndian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Every chunk's CRC must hold, the empty IEND's too, and the rows come out
// top first: a 2 x 2 picture whose bottom row (given first) is red.
TEST(PngFile, ChunksCheckAndRowsRunTopFirst) {
    const std::string path = ::testing::TempDir() + "two.png";
    const std::uint8_t rgb[] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
    std::vector<std::uint8_t> scratch;
    std::string error;
    ASSERT_TRUE(writePng(path, 2, 2, rgb, scratch, error)) << error;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    std::remove(path.c_str());
    std::size_t at = 8;
    std::vector<std::string> types;
    std::vector<unsigned char> packed;
    while (at + 12 <= bytes.size()) {
        const std::uint32_t size = bigEndian(&bytes[at]);
        const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        ASSERT_LE(at + 12 + size, bytes.size());
        const uLong crc = crc32(0L, &bytes[at + 4], 4 + size);
        EXPECT_EQ(crc, bigEndian(&bytes[at + 8 + size])) << type;
        if (type == "IDAT") {
            packed.assign(&bytes[at + 8], &bytes[at + 8 + size]);
        }
        types.push_back(type);
        at += 12 + size;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    std::vector<unsigned char> raw(2 * (1 + 2 * 3));
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, packed.data(), packed.size()), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    // Filter byte, then the top row: blue.
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[1], 0);
    EXPECT_EQ(raw[3], 255);
    EXPECT_EQ(raw[8], 255);
}

} // namespace

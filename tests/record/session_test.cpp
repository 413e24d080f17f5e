/*
 * Tests the way of a session from events to text and back, and the files a replay leaves. Events
 * are formatted one line each behind a version header, and parseSession either returns the same
 * events or names the line at fault. The writer and reader tests then do this through real files,
 * links, devices and pipes, checking that existing files are kept and that endless or huge input
 * is cut off. The last tests write PNG files, directly and through FrameWriter, and unpack them
 * again with zlib to compare the bytes. Tests that need files work in a TestFolder of their own.
 */
#include "record/frame_writer.h"
#include "record/png_file.h"
#include "record/session.h"
#include "record/session_file.h"
#include "record/session_hash.h"
#include "record/session_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>

#include "tests/test_folder.h"

namespace {

std::string header() {
    return sessionHeader();
}

// One event of every kind, with the values that are easy to lose on the
// way through text: a double with all 52 bits of fraction, a subnormal,
// -0, paths with quotes, backslashes, a newline, spaces and accents.
std::vector<SessionEvent> everyKind() {
    std::vector<SessionEvent> events;
    // Returns a reference into the vector, which the next add may invalidate by growing it. Each
    // event is therefore filled in before the next one is added.
    const auto add = [&events](SessionEventKind kind, std::uint64_t frame) -> SessionEvent& {
        // Frames run on by one: each before the next has its frame line.
        std::uint64_t done = 0;
        // Finds the last frame that already has its frame line, or 0 when there is none yet.
        for (const SessionEvent& e : events) {
            done = e.kind == SessionEventKind::Frame ? e.frame : done;
        }
        // Adds the frame lines that must come before an event of this frame. For the first event
        // of frame 2, done is 0 and one line, frame 1's, is added; the next event of frame 2 finds
        // done at 1 and adds none. A Frame event skips this, as it is itself the line.
        while (kind != SessionEventKind::Frame && done + 1 < frame) {
            SessionEvent line;
            line.frame = ++done;
            line.hash = done * 0x9e3779b97f4a7c15ull;
            line.hasPicture = true;
            // The picture hash is the complement of the other hash, so the two can never be equal
            // and a swap of the fields would show.
            line.picture = ~line.hash;
            line.hasTime = true;
            // Grows with the frame number (1001, 4004, 9009, 16016), because the parser refuses a
            // time that goes back.
            line.time = done * done * 1001;
            events.push_back(line);
        }
        SessionEvent event;
        event.kind = kind;
        event.frame = frame;
        events.push_back(event);
        return events.back();
    };
    SessionEvent& size = add(SessionEventKind::Size, 1);
    size.width = 640;
    size.height = 480;
    add(SessionEventKind::DefaultTexture, 1).text = "/usr/share/veldrune/20-carpet-texture.jpg";
    events.back().hash = 0x0123456789abcdefull;
    SessionEvent& press = add(SessionEventKind::Press, 2);
    press.button = 0;
    press.x = 100;
    // Pointer coordinates may be negative, and the sign has to survive the text.
    press.y = -3;
    SessionEvent& drag = add(SessionEventKind::Drag, 2);
    drag.x = 150;
    drag.y = 120;
    SessionEvent& motion = add(SessionEventKind::Motion, 2);
    motion.x = 1;
    motion.y = 2;
    SessionEvent& release = add(SessionEventKind::Release, 3);
    release.button = 1;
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
    check.state = 1;
    SessionEvent& button = add(SessionEventKind::Button, 4);
    button.widget = "load-texture";
    SessionEvent& dialog = add(SessionEventKind::Dialog, 4);
    // Covers the characters that quoting must handle: quotes, a backslash, a line break that must
    // not end the event's line, and bytes outside ASCII.
    dialog.text = "/tmp/a \"b\"\\c\nd é.png";
    dialog.hash = 0xffffffffffffffffull;
    SessionEvent& load = add(SessionEventKind::Load, 4);
    load.ok = false;
    load.text = "Image not of any known type, or corrupt";
    add(SessionEventKind::Dialog, 5).ok = false;
    SessionEvent& popup = add(SessionEventKind::Popup, 5);
    popup.widget = "texture";
    popup.item = 2;
    add(SessionEventKind::Close, 5).window = 2;
    // The session has to end with the frame line of its last events, or the parser reports them as
    // out of place.
    add(SessionEventKind::Frame, 5).hash = 42;
    events.back().hasPicture = true;
    events.back().hasTime = true;
    // The parser must still accept a time equal to this constant.
    events.back().time = kMaximumSessionMicroseconds;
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
        // Parsed events also carry the number of their line, which the events made here lack, so
        // the comparison must leave that number out.
        EXPECT_EQ(session.events[i], events[i]) << formatSessionEvent(events[i]);
    }
    EXPECT_EQ(session.lastFrame, 5u);
    // Needs its own check because 0.0 == -0.0 holds. Index 11 is the fourth slider: size, texture,
    // frame 1, press, drag, motion, frame 2 and release take 0 to 7, and the sliders start at 8.
    // Adding an event before it moves the index.
    EXPECT_TRUE(std::signbit(session.events[11].value)) << "-0 read back as +0";
}

TEST(SessionFormat, SliderValuesAreWrittenInHexadecimal) {
    SessionEvent event;
    event.kind = SessionEventKind::Slider;
    event.frame = 7;
    event.window = 3;
    event.widget = "x";
    event.value = 0.1;
    // The 13 hexadecimal digits hold all 52 bits of the fraction, so nothing is rounded. Window 3
    // is written as panel3.
    EXPECT_EQ(formatSessionEvent(event), "slider 7 panel3 x 0x1.999999999999ap-4\n");
}

// Every bad input is refused with the number of the line at fault.
TEST(SessionFormat, BadInputNamesTheLine) {
    // A good frame line put after most of the bad ones, so that the bad line is the only thing
    // wrong with the text.
    const std::string ok = "frame 1 00000000000000aa 00000000000000bb 0\n";
    struct Case {
        std::string text;
        std::string error;
    };
    // Each error is the start of the message, not always all of it. A last line without its line
    // break is dropped before it is judged, which is why a frame line cut after its first hash
    // reports a missing frame and not a missing hash. Refused just past the range are button 32,
    // width 32768, panel101 and the time 2^53 + 1. The text with a zero byte is built with its
    // length, 16, because a C string would end at that byte.
    const Case cases[] = {
        {"", "line 1: the file is empty"},
        {"veldrune-session 4\n" + ok, "line 1: session format version '4' is not supported"},
        {"veldrune-session 2", "line 1: the session ends before its first frame"},
        {"PNG\r\n" + ok, "line 1: not a Veldrune session"},
        {header(), "line 1: the session ends before its first frame"},
        {header() + "size 1 640 480\n", "line 2: the session ends before its first frame"},
        {header() + "frame 1 00000000000000aa", "line 2: the session ends before its first frame"},
        {header() + "frame 1 00000000000000a 00000000000000bb 0\n", "line 2: bad hash"},
        {header() + "frame 1 00000000000000aa\n", "line 2: missing hash"},
        {header() + "frame 0 00000000000000aa 00000000000000bb 0\n",
         "line 2: bad frame number '0'"},
        // From version 3 on, each frame's time in microseconds, never going
        // back; version 2's frame line is no longer whole.
        {header() + "frame 1 00000000000000aa 00000000000000bb\n", "line 2: missing frame time"},
        {header() + "frame 1 00000000000000aa 00000000000000bb -1\n",
         "line 2: bad frame time '-1'"},
        {header() + "frame 1 00000000000000aa 00000000000000bb 1.5\n",
         "line 2: bad frame time '1.5'"},
        {header() + "frame 1 00000000000000aa 00000000000000bb 9007199254740993\n",
         "line 2: bad frame time '9007199254740993'"},
        {header() + "frame 1 00000000000000aa 00000000000000bb 500\n" +
             "frame 2 00000000000000aa 00000000000000bb 499\n",
         "line 3: frame 2's time 499 us is before frame 1's, 500 us"},
        {header() + "jump 1 3\n" + ok, "line 2: unknown event 'jump'"},
        {header() + "size 1 640\n" + ok, "line 2: missing height"},
        {header() + "size 1 640 480 1\n" + ok, "line 2: unexpected '1'"},
        {header() + "size 1 640 -480\n" + ok, "line 2: bad height"},
        {header() + "size 1 0 0\n" + ok, "line 2: bad width '0'"},
        {header() + "size 1 32768 480\n" + ok, "line 2: bad width '32768'"},
        {header() + "size 1 99999999999999999999 480\n" + ok, "line 2: bad width"},
        {header() + "press 1 32 0 0\n" + ok, "line 2: bad button '32'"},
        {header() + "slider 1 palette zoom 10.0\n" + ok, "line 2: bad slider value '10.0'"},
        {header() + "slider 1 palette zoom 0x1p+9999\n" + ok, "line 2: bad slider value"},
        {header() + "slider 1 palette zoom nan\n" + ok, "line 2: bad slider value 'nan'"},
        {header() + "slider 1 palette Zoom 0x1p+0\n" + ok, "line 2: bad widget name 'Zoom'"},
        {header() + "slider 1 panel0 x 0x1p+0\n" + ok, "line 2: bad window 'panel0'"},
        {header() + "slider 1 panel101 x 0x1p+0\n" + ok, "line 2: bad window 'panel101'"},
        {header() + "check 1 palette negative-x 2\n" + ok, "line 2: bad state '2'"},
        {header() + "close 1 palette\n" + ok, "line 2: only a force panel's close"},
        {header() + "dialog 1 \"/tmp/a.png 00000000000000aa\n" + ok,
         "line 2: quoted text without its closing quote"},
        {header() + "dialog 1 \"/tmp/\\q\" 00000000000000aa\n" + ok, "line 2: unknown escape"},
        {header() + "load 1 maybe\n" + ok, "line 2: expected 'ok' or 'failed'"},
        {header() + std::string("size 1 640\0 480\n", 16) + ok, "line 2: unexpected byte 0x00"},
        // Frames run on by one, each event before its frame's line.
        {header() + ok + "size 1 640 480\n",
         "line 3: frame 1 is out of order (the next frame is 2)"},
        {header() + "size 2 640 480\n" + ok,
         "line 2: frame 2 is out of order (the next frame is 1)"},
        {header() + "frame 1000000000000 00000000000000aa 00000000000000bb 0\n",
         "line 2: frame 1000000000000 is out of order"},
        {header() + ok + "frame 3 00000000000000aa 00000000000000bb 0\n",
         "line 3: frame 3 is out of order"},
    };
    for (const Case& c : cases) {
        Session session;
        std::string error;
        EXPECT_FALSE(parseSession(c.text, session, error)) << c.text;
        // rfind from position 0 matches only at the start, so this asks whether the message begins
        // with the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nfor: " << c.text;
        // The message must stay on one line even though the input it complains about holds line
        // breaks.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// A recorder stopped mid-write leaves part of a line: the whole lines before
// it are the session, and one warning line says what was dropped.
TEST(SessionFormat, TornLastLineIsDroppedWithAWarning) {
    const std::string whole =
        header() + "size 1 640 480\nframe 1 00000000000000aa 00000000000000bb 0\n";
    // The cut falls within a number, within a hash and within quoted text; the last must not be
    // reported as a missing closing quote.
    for (const std::string& torn : {std::string("size 2 64"), std::string("frame 2 00000000"),
                                    std::string("dialog 2 \"/tmp/a")}) {
        Session session;
        std::string error;
        ASSERT_TRUE(parseSession(whole + torn, session, error)) << error;
        EXPECT_EQ(session.events.size(), 2u) << torn;
        EXPECT_EQ(session.lastFrame, 1u);
        EXPECT_EQ(session.warning,
                  "line 4 has no end (the recording was cut short); it is dropped");
    }
    Session session;
    std::string error;
    ASSERT_TRUE(parseSession(whole, session, error)) << error;
    // A text that ends with its line break has lost nothing and gives no warning.
    EXPECT_TRUE(session.warning.empty());
}

// The versions before this one: version 2's frame lines carry no time,
// version 1's no picture hash either. Their files still read, and are
// written back in their own version.
TEST(SessionFormat, OlderVersionsReadAndWriteTheirOwnFrameLines) {
    for (const std::string& text :
         {std::string("veldrune-session 1\nsize 1 640 480\nframe 1 00000000000000aa\n"),
          std::string("veldrune-session 2\nsize 1 640 480\n"
                      "frame 1 00000000000000aa 00000000000000bb\n")}) {
        Session session;
        std::string error;
        ASSERT_TRUE(parseSession(text, session, error)) << error;
        ASSERT_EQ(session.events.size(), 2u);
        EXPECT_EQ(session.events[1].hasPicture, session.version == 2);
        EXPECT_FALSE(session.events[1].hasTime);
        // formatSessionEvent is given no version: what it writes on a frame line follows from
        // hasPicture and hasTime. Only the header needs the version, and the two together must
        // give the input back byte for byte.
        EXPECT_EQ(sessionHeader(session.version) + formatSessionEvent(session.events[0]) +
                      formatSessionEvent(session.events[1]),
                  text);
    }
}

TEST(SessionFormat, CommentsAndBlankLinesAreSkipped) {
    Session session;
    std::string error;
    ASSERT_TRUE(
        parseSession(header() + "# made by hand\n\nframe 1 00000000000000aa 00000000000000bb 0\n",
                     session, error))
        << error;
    ASSERT_EQ(session.events.size(), 1u);
    EXPECT_EQ(session.events[0].line, 4);
    EXPECT_EQ(session.lastFrame, 1u);
}

TEST(SessionWriter, EachLineIsInTheFileAsSoonAsItIsWritten) {
    const TestFolder folder;
    const std::string path = folder.file("writer.vrec");
    SessionWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, false, error)) << error;
    // A new SessionEvent is already a frame line for frame 1, so only the hash and the flags are
    // set. The picture hash and the time are written as they stand, but their flags must be on for
    // the line to be whole in this version.
    SessionEvent frame;
    frame.hash = 0xabc;
    frame.hasPicture = true;
    frame.hasTime = true;
    writer.write(frame);
    // Read while the writer is still open: nothing may wait in a buffer.
    Session session;
    // Reading also succeeds only if open has put the header into the file.
    ASSERT_TRUE(readSessionFile(path, session, error)) << error;
    EXPECT_EQ(session.lastFrame, 1u);
}

// A recording never lands on a file that exists (someone's recording) or
// through a link, unless the user asks to overwrite; then it is emptied.
TEST(SessionWriter, RefusesAPathThatExistsUnlessOverwriting) {
    const TestFolder folder;
    const std::string path = folder.file("kept.vrec");
    const std::string target = folder.file("link-target");
    const std::string link = folder.file("planted.vrec");
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("precious\n", file);
    std::fclose(file);
    std::string error;
    {
        SessionWriter writer;
        EXPECT_FALSE(writer.open(path, false, error));
        EXPECT_EQ(error, path + ": exists; --overwrite replaces it");
    }
    // A folder is a folder whether or not the user would overwrite.
    const std::string inner = folder.file("folder");
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    for (const bool overwrite : {false, true}) {
        SessionWriter writer;
        EXPECT_FALSE(writer.open(inner, overwrite, error));
        // The folder is named as the reason in both rounds, so the hint about --overwrite must not
        // appear for it.
        EXPECT_EQ(error, inner + ": a folder, not a file") << overwrite;
    }
    file = std::fopen(target.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // Overwriting does not extend to links: the open is refused in both rounds.
    for (const bool overwrite : {false, true}) {
        SessionWriter writer;
        EXPECT_FALSE(writer.open(link, overwrite, error)) << overwrite;
    }
    struct stat info;
    // stat follows links and is given the target itself. The target was made empty, so even a lone
    // header written through the link would show in its size.
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0) << "written through the link";
    {
        // The block closes the writer before the file is read.
        SessionWriter writer;
        ASSERT_TRUE(writer.open(path, true, error)) << error;
    }
    Session session;
    EXPECT_FALSE(readSessionFile(path, session, error));
    EXPECT_NE(error.find("ends before its first frame"), std::string::npos) << error;
}

// Whatever a path names, the reader answers in one line, at once: no abort,
// no endless read, no read of a huge file before it is refused.
TEST(SessionFile, AnythingButAFileOrAPipeIsRefusedBeforeItIsRead) {
    const TestFolder folder;
    const std::string sparse = folder.file("sparse.vrec");
    const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Gives the file a length of 2 GiB without writing any data. The shift is done in off_t
    // because 2 << 30 does not fit in an int.
    ASSERT_EQ(ftruncate(fd, off_t{2} << 30), 0);
    close(fd);
    struct Case {
        std::string path;
        std::string error;
    };
    // The two devices are refused by their kind, as /dev/zero would never end. /proc/self/mem
    // passes as a regular file and fails only when it is read, since nothing is mapped at address
    // 0, so the error of the read itself has to come through.
    const Case cases[] = {
        {folder.path.string(), "a folder, not a session file"},
        {"/dev/zero", "not a regular file or a pipe"},
        {"/dev/null", "not a regular file or a pipe"},
        {sparse, "longer than 64 MB"},
        {"/proc/self/mem", "Input/output error"},
        {folder.file("no such file"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        Session session;
        std::string error;
        EXPECT_FALSE(readSessionFile(c.path, session, error)) << c.path;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << error;
        // Each message starts with the path in its printable form, followed by the reason.
        EXPECT_EQ(error.rfind(printable(c.path) + ": ", 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// `veldrune --replay <(zcat s.vrec.gz)`: a pipe is read to its end, and one
// that runs on past the cap is cut there. One whose writer goes quiet for
// longer than kPipeQuietMs says so once and is read on to its end.
TEST(SessionFile, APipeIsReadToItsEndAndNoFurtherThanTheCap) {
    const std::string frame = "frame 1 00000000000000aa 00000000000000bb 0\n";
    struct Reading {
        bool read = false;
        int waits = 0;
    };
    // `content` written `repeat` times, then after `pause` `more`.
    const auto readFrom = [](const std::string& content, std::size_t repeat,
                             std::chrono::milliseconds pause, const std::string& more,
                             Session& session, std::string& error) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        // The writing needs its own thread: a pipe holds a limited amount, and a write beyond it
        // blocks until someone reads. The lambda captures by reference, so the thread has to be
        // joined before readFrom returns.
        std::thread writer([&] {
            for (std::size_t i = 0; i < repeat; ++i) {
                // Once no read end is open the write fails with EPIPE, provided the process
                // ignores SIGPIPE.
                if (write(fds[1], content.data(), content.size()) < 0) {
                    break; // the reader has stopped
                }
            }
            std::this_thread::sleep_for(pause);
            if (!more.empty() && write(fds[1], more.data(), more.size()) < 0) {
                ADD_FAILURE() << "the reader stopped before the end";
            }
            // The reader sees the end of the pipe only when the last write end is closed.
            close(fds[1]);
        });
        Reading reading;
        // Opening the path under /proc/self/fd gives the reader its own descriptor for the pipe,
        // so fds[0] stays open here and is closed separately.
        reading.read = readSessionFile("/proc/self/fd/" + std::to_string(fds[0]), session, error,
                                       [&reading] { ++reading.waits; });
        // Must come before the join. When the reader stops at the cap, the writer may be blocked
        // on a full pipe, and it wakes only when the last read end is gone.
        close(fds[0]);
        writer.join();
        return reading;
    };
    const std::chrono::milliseconds none{0};
    // One and a half times the limit: long enough to pass it once, too short to pass it twice, so
    // the expected count is exactly 1.
    const std::chrono::milliseconds quiet{kPipeQuietMs * 3 / 2};
    Session session;
    std::string error;
    Reading reading = readFrom(header() + frame, 1, none, "", session, error);
    ASSERT_TRUE(reading.read) << error;
    EXPECT_EQ(session.lastFrame, 1u);
    EXPECT_EQ(reading.waits, 0);

    reading = readFrom(header(), 1, quiet, frame, session, error);
    ASSERT_TRUE(reading.read) << error;
    EXPECT_EQ(session.lastFrame, 1u);
    EXPECT_EQ(reading.waits, 1);

    const std::string comments(1 << 16, '#');
    // kMaximumSessionBytes >> 16 blocks of 65536 bytes reach the cap, and two more run past it.
    // The text has no valid header either, so the message shows that the length is judged before
    // the content.
    reading = readFrom(comments, (kMaximumSessionBytes >> 16) + 2, none, "", session, error);
    EXPECT_FALSE(reading.read);
    EXPECT_NE(error.find("longer than 64 MB"), std::string::npos) << error;
}

// A texture file named by a recording is hashed only when it is a regular
// file: a FIFO would hang the hash and a device never end it.
TEST(SessionHash, OnlyARegularFileIsHashed) {
    const TestFolder folder;
    const std::string fifo = folder.file("texture.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), folder.path.string()}) {
        std::uint64_t hash = 0;
        std::string error;
        EXPECT_FALSE(hashFile(path, hash, error)) << path;
        EXPECT_EQ(error, "not a regular file") << path;
    }
}

TEST(SessionHash, FileHashFollowsTheContent) {
    const TestFolder folder;
    const std::string path = folder.file("hashed.bin");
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
    // The two zeros compare equal but differ in their sign bit, so the hash has to be taken over
    // the bits and not over the values.
    EXPECT_NE(hashFloats(zeros, 1, kHashStart), hashFloats(zeros + 1, 1, kHashStart));
}

} // namespace

namespace {

// PNG stores its numbers with the highest byte first. Each byte is widened to 32 unsigned bits
// before the shift, because a byte of 128 or more shifted by 24 would not fit in an int.
std::uint32_t bigEndian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Every chunk's CRC must hold, the empty IEND's too, and the rows come out
// top first: a 2 x 2 picture whose bottom row (given first) is red.
TEST(PngFile, ChunksCheckAndRowsRunTopFirst) {
    const TestFolder folder;
    const std::string path = folder.file("two.png");
    // Two red pixels, then two blue ones; writePng takes the bottom row first.
    const std::uint8_t rgb[] = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
    std::vector<std::uint8_t> scratch;
    std::string error;
    ASSERT_TRUE(writePng(path, false, 2, 2, rgb, scratch, error)) << error;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    // The chunks start after the 8 bytes of the PNG signature.
    std::size_t at = 8;
    std::vector<std::string> types;
    std::vector<unsigned char> packed;
    // A chunk takes 12 bytes besides its data: 4 for the length, 4 for the type and 4 for the CRC.
    while (at + 12 <= bytes.size()) {
        const std::uint32_t size = bigEndian(&bytes[at]);
        const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        // Stops the test before a wrong length leads the reads below past the end of the buffer.
        ASSERT_LE(at + 12 + size, bytes.size());
        // The CRC covers the type and the data but not the length, hence 4 + size from offset 4.
        // For the empty IEND that is the type alone.
        const uLong crc = crc32(0L, &bytes[at + 4], 4 + size);
        EXPECT_EQ(crc, bigEndian(&bytes[at + 8 + size])) << type;
        if (type == "IDAT") {
            packed.assign(&bytes[at + 8], &bytes[at + 8 + size]);
        }
        types.push_back(type);
        at += 12 + size;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // Two rows of one filter byte and two RGB pixels: 2 * 7 = 14 bytes.
    std::vector<unsigned char> raw(2 * (1 + 2 * 3));
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, packed.data(), packed.size()), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    // Filter byte, then the top row: blue.
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[1], 0);
    // Bytes 1 to 3 are the first pixel of the top row, 0, 0, 255, which is blue. The second row
    // starts with its filter byte at 7, so byte 8 is the red of the bottom row.
    EXPECT_EQ(raw[3], 255);
    EXPECT_EQ(raw[8], 255);
}

} // namespace

namespace {

// Frame files are new files: one already there is kept unless replacing,
// and a link planted at the name is replaced, never written through.
TEST(PngFile, CreatesNewFilesNeverThroughALink) {
    const TestFolder folder;
    const std::string path = folder.file("frame-link.png");
    const std::string target = folder.file("frame-target");
    std::FILE* file = std::fopen(target.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("precious", file);
    std::fclose(file);
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    const std::uint8_t rgb[] = {1, 2, 3};
    std::vector<std::uint8_t> scratch;
    std::string error;
    EXPECT_FALSE(writePng(path, false, 1, 1, rgb, scratch, error));
    ASSERT_TRUE(writePng(path, true, 1, 1, rgb, scratch, error)) << error;
    struct stat info;
    // lstat looks at the name itself and would report a link, where stat would follow it.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "the link is still there";
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The 8 bytes of "precious" are still there.
    EXPECT_EQ(info.st_size, 8) << "written through the link";
}

// The writer's thread writes every frame handed over, in order, with the
// pixels as given (BGRA made RGB), and a failure reaches the event thread.
TEST(FrameWriter, WritesEachFrameAsGivenAndReportsAFailure) {
    const TestFolder folder;
    const std::string dir = folder.file("frame-writer");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    constexpr int kFrames = 9;
    {
        SessionOptions options;
        options.framesDir = dir;
        options.overwrite = true;
        FrameWriter writer(options);
        for (int frame = 1; frame <= kFrames; ++frame) {
            FramePixels png;
            FramePixels video;
            // Each frame goes through take, filling and submit. The buffers are moved into submit,
            // so new ones are declared on each round. The video buffer stays empty because only a
            // frames folder is set.
            writer.take(png, video);
            png.width = 2;
            png.height = 1;
            png.bgra = true;
            // Blue, green, red, alpha: a pixel whose red is the frame number.
            png.bytes = {10, 20, static_cast<std::uint8_t>(frame), 255, 30, 40, 50, 0};
            std::string error;
            // Files are written on another thread, so an error reported here may belong to an
            // earlier frame.
            ASSERT_TRUE(writer.submit(static_cast<std::uint64_t>(frame), std::move(png),
                                      std::move(video), error))
                << error;
        }
        std::string error;
        // The files are opened only after finish has returned true, since until then some may not
        // be written yet.
        ASSERT_TRUE(writer.finish(error)) << error;
    }
    for (int frame = 1; frame <= kFrames; ++frame) {
        char name[40];
        std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
        std::FILE* file = std::fopen((dir + name).c_str(), "rb");
        ASSERT_NE(file, nullptr) << name;
        std::vector<unsigned char> bytes(4096);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
        // The IDAT's data, inflated: filter byte, then R G B of two pixels.
        const std::size_t idat = 8 + 25 + 8;
        // The IDAT data starts after the 8 byte signature, the IHDR chunk of 12 + 13 = 25 bytes
        // and the 8 bytes of IDAT's own length and type. The length is therefore found at idat -
        // 8.
        ASSERT_GT(bytes.size(), idat);
        std::vector<unsigned char> raw(7);
        uLongf rawSize = raw.size();
        ASSERT_EQ(uncompress(raw.data(), &rawSize, &bytes[idat], bigEndian(&bytes[idat - 8])),
                  Z_OK);
        // The second pixel, given as 30, 40, 50, 0, comes out as 50, 40, 30: red and blue change
        // places and the alpha is dropped.
        EXPECT_EQ(raw, (std::vector<unsigned char>{0, static_cast<unsigned char>(frame), 20, 10, 50,
                                                   40, 30}))
            << name;
        // Each file is removed after its check because rmdir below works only on an empty folder.
        std::remove((dir + name).c_str());
    }
    // A folder that is gone: the failure comes back, at the latest at the end.
    rmdir(dir.c_str());
    SessionOptions options;
    options.framesDir = dir;
    FrameWriter writer(options);
    std::string error;
    bool failed = false;
    // Ends at the first submit that reports the failure. Which frame that is depends on how far
    // the writing thread has got.
    for (int frame = 1; frame <= kFrames && !failed; ++frame) {
        FramePixels png;
        FramePixels video;
        writer.take(png, video);
        png.width = 1;
        png.height = 1;
        // Without bgra set a pixel is three bytes, R G B.
        png.bytes = {1, 2, 3};
        failed = !writer.submit(static_cast<std::uint64_t>(frame), std::move(png), std::move(video),
                                error);
    }
    // finish is called only when no submit has failed; otherwise the error text already holds the
    // reason.
    failed = failed || !writer.finish(error);
    EXPECT_TRUE(failed);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

} // namespace

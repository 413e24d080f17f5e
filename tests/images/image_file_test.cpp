// The one read of an image file: what it reads, and what it never reads
// (a FIFO or a device, which could block or never end, is refused at once).

#include "images/image_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "image_test_support.h"

namespace {

using namespace imagetest;

TEST(ImageFile, ReadsRegularFilesWholeAndNothingElse) {
    TempDir dir;
    const Bytes png = sample("rgb.png");
    writeFile(dir.path / "image.png", png);
    writeFile(dir.path / "empty", {});
    ASSERT_EQ(mkfifo((dir.path / "fifo").c_str(), 0600), 0);
    // Past the limit by one byte, with no blocks behind it.
    { std::ofstream(dir.path / "huge"); }
    fs::resize_file(dir.path / "huge", kMaxImageFileBytes + 1);
    struct Case {
        std::string path;
        Bytes bytes;
        std::string failure;
    };
    const Case cases[] = {
        {(dir.path / "image.png").string(), png, ""},
        {(dir.path / "empty").string(), {}, ""},
        {dir.path.string(), {}, ""},
        {(dir.path / "missing.png").string(), {}, "Unable to open file"},
        {(dir.path / "fifo").string(), {}, "not a regular file"},
        {"/dev/zero", {}, "not a regular file"},
        {(dir.path / "huge").string(),
         {},
         "file too large: " + std::to_string(kMaxImageFileBytes + 1) + " bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ImageFileBytes file = readImageFile(c.path);
        EXPECT_EQ(file.failure, c.failure);
        EXPECT_TRUE(file.bytes == c.bytes);
    }
}

} // namespace

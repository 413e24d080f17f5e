// A texture file swapped at the moment its one read ends: the load's check,
// hash and decoders all use the bytes read, so the result is the one the
// first bytes give, whatever the path holds afterwards. The swap is made by a
// stand-in for the C library's close(), defined here: when the file the test
// names is closed, another file is renamed over its path first. A FIFO left
// there would block any decoder that opened the path again (the harness's
// time limit ends such a run), a tiny TGA declaring 16384 x 16384 would
// bypass the check, other content would change the texels and the hash.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gl_test_support.h"
#include "record/session_hash.h"
#include "render/texture_library.h"
#include "stdout_capture.h"
#include "texture_levels.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = VELDRUNE_RENDER_TEST_DATA;
const std::string kSamples = VELDRUNE_IMAGE_SAMPLES;

// The swap the stand-in makes: when `watched` is closed, `replacement` is
// renamed over it, once.
struct Swap {
    std::string watched;
    std::string replacement;
    int made = 0;
};
Swap* armedSwap = nullptr;

std::string openedPath(int fd) {
    std::array<char, 4096> target{};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), target.data(), target.size() - 1);
    return length > 0 ? std::string(target.data(), static_cast<std::size_t>(length)) : "";
}

std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// 18 bytes: an uncompressed true-colour TGA header declaring 16384 x 16384
// at 32 bits, and no pixels.
std::vector<unsigned char> hugeTgaHeader() {
    std::vector<unsigned char> header(18, 0);
    header[2] = 2;
    header[12] = header[14] = 0x00;
    header[13] = header[15] = 0x40;
    header[16] = 32;
    return header;
}

} // namespace

// The stand-in for close(): makes the armed swap, then closes through the
// system call itself.
extern "C" int close(int fd) {
    if (armedSwap != nullptr && armedSwap->made == 0 && openedPath(fd) == armedSwap->watched) {
        if (std::rename(armedSwap->replacement.c_str(), armedSwap->watched.c_str()) == 0) {
            ++armedSwap->made;
        }
    }
    return static_cast<int>(syscall(SYS_close, fd));
}

namespace {

class TextureSwapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        makeTestContextCurrent();
        letSoilUploadTightRows();
        std::string pattern = ::testing::TempDir() + "texture-swap-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = fs::canonical(pattern).string() + "/";
    }
    void TearDown() override {
        armedSwap = nullptr;
        fs::remove_all(dir);
    }

    void expectEachSwapLoadsAs(const std::vector<unsigned char>& first, GLuint want) {
        enum class Kind { fifo, hugeTga, otherImage };
        const struct {
            const char* name;
            Kind kind;
        } cases[] = {
            {"a FIFO", Kind::fifo},
            {"an 18-byte TGA declaring 16384 x 16384", Kind::hugeTga},
            {"another image", Kind::otherImage},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string path = dir + "image";
            const std::string replacement = dir + "replacement";
            writeBytes(path, first);
            switch (c.kind) {
            case Kind::fifo:
                ASSERT_EQ(mkfifo(replacement.c_str(), 0600), 0);
                break;
            case Kind::hugeTga:
                writeBytes(replacement, hugeTgaHeader());
                break;
            case Kind::otherImage:
                writeBytes(replacement, readBytes(kData + "/green-6x3.png"));
                break;
            }
            Swap swap{path, replacement};
            armedSwap = &swap;
            TextureLibrary library;
            StdoutCapture capture;
            const std::unique_ptr<TextureLoadWork> work = library.startLoad(path, "swapped");
            prepareLoad(*work);
            const TextureLoadResult result = library.finishLoad(*work);
            armedSwap = nullptr;
            EXPECT_EQ(capture.text(), "");
            ASSERT_EQ(swap.made, 1) << "the file was not swapped";
            struct stat status {};
            ASSERT_EQ(lstat(path.c_str(), &status), 0);
            EXPECT_EQ(S_ISFIFO(status.st_mode), c.kind == Kind::fifo);
            ASSERT_NE(result.id, 0u) << result.failure;
            EXPECT_EQ(result.contentHash, hashBytes(first.data(), first.size()));
            expectSameLevels(result.id, want);
            fs::remove(path);
        }
    }

    std::string dir;
};

// For a file each decoder reads: SOIL, the second decoder (from memory, and
// fed as the file is read), our PNG, TGA and Radiance decoders.
TEST_F(TextureSwapTest, FileSwappedAfterItsReadLoadsAsItsFirstBytes) {
    for (const std::string& original :
         {kData + "/photo-613x457.jpg", kSamples + "/variant-progressive.jpg",
          kSamples + "/variant-16bit-alpha.png", kData + "/photo-alpha-129x67.png",
          kData + "/photo-127x131.tga", kSamples + "/radiance.hdr"}) {
        SCOPED_TRACE(original);
        const std::vector<unsigned char> first = readBytes(original);
        ASSERT_FALSE(first.empty());
        // The texture of the first bytes, loaded where nothing swaps them.
        writeBytes(dir + "kept", first);
        TextureLibrary reference;
        const GLuint want = reference.load(dir + "kept", "kept");
        ASSERT_NE(want, 0u);
        expectEachSwapLoadsAs(first, want);
    }
}

} // namespace

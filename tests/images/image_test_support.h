#pragma once

// What the image tests share: byte helpers, SOIL's decoders, and the safety
// check every input must pass. The samples are tools/fuzz/make-samples.sh's,
// under tests/fuzz/samples; the saved fuzzer inputs under tests/fuzz/regressions.

#include "images/fallback_decoder.h"
#include "images/image_check.h"

#include <SOIL/SOIL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace imagetest {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

inline const fs::path kSamples = VELDRUNE_IMAGE_SAMPLES;
inline const fs::path kRegressions = VELDRUNE_IMAGE_REGRESSIONS;
inline const std::string kUnknownType = "Image not of any known type, or corrupt";

inline Bytes readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline Bytes sample(const std::string& name) {
    Bytes bytes = readFile(kSamples / name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

inline void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline void putLE(Bytes& b, std::size_t at, int count, std::uint32_t value) {
    for (int i = 0; i < count; ++i) {
        b.at(at + static_cast<std::size_t>(i)) = static_cast<unsigned char>(value >> (8 * i));
    }
}

inline void putBE(Bytes& b, std::size_t at, int count, std::uint32_t value) {
    for (int i = 0; i < count; ++i) {
        b.at(at + static_cast<std::size_t>(i)) =
            static_cast<unsigned char>(value >> (8 * (count - 1 - i)));
    }
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline void append(Bytes& b, const std::string& text) {
    b.insert(b.end(), text.begin(), text.end());
}

inline std::size_t find(const Bytes& b, const std::string& text) {
    const auto at =
        std::search(b.begin(), b.end(), text.begin(), text.end(), [](unsigned char byte, char c) {
            return byte == static_cast<unsigned char>(c);
        });
    EXPECT_NE(at, b.end()) << text;
    return static_cast<std::size_t>(at - b.begin());
}

// A private directory, removed with everything in it.
struct TempDir {
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "image-check-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

struct Decoded {
    bool loaded = false;
    int width = 0;
    int height = 0;
    int channels = 0;
    std::string text;
};

// SOIL's own texture call hands over uninitialised size variables; a
// non-zero start shows a decoder that succeeds without setting them.
constexpr int kUnsetSide = 0x7fff;

inline Decoded finish(unsigned char* pixels, int width, int height, int channels) {
    Decoded d{pixels != nullptr, width, height, channels, SOIL_last_result()};
    SOIL_free_image_data(pixels);
    return d;
}

inline Decoded decodeMemory(const Bytes& b) {
    int w = kUnsetSide, h = kUnsetSide, c = 0;
    unsigned char* p =
        SOIL_load_image_from_memory(b.data(), static_cast<int>(b.size()), &w, &h, &c, 0);
    return finish(p, w, h, c);
}

inline Decoded decodeFile(const fs::path& path) {
    int w = kUnsetSide, h = kUnsetSide, c = 0;
    unsigned char* p = SOIL_load_image(path.c_str(), &w, &h, &c, 0);
    return finish(p, w, h, c);
}

inline void expectSizeInLimits(const Decoded& d, const std::string& label) {
    EXPECT_GT(d.width, 0) << label;
    EXPECT_GT(d.height, 0) << label;
    EXPECT_LE(std::uint64_t(d.width) * std::uint64_t(d.height), kMaxImagePixels) << label;
}

// What must hold for any input: both checks agree; when they accept, SOIL
// decodes from memory and from the file without crashing, and so does the
// second decoder where SOIL fails, as the texture library does; a decoded
// image has a size inside the limits. Returns the checks' reason for
// refusing ("" when they accept).
inline std::string expectSafe(const Bytes& bytes, const fs::path& file, const std::string& label) {
    const std::string reason = imageDataRejection(bytes.data(), bytes.size());
    EXPECT_EQ(imageFileRejection(file.string()), reason) << label;
    if (!reason.empty()) {
        return reason;
    }
    for (const Decoded& d : {decodeMemory(bytes), decodeFile(file)}) {
        if (d.loaded) {
            expectSizeInLimits(d, label);
            continue;
        }
        for (const FallbackImage& f :
             {decodeFallbackData(bytes.data(), bytes.size()), decodeFallbackFile(file.string())}) {
            if (f.decoded()) {
                expectSizeInLimits({true, f.width, f.height, f.channels, ""}, label);
                EXPECT_EQ(f.pixels.size(),
                          std::size_t(f.width) * std::size_t(f.height) * std::size_t(f.channels))
                    << label;
            }
        }
    }
    return reason;
}

} // namespace imagetest

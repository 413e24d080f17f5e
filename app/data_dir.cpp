#include "app/data_dir.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "physics/constants.h"

namespace {

bool isRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string defaultTexturePathFor(const std::string& executablePath) {
    if (isRegularFile(kDefaultClothTexture) || executablePath.empty()) {
        return kDefaultClothTexture;
    }
    const std::filesystem::path installed = std::filesystem::path(executablePath).parent_path() /
                                            VELDRUNE_DATA_FROM_BIN / kDefaultClothTexture;
    if (!installed.is_absolute() || !isRegularFile(installed.string())) {
        return kDefaultClothTexture;
    }
    return installed.lexically_normal().string();
}

std::string defaultTexturePath() {
    // The kernel's record of the running executable: unlike argv[0] it is an
    // absolute path whatever folder or PATH entry the program was started from.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return defaultTexturePathFor(error ? std::string() : self.string());
}

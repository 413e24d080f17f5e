#include "ui/texture_name.h"

#include <gtest/gtest.h>

TEST(TextureName, DropsDirectoryAndLastExtension) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"/home/me/cloth.old.jpg", "cloth.old"},
        {"/data/my.dir/plain", "plain"},
        {"/a/cloth.jpg", "cloth"},
        {"/b/c/cloth.png", "cloth"},
        {"cloth.jpg", "cloth"},
        {"plain", "plain"},
        {"/x/with space/é.png", "é"},
        {"/x/back\\slash.png", "back\\slash"},
        {"/x/trailing.", "trailing"},
        {"/x/.png", ""},
        {"/x/dir/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textureNameFromPath(c.path), c.name) << c.path;
    }
}

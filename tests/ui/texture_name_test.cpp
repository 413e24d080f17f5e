/*
 * Pins down how a file path becomes a texture name and how the menu's list settles clashes between
 * files that yield the same name.
 */
#include "ui/texture_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(TextureName, DropsDirectoryAndLastExtension) {
    struct Case {
        const char* path;
        const char* name;
    };
    // Only a dot after the last slash starts an extension, so my.dir stays out of it; a backslash
    // is an ordinary character, and the name may come out empty.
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

// Numbered names skip those already taken, whichever file holds them.
TEST(TextureName, DifferentFileUnderTakenNamesGetsTheFirstFreeNumber) {
    TextureMenuNames names;
    names.add("/a/cloth.jpg", "cloth");
    // The gap at 3 tells the first free number from one past the highest, which would be 5.
    const std::set<std::string> taken = {"cloth", "cloth (2)", "cloth (4)"};
    const auto isTaken = [&taken](const std::string& name) { return taken.count(name) > 0; };
    EXPECT_EQ(names.choose("/c/cloth.png", isTaken).name, "cloth (3)");
    // Still unlisted on a second call: choosing a name does not add it.
    EXPECT_FALSE(names.choose("/c/cloth.png", isTaken).listed);
    // A listed path keeps its own name even though isTaken reports it as taken.
    const TextureChoice again = names.choose("/a/cloth.jpg", isTaken);
    EXPECT_EQ(again.name, "cloth");
    EXPECT_TRUE(again.listed);
}

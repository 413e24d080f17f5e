#pragma once
// A folder of the test's own: made with mkdtemp under GoogleTest's temp
// folder, removed with all it holds when the object goes (a fixture member or
// a local of the test body: at the end of the test). Two suites run side by
// side never write the same name.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

struct TestFolder {
    TestFolder() {
        std::string pattern = ::testing::TempDir() + "veldrune-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        }
        path = pattern;
    }
    ~TestFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
        if (error) {
            ADD_FAILURE() << "cannot remove " << path << ": " << error.message();
        }
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // NAME inside the folder, as a string for the C file functions.
    std::string file(const std::string& name) const { return (path / name).string(); }

    std::filesystem::path path;
};

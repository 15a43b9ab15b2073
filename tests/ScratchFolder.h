#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// The test program's own folder below the system's temporary folder, made on
// first use and removed when the program ends: tests write nowhere else,
// whatever folder the program is started from.
inline const std::string& ScratchFolder() {
    struct Folder {
        Folder() {
            path = (std::filesystem::temp_directory_path() / ("tq_test_" + std::to_string(getpid()))).string() + "/";
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::string path;
    };
    static const Folder folder;
    return folder.path;
}

// A path in the scratch folder for the running test: its suite and name,
// then the file's name.
inline std::string ScratchPath(const std::string& file) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = info ? std::string(info->test_suite_name()) + "_" + info->name() + "_" : std::string();
    return ScratchFolder() + test + file;
}

#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchFolder.h"

// Runs a build-time tool with its arguments, its output going to the test's
// scratch folder; true when it ended with status 0.
inline bool RunTool(const std::string& command) {
    return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

// A fresh folder in the running test's scratch space.
inline std::string ToolFolder(const std::string& name) {
    const std::string path = ScratchPath(name) + "/";
    std::filesystem::create_directories(path);
    return path;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the files in a folder, sorted.
inline std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            names.push_back(std::filesystem::relative(entry.path(), folder).string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Expects two folders to hold the same files with the same bytes.
inline void ExpectSameFolders(const std::string& a, const std::string& b) {
    const std::vector<std::string> names = FilesIn(a);
    ASSERT_EQ(names, FilesIn(b));
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        EXPECT_TRUE(ReadAll(a + name) == ReadAll(b + name)) << name << " differs between two runs";
    }
}

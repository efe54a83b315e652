/*
 * Gives the engine a content folder of its own for as long as the object lives. The constructor
 * remembers the current folder, creates a new one and clears the content cache; the destructor
 * switches back and clears the cache again before it deletes the files.
 */
#pragma once
// A throw-away content folder for one test; the previous folder and a clean content cache come back.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/ContentLoader.h"
#include "engine/core/Paths.h"

namespace testsupport {

class TempContentDir {
public:
    TempContentDir() : saved_(engine::contentDir()) {
        // Together with the process id this keeps names apart, both within one program and between
        // test processes running side by side.
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("motostunt-content-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        put("README.md", "test content\n");
        engine::setContentDir(dir_);
        engine::clearContentCache();
    }
    ~TempContentDir() {
        engine::setContentDir(saved_);
        engine::clearContentCache();
        // With an error code a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempContentDir(const TempContentDir&) = delete;

    void put(const std::string& relative, const std::string& text) const {
        const auto file = dir_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path saved_;
    std::filesystem::path dir_;
};

}  // namespace testsupport

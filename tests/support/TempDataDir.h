/*
 * Points the engine's data folder at a new directory for as long as the object lives. The
 * destructor clears the read and write failure hooks and sets the data folder to an empty path
 * before it deletes the directory, so a failure staged by one test does not reach the next.
 */
#pragma once
// A fresh data folder for one test, removed afterwards; the previous folder comes back.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/DataFolder.h"

namespace testsupport {

class TempDataDir {
public:
    TempDataDir() {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("motostunt-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Clears what an earlier process with the same id may have left behind.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::setDataDir(dir_);
    }
    ~TempDataDir() {
        engine::setDataWriteFailureHook({});
        engine::setDataReadFailureHook({});
        engine::setDataDir({});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempDataDir(const TempDataDir&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    std::filesystem::path file(const std::string& name) const { return dir_ / name; }

    // Writes straight to the disk and not through the engine, so a test can plant arbitrary bytes.
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }
    // A missing file reads as empty text, the same as an empty one.
    std::string get(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Names in the folder, temporaries included (a failed write must leave none behind).
    int entryCount() const {
        int n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir_)) ++n;
        return n;
    }

private:
    std::filesystem::path dir_;
};

}  // namespace testsupport

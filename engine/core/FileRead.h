#pragma once
// Reading a small file whole, as content loaders do: one open, one status and one read. A scene
// pulls in dozens of small files, for which a stream and a string stream cost more than the read.
#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

enum class FileRead { Ok, Unreadable, TooLarge };

// Unreadable also covers what is not a regular file: opened without blocking, a pipe left where a
// file should be is refused rather than waited on. A file above maxBytes is refused unread, its
// size in `size`.
FileRead readSmallFile(const std::filesystem::path& file, std::uint64_t maxBytes, std::string& text,
                       std::uint64_t* size = nullptr);

}  // namespace engine

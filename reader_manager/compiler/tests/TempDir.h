// A fresh directory per test, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// Each instance makes a new folder under the system temp directory, named from two random_device
// draws. The destructor deletes the folder and everything in it, and a failure to delete does not
// throw.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() /
               ("rdx_compiler_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
    // Opens in binary, so bytes are written without line-end translation, and an existing file is
    // replaced. The full path is returned.
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream f(File(name), std::ios::binary);
        f << bytes;
        return File(name);
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(path / name); }
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    static std::string Read(const std::string& file) {
        std::ifstream f(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

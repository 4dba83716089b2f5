// A small file system that is full, for tests of writes the disk refuses: a
// 64 KiB tmpfs mounted over a fresh folder, given the files a test needs
// there, then filled up to the last byte. Mounting needs the right to (root
// or CAP_SYS_ADMIN); without it `ready()` is false and `reason()` says why.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace lasmira::test {

class FullDisk {
public:
    FullDisk(const std::filesystem::path& dir, const std::map<std::string, std::string>& files)
        : dir_(dir) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        std::filesystem::create_directories(dir_, ec);
        if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
            reason_ = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        // A name ending in '/' is a folder.
        for (const auto& [name, bytes] : files) {
            if (name.ends_with('/'))
                std::filesystem::create_directories(dir_ / name, ec);
            else
                std::ofstream(dir_ / name, std::ios::binary) << bytes;
        }
        // Fill the rest through unbuffered writes until the disk refuses.
        std::FILE* filler = std::fopen((dir_ / "filler").c_str(), "wb");
        if (!filler) {
            reason_ = "cannot create the filler file";
            return;
        }
        std::setvbuf(filler, nullptr, _IONBF, 0);
        const std::vector<char> block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        while (std::fwrite(block.data(), 1, 1, filler) == 1) {
        }
        std::fclose(filler);
        ready_ = true;
    }
    ~FullDisk() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool ready() const { return ready_; }
    const std::string& reason() const { return reason_; }
    std::filesystem::path path(const std::string& name) const { return dir_ / name; }
    std::string read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    std::filesystem::path dir_;
    bool mounted_ = false, ready_ = false;
    std::string reason_;
};

}  // namespace lasmira::test

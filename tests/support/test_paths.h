// Paths of the build products that tests load or run.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

namespace testpaths {

inline std::filesystem::path AddInLibrary() {
    return std::filesystem::path(ADDIN_BINARY_DIR) / "bin" / "libQX_Quavistar480_RCD_OXL.so";
}
inline std::filesystem::path HostProgram() { return std::filesystem::path(ADDIN_BINARY_DIR) / "bin" / "addin-host"; }

// A fresh, empty folder under the system's temporary folder, removed by the
// destructor.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "addin-test-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The whole content of a file ("" when it cannot be read).
inline std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a folder holds: each entry's name with its bytes and time of last
// change, to show that nothing in it was created, changed or removed.
using FolderSnapshot = std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>;
inline FolderSnapshot Snapshot(const std::filesystem::path& folder) {
    FolderSnapshot files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        files[e.path().filename().string()] = {FileBytes(e.path()), std::filesystem::last_write_time(e.path())};
    }
    return files;
}

// Makes a socket file under `name` (bound, then closed: the file stays);
// false, with errno, when it cannot.
inline bool MakeSocketFile(const std::filesystem::path& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.string().size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::strcpy(address.sun_path, name.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return bound;
}

}  // namespace testpaths

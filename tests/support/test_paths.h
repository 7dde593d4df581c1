// Paths of the build products that tests load or run.
#pragma once

#include <filesystem>
#include <string>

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

}  // namespace testpaths

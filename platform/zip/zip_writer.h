// A ZIP archive writer (PKZIP format): create an archive at a path, add
// files under entry names, close. Entries are deflated, except files whose
// extension marks them as compressed already (".zip", ".zoo", ".arc",
// ".lzh", ".arj", ".gz", ".tgz"), which are stored.
#pragma once

#include <filesystem>
#include <string>

namespace plat {

class ZipWriter {
public:
    // Creates the archive, replacing a file of that name. Throws
    // vcl::Exception when it cannot be created.
    explicit ZipWriter(const std::filesystem::path& archive);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds the file at `source` as `entryName`. Throws vcl::Exception when
    // the file cannot be read or the entry cannot be written.
    void AddFile(const std::filesystem::path& source, const std::string& entryName);

    // Finishes the archive; further adds fail. Called by the destructor too.
    void Close();

    size_t EntryCount() const { return entries_; }

    // True for the extensions that are stored without compression.
    static bool IsStoredExtension(const std::filesystem::path& name);

private:
    void* zip_ = nullptr;
    std::filesystem::path path_;
    size_t entries_ = 0;
};

}  // namespace plat

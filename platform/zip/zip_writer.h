// A ZIP archive writer (PKZIP format): create an archive at a path, add
// files under entry names, close. Entries are deflated, except files whose
// extension marks them as compressed already (".zip", ".zoo", ".arc",
// ".lzh", ".arj", ".gz", ".tgz"), which are stored. The archive is written
// into a new file beside its place, which takes the place, synced, when the
// archive is finished: until then a file under the name stays as it was,
// and an archive that could not be finished leaves nothing.
#pragma once

#include <filesystem>
#include <string>

namespace plat {

class ZipWriter {
public:
    // Starts the archive, which replaces a file of that name when it is
    // finished. Throws vcl::Exception when it cannot be created.
    explicit ZipWriter(const std::filesystem::path& archive);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds the file at `source` as `entryName`. Throws vcl::Exception when
    // the file cannot be read or the entry cannot be written.
    void AddFile(const std::filesystem::path& source, const std::string& entryName);

    // Finishes the archive and puts it in place; further adds fail. Called by
    // the destructor too. Throws vcl::Exception, leaving nothing, when the
    // archive cannot be finished or put in place.
    void Close();

    size_t EntryCount() const { return entries_; }

    // True for the extensions that are stored without compression.
    static bool IsStoredExtension(const std::filesystem::path& name);

private:
    void* zip_ = nullptr;
    std::filesystem::path path_;
    std::filesystem::path work_;  // the file beside path_ that the archive is written into
    size_t entries_ = 0;
};

}  // namespace plat

/*
 * Writes a ZIP through minizip into a work file beside the target. AddFile reads each source into
 * memory and writes it as one stored or deflated entry. Close finishes the archive, syncs the work
 * file, renames it over the target and syncs the folder. Any failure before the rename deletes the
 * work file. The destructor calls Close and swallows its exceptions.
 */
#include "zip/zip_writer.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "files/files.h"
#include "vcl/exception.h"

namespace plat {
namespace {

zip_fileinfo InfoFor(const std::filesystem::path& source) {
    zip_fileinfo info{};
    struct stat st {};
    // When stat fails, the entry is stamped with the current time. tm_year gets 1900 added to make
    // it the calendar year.
    std::time_t t = ::stat(source.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    info.tmz_date.tm_sec = local.tm_sec;
    info.tmz_date.tm_min = local.tm_min;
    info.tmz_date.tm_hour = local.tm_hour;
    info.tmz_date.tm_mday = local.tm_mday;
    info.tmz_date.tm_mon = local.tm_mon;
    info.tmz_date.tm_year = local.tm_year + 1900;
    return info;
}

}  // namespace

bool ZipWriter::IsStoredExtension(const std::filesystem::path& name) {
    std::string ext = name.extension().string();
    // The extension is lower-cased first, so ".ZIP" is stored too.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    static const char* const stored[] = {".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};
    return std::any_of(std::begin(stored), std::end(stored), [&](const char* s) { return ext == s; });
}

ZipWriter::ZipWriter(const std::filesystem::path& archive) : path_(archive) {
    FileHandle work = CreateBeside(archive, 0666, work_);
    if (!work) throw vcl::Exception("Cannot create the archive " + archive.string() + ": " + std::strerror(errno));
    work.Close();
    // The work file is created and closed first; minizip then reopens it by name.
    zip_ = zipOpen64(work_.c_str(), APPEND_STATUS_CREATE);
    if (!zip_) {
        ::unlink(work_.c_str());
        throw vcl::Exception("Cannot create the archive " + archive.string());
    }
}

ZipWriter::~ZipWriter() {
    try {
        Close();
    } catch (...) {
    }
}

void ZipWriter::AddFile(const std::filesystem::path& source, const std::string& entryName) {
    if (!zip_) throw vcl::Exception("The archive " + path_.string() + " is closed");
    std::ifstream in(source, std::ios::binary);
    if (!in) throw vcl::Exception("Cannot read " + source.string());
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw vcl::Exception("Cannot read " + source.string());

    zip_fileinfo info = InfoFor(source);
    // The entry name's extension decides storing, not the source path's.
    const bool store = IsStoredExtension(entryName);
    int rc = zipOpenNewFileInZip3_64(zip_, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     store ? 0 : Z_DEFLATED, store ? 0 : Z_DEFAULT_COMPRESSION, 0,
                                     -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                     data.size() >= 0xffffffffu ? 1 : 0);
    if (rc == ZIP_OK && !data.empty())
        rc = zipWriteInFileInZip(zip_, data.data(), static_cast<unsigned>(data.size()));
    // The entry is closed whatever rc was; either failure throws, and entries_ counts only entries
    // added without error.
    int closeRc = zipCloseFileInZip(zip_);
    if (rc != ZIP_OK || closeRc != ZIP_OK)
        throw vcl::Exception("Cannot add " + entryName + " to the archive " + path_.string());
    ++entries_;
}

void ZipWriter::Close() {
    if (!zip_) return;
    const int rc = zipClose(zip_, nullptr);
    // Cleared at once, so a second Close returns early and AddFile throws.
    zip_ = nullptr;
    // A minizip error without an errno value is reported as EIO.
    int error = rc == ZIP_OK ? 0 : rc == ZIP_ERRNO && errno ? errno : EIO;
    if (!error) {
        FileHandle work(::open(work_.c_str(), O_RDONLY | O_CLOEXEC));
        // The data is synced before the rename so it is on disk before it takes the archive's
        // name.
        if (!work || ::fsync(work.Get()) != 0) error = errno;
    }
    if (!error && ::rename(work_.c_str(), path_.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(work_.c_str());
        throw vcl::Exception("Cannot finish the archive " + path_.string() + ": " + std::strerror(error));
    }
    // The archive is already in place here, so this failure leaves it.
    if (const int synced = SyncFolder(path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".")))
        throw vcl::Exception("The archive " + path_.string() + " was written, but its folder could not be synced: " +
                             std::strerror(synced));
}

}  // namespace plat

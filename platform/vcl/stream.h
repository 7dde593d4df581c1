// The component library's byte streams, as far as the add-in uses them: an
// abstract stream with read, write and seek, and a stream in memory.
// A stream may transfer fewer bytes than asked; callers compare the counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

enum class TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;

    // Number of bytes read or written.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // The new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    int64_t GetSize();
};

// A growable stream in memory.
class TMemoryStream : public TStream {
public:
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    const std::vector<uint8_t>& Bytes() const { return data_; }
    std::string Text() const { return std::string(data_.begin(), data_.end()); }
    void Clear() { data_.clear(); position_ = 0; }

private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
};

}  // namespace vcl

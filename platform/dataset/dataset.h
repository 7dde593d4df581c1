// The component library's data set, as far as the add-in and the host use
// it: a cursor over records with named fields. The host hands its lists to
// the add-in as data sets; the add-in walks them from the first record to
// the last and reads fields by name.
//
// TMemDataSet is a data set held in memory: the host builds its lists with
// it, and tests use it as a fixture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "vcl/exception.h"

namespace vcl {

// A field value: null, integer, floating point or text.
using TFieldValue = std::variant<std::monostate, int64_t, double, std::u16string>;

class TDataSet;

// One field of the current record. A field object stays valid as long as its
// data set; its value follows the data set's current record.
class TField {
public:
    TField(TDataSet* owner, int index, std::u16string name) : owner_(owner), index_(index), name_(std::move(name)) {}

    const std::u16string& FieldName() const { return name_; }
    bool IsNull() const;
    // Conversions as the component library makes them: null gives 0 or an
    // empty text; a text that is no number raises EDatabaseError.
    std::u16string AsString() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    const TFieldValue& Value() const;

private:
    TDataSet* owner_;
    int index_;
    std::u16string name_;
};

class TDataSet {
public:
    TDataSet() = default;
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;
    virtual ~TDataSet();

    virtual void First() = 0;
    virtual void Next() = 0;
    // True when the cursor stands behind the last record (at once for an
    // empty data set).
    virtual bool Eof() const = 0;
    virtual int RecordCount() const = 0;
    // Number of the current record, from 1; 0 past the end or when empty.
    virtual int RecNo() const = 0;

    // A bookmark keeps the current record so that a walk can return to it.
    using TBookmark = void*;
    virtual TBookmark GetBookmark() = 0;
    virtual void GotoBookmark(TBookmark bookmark) = 0;
    virtual void FreeBookmark(TBookmark bookmark) = 0;

    // Controls bound to the data set do not follow the cursor while they are
    // disabled; calls nest.
    void DisableControls() { ++disabled_; }
    void EnableControls() {
        if (disabled_ > 0) --disabled_;
    }
    bool ControlsDisabled() const { return disabled_ > 0; }

    // The field of that name (names match without regard to ASCII case);
    // raises EDatabaseError naming the field when there is none.
    TField* FieldByName(const std::u16string& name);
    // The same, null when there is none.
    TField* FindField(const std::u16string& name);
    int FieldCount() const { return static_cast<int>(fields_.size()); }

    // The value of field `index` in the current record (null past the end).
    virtual const TFieldValue& FieldValue(int index) const = 0;

protected:
    void DefineFields(const std::vector<std::u16string>& names);

private:
    std::vector<TField*> fields_;
    int disabled_ = 0;
};

// A data set over records kept in memory.
class TMemDataSet : public TDataSet {
public:
    explicit TMemDataSet(std::vector<std::u16string> fieldNames);
    ~TMemDataSet() override;

    void AppendRecord(std::vector<TFieldValue> values);
    void Clear();

    void First() override { current_ = 0; }
    void Next() override {
        if (current_ < records_.size()) ++current_;
    }
    bool Eof() const override { return current_ >= records_.size(); }
    int RecordCount() const override { return static_cast<int>(records_.size()); }
    int RecNo() const override { return Eof() ? 0 : static_cast<int>(current_) + 1; }
    TBookmark GetBookmark() override { return new size_t(current_); }
    void GotoBookmark(TBookmark bookmark) override {
        if (bookmark) current_ = std::min(*static_cast<size_t*>(bookmark), records_.size());
    }
    void FreeBookmark(TBookmark bookmark) override { delete static_cast<size_t*>(bookmark); }
    const TFieldValue& FieldValue(int index) const override;

private:
    size_t width_;
    std::vector<std::vector<TFieldValue>> records_;
    size_t current_ = 0;
};

// A failure of the data-access layer (unknown field, bad conversion).
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace vcl

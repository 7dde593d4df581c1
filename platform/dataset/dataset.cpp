/*
 * Fields hold no value: each accessor asks the owning dataset's FieldValue for its column in the
 * current record and converts the variant's alternative, parsing text strictly and raising
 * EDatabaseError on bad or out-of-range input. TDataSet owns and deletes its TField objects;
 * TMemDataSet keeps records as value vectors padded to the field count.
 */
#include "dataset/dataset.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "text/utf.h"

namespace vcl {
namespace {

// Folds only ASCII a-z, so names differing in the case of any other letter compare unequal.
bool SameNameIgnoringCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - u'a' + u'A');
        if (x != y) return false;
    }
    return true;
}

// A function-local static, so the reference FieldValue returns for missing positions stays valid.
const TFieldValue& NullValue() {
    static const TFieldValue null;
    return null;
}

std::u16string NumberText(double v) {
    char buf[64];
    // %.15g keeps at most 15 significant digits, e.g. 0.1 prints as 0.1 and 1e20 as 1e+20.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return plat::ToUtf16(buf);
}

}  // namespace

bool TField::IsNull() const { return std::holds_alternative<std::monostate>(Value()); }

const TFieldValue& TField::Value() const { return owner_->FieldValue(index_); }

std::u16string TField::AsString() const {
    const TFieldValue& v = Value();
    if (auto* i = std::get_if<int64_t>(&v)) return plat::ToUtf16(std::to_string(*i));
    if (auto* d = std::get_if<double>(&v)) return NumberText(*d);
    if (auto* s = std::get_if<std::u16string>(&v)) return *s;
    return {};
}

int64_t TField::AsLargeInt() const {
    const TFieldValue& v = Value();
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    // Doubles round half away from zero, e.g. 2.5 gives 3 and -2.5 gives -3.
    if (auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(std::llround(*d));
    if (auto* s = std::get_if<std::u16string>(&v)) {
        std::string text = plat::ToUtf8(*s);
        char* end = nullptr;
        errno = 0;
        long long n = std::strtoll(text.c_str(), &end, 10);
        // Text must be a whole base-10 number: "12x" leaves end at 'x' and raises, as do empty
        // text and a value beyond long long.
        if (text.empty() || !end || *end != '\0' || errno == ERANGE)
            throw EDatabaseError("'" + text + "' is not a valid integer value for field '" + plat::ToUtf8(name_) + "'");
        return n;
    }
    // Null gives 0 rather than raising.
    return 0;
}

int32_t TField::AsInteger() const {
    int64_t n = AsLargeInt();
    // The 64-bit value is range-checked, not truncated, e.g. 3000000000 raises.
    if (n < INT32_MIN || n > INT32_MAX)
        throw EDatabaseError("value " + std::to_string(n) + " of field '" + plat::ToUtf8(name_) +
                             "' is out of the integer range");
    return static_cast<int32_t>(n);
}

double TField::AsFloat() const {
    const TFieldValue& v = Value();
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* s = std::get_if<std::u16string>(&v)) {
        std::string text = plat::ToUtf8(*s);
        char* end = nullptr;
        double d = std::strtod(text.c_str(), &end);
        // Partial parses such as "1.5kg" raise; empty text raises too.
        if (text.empty() || !end || *end != '\0')
            throw EDatabaseError("'" + text + "' is not a valid floating point value for field '" +
                                 plat::ToUtf8(name_) + "'");
        return d;
    }
    return 0.0;
}

TDataSet::~TDataSet() {
    for (TField* f : fields_) delete f;
}

void TDataSet::DefineFields(const std::vector<std::u16string>& names) {
    for (TField* f : fields_) delete f;
    fields_.clear();
    // Each field gets its position as index, which FieldValue later uses as the column.
    for (size_t i = 0; i < names.size(); ++i) fields_.push_back(new TField(this, static_cast<int>(i), names[i]));
}

TField* TDataSet::FindField(const std::u16string& name) {
    for (TField* f : fields_)
        if (SameNameIgnoringCase(f->FieldName(), name)) return f;
    return nullptr;
}

TField* TDataSet::FieldByName(const std::u16string& name) {
    TField* f = FindField(name);
    if (!f) throw EDatabaseError("Field '" + plat::ToUtf8(name) + "' not found");
    return f;
}

TMemDataSet::TMemDataSet(std::vector<std::u16string> fieldNames) : width_(fieldNames.size()) {
    DefineFields(fieldNames);
}

TMemDataSet::~TMemDataSet() = default;

void TMemDataSet::AppendRecord(std::vector<TFieldValue> values) {
    // Missing trailing values become default-constructed values and extra ones are dropped.
    values.resize(width_);
    records_.push_back(std::move(values));
}

void TMemDataSet::Clear() {
    records_.clear();
    // Resets the cursor, so FieldValue answers the null value until records exist again.
    current_ = 0;
}

const TFieldValue& TMemDataSet::FieldValue(int index) const {
    if (current_ >= records_.size() || index < 0 || static_cast<size_t>(index) >= width_) return NullValue();
    return records_[current_][static_cast<size_t>(index)];
}

}  // namespace vcl

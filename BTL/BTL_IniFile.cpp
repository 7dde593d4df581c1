/*
 * Ini-file access in two layers. AIniImp holds the file name and current section, and builds typed
 * reads, writes and section-wide helpers on a few virtual primitives. CWIN_IniFileImp implements
 * those primitives with the plat::Profile calls. AIni owns an implementation and offers a narrower
 * API with UTF-8 keys, and CWIN_IniFile equips it with a CWIN_IniFileImp. Helpers that work on
 * another section switch to it through a CIniImpSection scope, which restores the previous section
 * when it ends. Strings read are capped at kBufferChars - 1 characters, and failed writes raise
 * vcl::Exception naming the file's full path.
 */
#include "BTL_IniFile.h"

#include <algorithm>
#include <limits>

#include "BTL_IDSFile.h"
#include "BTL_StringList.h"
#include "BTL_TextUtil.h"
#include "UTL_STR_UtilitiesW.h"
#include "WIN_IniFileW.h"
#include "lasterror/lasterror.h"
#include "profile/profile.h"
#include "text/utf.h"
#include "vcl/exception.h"
#include "vcl/sysutils.h"

namespace BTL {
namespace {

constexpr size_t kBufferChars = 65535;

// A value of 70000 characters comes back as its first 65534.
std::u16string Cut(std::u16string text) {
    if (text.size() > kBufferChars - 1) text.resize(kBufferChars - 1);
    return text;
}

// Splits at the first '=', so "a=b=c" gives key "a" and value "b=c", both trimmed. A line without
// '=' answers false and is skipped by the callers.
bool SplitLine(const std::u16string& line, std::u16string& key, std::u16string& value) {
    size_t eq = line.find(u'=');
    if (eq == std::u16string::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

}  // namespace

// ---- AIniImp ----

void AIniImp::SetOptions(int32_t a, int32_t b) {
    optionA_ = a;
    optionB_ = b;
}

void AIniImp::SetFileName(const std::u16string& name) {
    fileName_ = name;
    folder_ = FolderOfFile(name);
    size_t cut = name.find_last_of(u"/\\");
    // "C:\x\app.ini" gives the bare name "app.ini"; a name without a separator is its own bare
    // name.
    bareName_ = cut == std::u16string::npos ? name : name.substr(cut + 1);
}

void AIniImp::SetSection(const std::u16string& section) { section_ = section; }

// Existence is judged by keys, so a section present without any keys reports false.
bool AIniImp::SectionExists(const std::u16string& section) {
    CStringList keys;
    ReadSection(section, *keys);
    return keys->Count() > 0;
}

// Key names are compared with SameText.
bool AIniImp::ValueExists(const std::u16string& section, const std::u16string& key) {
    CStringList keys;
    ReadSection(section, *keys);
    const auto& names = keys->Lines();
    return std::any_of(names.begin(), names.end(), [&](const std::u16string& k) { return SameText(k, key); });
}

bool AIniImp::KeyExists(const std::u16string& key) { return ValueExists(section_, key); }

void AIniImp::ReadValues(const std::u16string& section, vcl::TStringList& list) {
    // The scope is needed because ReadString reads the current section, not the argument; without
    // it the values would come from the previously set section.
    CIniImpSection scope(*this, section);
    CStringList keys;
    ReadSection(section, *keys);
    list.Clear();
    // Only the values are added, in key order.
    for (const auto& k : keys->Lines()) list.Add(ReadString(k, u""));
}

void AIniImp::ReadSectionValues(const std::u16string& section, vcl::TStringList& list) {
    CIniImpSection scope(*this, section);
    CStringList keys;
    ReadSection(section, *keys);
    list.Clear();
    for (const auto& k : keys->Lines()) list.Add(k + u"=" + ReadString(k, u""));
}

void AIniImp::ReadKeysAndValues(const std::u16string& section, vcl::TStringList& keys, vcl::TStringList& values) {
    CIniImpSection scope(*this, section);
    keys.Clear();
    values.Clear();
    ReadSection(section, keys);
    for (const auto& k : keys.Lines()) values.Add(ReadString(k, u""));
}

// Keys already present keep their values. For example, lines "a=1" and "b=2" against a section
// holding "A" write only b.
void AIniImp::WriteMissingValues(const std::u16string& section, const vcl::TStringList& lines) {
    CIniImpSection scope(*this, section);
    // The section's keys, sorted without regard to case: a line's key is
    // looked up by halves.
    CSortedStringList present(vcl::TDuplicates::dupIgnore);
    ReadSection(section, *present);
    for (const auto& line : lines.Lines()) {
        std::u16string key, value;
        if (!SplitLine(line, key, value)) continue;
        int at = 0;
        if (!present->Find(key, at)) WriteString(key, value);
    }
}

void AIniImp::WriteSectionValues(const std::u16string& section, const vcl::TStringList& lines) {
    CIniImpSection scope(*this, section);
    // Every line with '=' is written, overwriting any existing value.
    for (const auto& line : lines.Lines()) {
        std::u16string key, value;
        if (SplitLine(line, key, value)) WriteString(key, value);
    }
}

void AIniImp::EraseAll() {
    CStringList sections;
    ReadSections(*sections);
    // Sections are erased one by one; the CWIN version raises at the first failure and leaves the
    // sections after it.
    for (const auto& s : sections->Lines()) EraseSection(s);
}

bool AIniImp::ReadBool(const std::u16string& key, bool defaultValue) {
    // Any nonzero integer reads as true. Text that is not an integer, such as "yes", gives the
    // default.
    return vcl::StrToIntDef(ReadString(key, u""), defaultValue ? 1 : 0) != 0;
}

char AIniImp::ReadChar(const std::u16string& key, char defaultValue) {
    // The default is passed as a one-character string so that a missing key returns it. A present
    // but empty value gives 0. Only the low byte of the first character is kept.
    std::u16string text = ReadString(key, std::u16string(1, static_cast<unsigned char>(defaultValue)));
    return text.empty() ? 0 : static_cast<char>(text[0] & 0xFF);
}

char16_t AIniImp::ReadWideChar(const std::u16string& key, char16_t defaultValue) {
    std::u16string text = ReadString(key, std::u16string(1, defaultValue));
    return text.empty() ? 0 : text[0];
}

int32_t AIniImp::ReadInteger(const std::u16string& key, int32_t defaultValue) {
    // Goes through ReadString, so a value such as "12abc" gives the default.
    return vcl::StrToIntDef(ReadString(key, u""), defaultValue);
}

int64_t AIniImp::ReadInt64(const std::u16string& key, int64_t defaultValue) {
    int64_t value = 0;
    return vcl::TryStrToInt64(ReadString(key, u""), value) ? value : defaultValue;
}

double AIniImp::ReadFloat(const std::u16string& key, double defaultValue) {
    std::u16string text = ReadString(key, u"");
    // These markers map to the largest finite double and its negative, not to infinity.
    if (text == u"+oo") return std::numeric_limits<double>::max();
    if (text == u"-oo") return -std::numeric_limits<double>::max();
    return UTL::StrToFloatDef(text, defaultValue);
}

// Writes "1" or "0", which ReadBool reads back.
void AIniImp::WriteBool(const std::u16string& key, bool value) { WriteString(key, value ? u"1" : u"0"); }
void AIniImp::WriteChar(const std::u16string& key, char c) {
    WriteString(key, std::u16string(1, static_cast<unsigned char>(c)));
}
void AIniImp::WriteWideChar(const std::u16string& key, char16_t c) { WriteString(key, std::u16string(1, c)); }
void AIniImp::WriteInteger(const std::u16string& key, int32_t n) { WriteString(key, IntToText(n)); }
void AIniImp::WriteInt64(const std::u16string& key, int64_t n) { WriteString(key, IntToText(n)); }
void AIniImp::WriteFloat(const std::u16string& key, double x) { WriteString(key, FloatToText(x)); }

// ---- CIniImpSection ----

CIniImpSection::CIniImpSection(AIniImp& imp, const std::u16string& section) : imp_(imp), previous_(imp.Section()) {
    imp_.SetSection(section);
}

CIniImpSection::~CIniImpSection() { imp_.SetSection(previous_); }

// ---- CWIN_IniFileImp ----

uint32_t CWIN_IniFileImp::MakeWritableAndFlush() {
    auto readOnly = plat::ProfileFileIsReadOnly(fileName_);
    // When the read-only state cannot be determined, the flag is cleared anyway. The method
    // answers 0 on success, otherwise the last system error.
    if (!readOnly || *readOnly) {
        if (!plat::ProfileSetReadOnly(fileName_, false)) return plat::GetLastError();
    }
    return Flush() ? 0 : plat::GetLastError();
}

bool CWIN_IniFileImp::Flush() { return plat::ProfileFlush(fileName_); }

// When the state cannot be determined, the file counts as writable.
bool CWIN_IniFileImp::IsReadOnly() { return plat::ProfileFileIsReadOnly(fileName_).value_or(false); }

bool CWIN_IniFileImp::FileExists() { return plat::ProfileFileExists(fileName_); }

bool CWIN_IniFileImp::ValueExists(const std::u16string& section, const std::u16string& key) {
    auto value = plat::ProfileGetString(fileName_, section, key);
    // A key present with an empty value counts as missing here, unlike in the base version.
    return value && !value->empty();
}

void CWIN_IniFileImp::ReadSections(vcl::TStringList& list) {
    CStringsUpdate hold(&list);
    list.Clear();
    for (const auto& name : plat::ProfileSectionNames(fileName_)) list.Add(name);
}

void CWIN_IniFileImp::ReadSection(const std::u16string& section, vcl::TStringList& list) {
    CStringsUpdate hold(&list);
    list.Clear();
    for (const auto& name : plat::ProfileKeyNames(fileName_, section)) list.Add(name);
}

void CWIN_IniFileImp::ReadKeysAndValues(const std::u16string& section, vcl::TStringList& keys,
                                        vcl::TStringList& values) {
    CStringsUpdate holdKeys(&keys);
    CStringsUpdate holdValues(&values);
    keys.Clear();
    values.Clear();
    // One profile call yields the whole section.
    for (const auto& [key, value] : plat::ProfileSectionValues(fileName_, section)) {
        keys.Add(key);
        // As ReadString reads it: nothing under a section without a name.
        values.Add(section.empty() ? std::u16string() : Cut(value));
    }
}

void CWIN_IniFileImp::EraseSection(const std::u16string& section) {
    // With no refusal text, the library's write-error message is raised.
    if (!plat::ProfileDeleteSection(fileName_, section)) RaiseWriteError();
}

bool CWIN_IniFileImp::DeleteKey(const std::u16string& key) {
    // Failure is answered with false rather than raised.
    return plat::ProfileDeleteKey(fileName_, section_, key);
}

int32_t CWIN_IniFileImp::ReadInteger(const std::u16string& key, int32_t defaultValue) {
    // Parsing is left to the profile call instead of StrToIntDef.
    return plat::ProfileGetInt(fileName_, section_, key, defaultValue);
}

std::u16string CWIN_IniFileImp::ReadString(const std::u16string& key, const std::u16string& defaultValue) {
    // With an empty section or key, the file is not read; the default is returned, still capped.
    if (section_.empty() || key.empty()) return Cut(defaultValue);
    auto value = plat::ProfileGetString(fileName_, section_, key);
    return Cut(value ? *value : defaultValue);
}

void CWIN_IniFileImp::WriteString(const std::u16string& key, const std::u16string& value) {
    // ProfileWriteRefusal gives a reason only for a value it refuses; otherwise the message is
    // empty and the general write error follows.
    if (!plat::ProfileWriteString(fileName_, section_, key, value))
        RaiseWriteError(plat::ProfileWriteRefusal(section_, key, value));
}

void CWIN_IniFileImp::RaiseWriteError(const std::u16string& refusal) const {
    std::u16string full = plat::ToUtf16(plat::ProfileFilePath(fileName_));
    // A refused value says why; the file was not touched.
    if (!refusal.empty()) throw vcl::Exception(u"'" + full + u"':\n" + refusal);
    // The library text at kLibTextIniWriteError is filled with the full path.
    throw vcl::Exception(FormatLibText(kLibTextIniWriteError, {full}));
}

// ---- AIni ----

AIni::AIni(std::unique_ptr<AIniImp> imp) : imp_(std::move(imp)) {}
AIni::~AIni() = default;

void AIni::Open(const std::u16string& section, const std::u16string& fileName, const std::u16string& folder) {
    // The folder is joined as given, with no separator added: "dir\" + "a.ini".
    SetSection(section);
    SetFileName(folder + fileName);
}

void AIni::SetFileName(const std::u16string& name) { imp_->SetFileName(name); }
void AIni::SetSection(const std::u16string& section) { imp_->SetSection(section); }
// Returns only the bare name, not the path given to SetFileName.
std::u16string AIni::GetFileName() const { return imp_->BareName(); }
bool AIni::FileExists() { return imp_->FileExists(); }

int32_t AIni::ReadInteger(std::string_view key, int32_t defaultValue) {
    return imp_->ReadInteger(plat::ToUtf16(key), defaultValue);
}

int32_t AIni::ReadHexInteger(std::string_view key, int32_t defaultValue) {
    int32_t value = 0;
    // The read default is "0", so a missing key gives 0. Only text that cannot be parsed as hex
    // gives the caller's default.
    return UTL::TryHexToInt(imp_->ReadString(plat::ToUtf16(key), u"0"), value) ? value : defaultValue;
}

std::u16string AIni::ReadString(std::string_view key, std::string_view defaultValue) {
    return imp_->ReadString(plat::ToUtf16(key), plat::ToUtf16(defaultValue));
}

std::u16string AIni::ReadUnescapedString(std::string_view key, std::string_view defaultValue) {
    // The default is substituted before unescaping, so the default is unescaped too.
    return UTL::UnescapeControlChars(ReadString(key, defaultValue));
}

// ---- CWIN_IniFile ----

namespace {
std::unique_ptr<CWIN_IniFileImp> MakeWinImp(const std::u16string& fileName) {
    auto imp = std::make_unique<CWIN_IniFileImp>();
    imp->SetOptions(0, 0);
    imp->SetFileName(fileName);
    return imp;
}
}  // namespace

CWIN_IniFile::CWIN_IniFile(const std::u16string& fileName) : CWIN_IniFile(fileName, u"") {}

CWIN_IniFile::CWIN_IniFile(const std::u16string& fileName, const std::u16string& section)
    : AIni(MakeWinImp(fileName)), winImp_(static_cast<CWIN_IniFileImp*>(&Imp())) {
    // An empty section argument leaves the implementation's section unchanged.
    if (!section.empty()) SetSection(section);
}

}  // namespace BTL

/*
 * Looks up user-editable texts by number in ini files. The AIDSIni family reads a text by its id
 * directly. AIDSFile reads by index into an owner's id table that ends with -1, building a
 * short-lived CIni for each operation. Its GetText loads every text of the table into a cached
 * list on first use, while GetTextByIndex reads a single key from the file on each call. Changing
 * the file name drops the cache. The library's own file is a lazily built singleton reached
 * through LibTexts; the messages for a missing file or key are themselves looked up there, with
 * built-in defaults.
 */
#include "BTL_IDSFile.h"

#include <unordered_map>

#include "BTL_Paths.h"
#include "UTL_STR_UtilitiesW.h"
#include "WIN_IniFileW.h"
#include "appinfo/appinfo.h"
#include "msgbox/msgbox.h"
#include "profile/profile.h"
#include "text/utf.h"
#include "vcl/exception.h"

namespace BTL {

const int32_t kLibTextIds[] = {
    100000100, 100000101, 100000200, 100000210, 100000330, 100000340, 100000350, 100000360,
    100000400, 100000410, 100000900, 100000901, 100001000, 100001001, 100001500, 100001510,
    100002000, 100003000, 100004000, 100004010, 100005000, 200000000, 200000001, 200000002,
    200000003, 200000004, 200000005, 200000006, 200000007, 200000008, 200000009, 200000010,
    200000011, 200000012, 200011000, 200011010, 200011020, 200011060, 200020000, -1,
};

namespace {
// These defaults are used when the library file lacks the matching key. They are filled through
// FormatText.
const std::u16string kMissingKeyDefault = u"IDS-Key '%s' is missing in File \n'%s'.";
const std::u16string kMissingFileDefault = u"IDS File \n'%s'\n is missing.";

// The application's title as the message box shows it: the executable's
// name without its extension.
std::u16string ApplicationTitle() {
    std::u16string exe = plat::ApplicationExeName();
    // Both slash kinds separate folders, so "C:\apps\Tool.exe" gives "Tool". A dot in the first
    // position is kept, so ".x" stays whole.
    size_t slash = exe.find_last_of(u"/\\");
    if (slash != std::u16string::npos) exe.erase(0, slash + 1);
    size_t dot = exe.rfind(u'.');
    if (dot != std::u16string::npos && dot > 0) exe.erase(dot);
    return exe;
}

// The entries of an id table before its -1.
int32_t CountIds(const int32_t* ids) {
    // A null table counts as zero entries.
    int32_t n = 0;
    while (ids && ids[n] != -1) ++n;
    return n;
}
}  // namespace

std::u16string AID_Strings::GetTextDef(int32_t index, const std::u16string& defaultValue) {
    std::u16string text = GetText(index);
    // An empty stored text and a missing text are treated alike here: both yield the default.
    return text.empty() ? defaultValue : text;
}

// ---- AIDSIni family ----

AIDSIni::AIDSIni(std::unique_ptr<AIniImp> imp, std::u16string keyPattern)
    : AIni(std::move(imp)), keyPattern_(std::move(keyPattern)) {}

std::u16string AIDSIni::GetText(int32_t id) { return GetTextDef(id, u""); }

std::u16string AIDSIni::GetTextDef(int32_t id, const std::u16string& defaultValue) {
    // Only stored texts are unescaped; the caller's default stays as given.
    if (!plat::ProfileGetString(Imp().FileName(), Imp().Section(), KeyOf(id))) return defaultValue;
    // With the default pattern of nine zeros, id 42 gives the key "000000042".
    return UTL::UnescapeControlChars(Imp().ReadString(KeyOf(id), defaultValue));
}

CIDSIniFile::CIDSIniFile(const std::u16string& fileName, const std::u16string& section, std::u16string keyPattern)
    : AIDSIni(std::make_unique<CWIN_IniFileImp>(), std::move(keyPattern)) {
    // The file name and section are set on the implementation that the base now owns.
    SetFileName(fileName);
    SetSection(section);
}

std::u16string Ci18nIniFile::FileNameFor(const std::u16string& prefix) {
    // For the prefix "APP" this gives the text-id folder + "APP_German.ids".
    return GetIDSFolder() + prefix + u"_German.ids";
}

Ci18nIniFile::Ci18nIniFile(const std::u16string& prefix, std::u16string keyPattern)
    : CIDSIniFile(FileNameFor(prefix), u"IDS", keyPattern.empty() ? u"000000000" : std::move(keyPattern)) {}

// ---- AIDSFile ----

AIDSFile::AIDSFile(int folderKind, const std::u16string& fileName, const int32_t* idTable)
    : fileName_(folderKind == 1 ? GetIDSFolder() + fileName
                : folderKind == 2 ? GetAppFolder() + fileName
                                  : fileName),
      ids_(idTable) {}

AIDSFile::~AIDSFile() {
    // The lock is held while the cache is dropped.
    WIN::CCriticalSection hold(lock_);
    texts_.reset();
}

int32_t AIDSFile::TableSize() const { return CountIds(ids_); }

bool AIDSFile::PrependPath(const std::u16string& folder, bool check) {
    {
        WIN::CCriticalSection hold(lock_);
        texts_.reset();
    }
    // Each call prepends again: two calls with "a\" give "a\a\" + the name.
    fileName_ = folder + fileName_;
    // With check false, the answer is true without looking at the file.
    return check ? CheckFileExists() : true;
}

void AIDSFile::SetFileName(const std::u16string& fileName) {
    {
        WIN::CCriticalSection hold(lock_);
        texts_.reset();
    }
    fileName_ = fileName;
}

bool AIDSFile::CheckFileExists() {
    if (CIni(fileName_, section_, ids_).FileExists()) return true;
    // The message template comes from the library file through an uncached read, falling back to
    // the built-in default. The box's title is the executable's name.
    std::u16string message = FormatText(GetLibTextDef(kLibTextMissingFile, kMissingFileDefault), {fileName_});
    plat::ApplicationMessageBox(message, ApplicationTitle(), plat::MB_OK | plat::MB_ICONERROR, plat::IDOK);
    return false;
}

void AIDSFile::Load() {
    // The texts are built in a local list and moved into the cache only after ReadTexts returns.
    // An exception therefore leaves the cache empty, and the next GetText tries again.
    auto texts = std::make_unique<CStringList>();
    CIni ini(fileName_, section_, ids_);
    ini.ReadTexts(**texts, GetLibTextDef(kLibTextMissingKey, kMissingKeyDefault));
    texts_ = std::move(texts);
}

std::u16string AIDSFile::GetText(int32_t index) {
    // Later calls reuse the cache until the file name changes, so edits to the file after loading
    // are not seen here.
    if (!texts_) Load();
    const vcl::TStringList& texts = **texts_;
    // For example, index 7 on a shorter table raises "List index out of bounds (7)".
    if (index < 0 || index >= texts.Count())
        throw vcl::Exception(u"List index out of bounds (" + IntToText(index) + u")");
    return texts[index];
}

std::u16string AIDSFile::GetTextByIndex(int32_t index, const std::u16string& defaultValue) {
    // No cache is used: each call builds a CIni and reads the file.
    return CIni(fileName_, section_, ids_).ReadTextByIndex(index, defaultValue);
}

// ---- AIDSFile::CIni ----

AIDSFile::CIni::CIni(const std::u16string& fileName, const std::u16string& section, const int32_t* idTable)
    : CWIN_IniFile(fileName, section), ids_(idTable) {}

int32_t AIDSFile::CIni::TableSize() const { return CountIds(ids_); }

void AIDSFile::CIni::ReadTexts(vcl::TStringList& texts, const std::u16string& missingKeyTemplate) {
    const std::u16string section = Imp().Section();
    // The section read once; each id's text looked up by its key.
    CStringList keys, values;
    Imp().ReadKeysAndValues(section, *keys, *values);
    std::unordered_map<std::u16string, int> at;
    // Keys on both sides pass through ProfileNameKey, so lookups compare the same normalized form.
    // emplace keeps the first index when a key appears twice.
    for (int i = 0; i < keys->Count(); ++i) at.emplace(plat::ProfileNameKey((*keys)[i]), i);
    CStringsUpdate hold(&texts);
    texts.Clear();
    for (int32_t i = 0; ids_ && ids_[i] != -1; ++i) {
        // Keys here are nine-digit padded, while ReadTextByIndex uses plain decimal. The two
        // spellings agree for nine-digit ids, such as every id in kLibTextIds.
        std::u16string key = UTL::FormatNumber(u"000000000", ids_[i]);
        const auto stored = at.find(plat::ProfileNameKey(key));
        // The fallback names the file: a path is not unescaped.
        texts.Add(stored != at.end() ? UTL::UnescapeControlChars((*values)[stored->second])
                                     : FormatText(missingKeyTemplate, {key, Imp().FileName()}));
    }
}

std::u16string AIDSFile::CIni::ReadTextByIndex(int32_t index, const std::u16string& defaultValue) {
    // An index outside the table, such as a negative index or one equal to TableSize, gives the
    // default without reading the file.
    if (index < 0 || index >= TableSize()) return defaultValue;
    const std::u16string key = IntToText(ids_[index]);
    if (!plat::ProfileGetString(Imp().FileName(), Imp().Section(), key)) return defaultValue;
    return UTL::UnescapeControlChars(Imp().ReadString(key, defaultValue));
}

Ci18n_IDSFile::Ci18n_IDSFile() : AIDSFile(1, u"BTL_German.ids", kLibTextIds) {}

// ---- library texts ----

namespace {
std::unique_ptr<Ci18n_IDSFile>& LibFile() {
    // A function-local static holds the single instance. ResetLibTexts empties it, and the next
    // LibTexts call builds a new one.
    static std::unique_ptr<Ci18n_IDSFile> file;
    return file;
}
}  // namespace

Ci18n_IDSFile& LibTexts() {
    if (!LibFile()) LibFile() = std::make_unique<Ci18n_IDSFile>();
    return *LibFile();
}

void ResetLibTexts() { LibFile().reset(); }

std::u16string GetLibText(int32_t index) { return LibTexts().GetText(index); }

std::u16string GetLibTextDef(int32_t index, const std::u16string& defaultValue) {
    // This read is uncached, so when Load of the library file asks for its missing-key message, it
    // does not re-enter Load.
    return LibTexts().GetTextByIndex(index, defaultValue);
}

std::u16string FormatLibText(int32_t index, std::initializer_list<FormatArg> args) {
    // Unlike GetLibTextDef, this goes through the cached GetText and raises for an index outside
    // the table.
    return FormatText(GetLibText(index), args);
}

std::u16string FormatIdsText(AID_Strings& source, int32_t indexOrId, std::initializer_list<FormatArg> args) {
    // For an AIDSFile the argument is an index into its table; for an AIDSIni it is the id itself.
    return FormatText(source.GetText(indexOrId), args);
}

}  // namespace BTL

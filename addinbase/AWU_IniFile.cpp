/*
 * Reads and writes the add-in's settings file and remembers, for each key, what was read or taken
 * as the default, so that writing an unchanged value leaves the file alone. AIniFile does the
 * keyed reads and writes and can gather writes into one batch. CIniFile maps its fields to four
 * sections: ReadAll fills them, the setters pass new values through Change, and Save writes them
 * all in one batch. A failed save is raised internally and shown in a message box once per file,
 * until a save of that file succeeds or ShowSaveFailuresAgain clears the record.
 */
#include "AWU_IniFile.h"

#include "AWU_AddIn.h"
#include "AWU_i18n.h"
#include "BTL_TextUtil.h"
#include "msgbox/msgbox.h"
#include "profile/profile.h"
#include "text/utf.h"
#include "vcl/exception.h"
#include "vcl/sysutils.h"

#include <mutex>
#include <set>

namespace AWU {

namespace {
const std::u16string kSaveErrorDefault =
    u"Die Einstellungen konnten nicht in der Datei \n'%1'\ngespeichert werden.\n\n%2";

// The files whose failed save has been shown since the last
// ShowSaveFailuresAgain.
std::mutex& ShownLock() {
    // The lock and the set are function-local statics shared by every CIniFile.
    static std::mutex m;
    return m;
}
std::set<std::u16string>& Shown() {
    static std::set<std::u16string> files;
    return files;
}
}  // namespace

// ---- AIniFile ----

AIniFile::CKeyName AIniFile::KeyName(const std::u16string& section, const std::u16string& key) {
    // Both names go through ProfileNameKey, so records match by the normalised names.
    return {plat::ProfileNameKey(section), plat::ProfileNameKey(key)};
}

std::optional<std::u16string> AIniFile::ReadSeen(const std::u16string& section, const std::u16string& key,
                                                 const std::u16string& taken) const {
    std::optional<std::u16string> value = plat::ProfileGetString(fileName_, section, key);
    // Found in the file: recorded as present with the file's text. Missing: recorded as absent
    // with the default text the caller fell back on.
    seen_[KeyName(section, key)] = value ? CSeen{true, *value} : CSeen{false, taken};
    return value;
}

std::u16string AIniFile::FileRead(const std::u16string& section, const std::u16string& key,
                                  const std::u16string& defaultValue) const {
    return ReadSeen(section, key, defaultValue).value_or(defaultValue);
}

int32_t AIniFile::FileReadInteger(const std::u16string& section, const std::u16string& key,
                                  int32_t defaultValue) const {
    // The default's decimal text is recorded. A missing or non-numeric value gives the default,
    // e.g. "abc" with default 20 gives 20.
    return vcl::StrToIntDef(ReadSeen(section, key, BTL::IntToText(defaultValue)).value_or(u""), defaultValue);
}

bool AIniFile::FileReadBool(const std::u16string& section, const std::u16string& key, bool defaultValue) const {
    const std::optional<std::u16string> value = ReadSeen(section, key, defaultValue ? u"1" : u"0");
    // Any non-zero number reads as true; text such as "yes" falls back to the default.
    return vcl::StrToIntDef(value.value_or(u""), defaultValue ? 1 : 0) != 0;
}

std::optional<plat::ProfileValue> AIniFile::ToWrite(const std::u16string& section, const std::u16string& key,
                                                    const std::u16string& value) const {
    const auto seen = seen_.find(KeyName(section, key));
    // Never read, or a different value: written with the last flag false. Same value as in the
    // file: nothing to do. Same value as an absent key's default, e.g. "1" for a missing
    // "Detection active": written with the flag true.
    if (seen == seen_.end() || seen->second.value != value) return plat::ProfileValue{section, key, value, false};
    if (seen->second.inFile) return std::nullopt;  // unchanged by this object
    return plat::ProfileValue{section, key, value, true};
}

void AIniFile::NoteWritten(const std::vector<plat::ProfileValue>& values) {
    // After a successful write the values count as in the file, so repeating the same value writes
    // nothing.
    for (const plat::ProfileValue& v : values) seen_[KeyName(v.section, v.key)] = CSeen{true, v.value};
}

void AIniFile::Raise(const std::u16string& why) {
    failure_ = why;
    // Records the reason for later failure reports, then throws with the file name and the reason,
    // if there is one.
    throw vcl::Exception(u"Unable to write to " + fileName_ + (why.empty() ? u"" : u"\n" + why));
}

void AIniFile::FileWrite(const std::u16string& section, const std::u16string& key, const std::u16string& value) {
    // The refusal check runs before the comparison, so even an unchanged value can raise.
    if (const std::u16string refusal = plat::ProfileWriteRefusal(section, key, value); !refusal.empty()) Raise(refusal);
    const std::optional<plat::ProfileValue> write = ToWrite(section, key, value);
    if (!write) return;
    // Inside a batch the value is only queued; WriteGathered writes it later.
    if (gathering_) {
        gathered_.push_back(*write);
        return;
    }
    if (!plat::ProfileWriteStrings(fileName_, {*write}, readOnly_)) Raise(plat::ProfileWriteFailure());
    NoteWritten({*write});
}

bool AIniFile::WriteGathered() {
    // Taking the queue first empties it even when the write fails; the failed values are dropped
    // and their records stay as before.
    std::vector<plat::ProfileValue> values = std::move(gathered_);
    gathered_.clear();
    if (values.empty()) return true;
    if (!plat::ProfileWriteStrings(fileName_, values, readOnly_)) return false;
    NoteWritten(values);
    return true;
}

// Only the batch opened while no gathering was going on writes; nested batches do nothing on
// Commit or destruction.
AIniFile::CWriteBatch::CWriteBatch(AIniFile& file) : file_(file), outer_(!file.gathering_) {
    file_.gathering_ = true;
}

AIniFile::CWriteBatch::~CWriteBatch() {
    // Reached without Commit; the result is discarded, so the destructor never throws.
    if (!outer_ || !file_.gathering_) return;
    file_.gathering_ = false;
    file_.WriteGathered();  // leaving by an exception, which says the failure
}

void AIniFile::CWriteBatch::Commit() {
    if (!outer_ || !file_.gathering_) return;
    file_.gathering_ = false;
    // A failed write raises here, which Save catches.
    if (!file_.WriteGathered()) file_.Raise(plat::ProfileWriteFailure());
}

// ---- CIniFile ----

const char16_t* const CIniFile::kDataFileModes[5] = {u"none", u"log", u"via", u"from", u"into"};

CIniFile::CIniFile() : CIniFile(false, CurrentAddIn() ? CurrentAddIn()->GetIniFileName() : u"") {}

CIniFile::CIniFile(bool standardOnly, std::u16string fileName)
    : AIniFile(std::move(fileName)), standardOnly_(standardOnly) {}

// Outside ReadAll and WriteAll the section is "NONE", so direct Read and Write calls use that
// section.
const std::u16string& CIniFile::Section() {
    if (section_.empty()) section_ = u"NONE";
    return section_;
}

bool CIniFile::ReadBool(const std::u16string& key, bool d) { return FileReadBool(Section(), key, d); }
int32_t CIniFile::ReadInteger(const std::u16string& key, int32_t d) { return FileReadInteger(Section(), key, d); }
std::u16string CIniFile::ReadString(const std::u16string& key, const std::u16string& d) {
    return FileRead(Section(), key, d);
}
void CIniFile::WriteBool(const std::u16string& key, bool v) { FileWrite(Section(), key, v ? u"1" : u"0"); }
void CIniFile::WriteInteger(const std::u16string& key, int32_t v) { FileWrite(Section(), key, BTL::IntToText(v)); }
void CIniFile::WriteString(const std::u16string& key, const std::u16string& v) { FileWrite(Section(), key, v); }

// Each group is read under its own section; with standardOnly_ set only STANDARD is read.
void CIniFile::ReadAll() {
    modified_ = false;
    section_ = u"STANDARD";
    ReadStandard();
    if (!standardOnly_) {
        section_ = u"COMMUNICATION";
        ReadCommunication();
        section_ = u"IMPORT";
        ReadImport();
        section_ = u"SPECIFIC";
        ReadSpecific();
    }
    section_ = u"NONE";
}

void CIniFile::ReadStandard() {
    version_ = ReadString(u"Version", u"");
    addInName_ = ReadString(u"AddIn name", u"");
    showFirstUseDialog_ = ReadString(u"Show first use dialog", u"1");
    addInActive_ = ReadBool(u"AddIn is active", true);

    AAddIn* addIn = CurrentAddIn();
    if (!addIn) return;
    std::u16string shortName = addIn->GetShortAddInName();
    // The stored name and version follow the running add-in; a value of " Never " for the
    // first-use dialog is trimmed and lowered to "never" and so kept.
    if (shortName != addInName_) SetAddInName(shortName);
    std::u16string version = addIn->GetFileVersion();
    if (version != version_) {
        SetVersion(version);
        // A new version shows the first-use dialog again, unless it was refused for good.
        if (BTL::LowerCase(BTL::Trim(showFirstUseDialog_)) != u"never") Change(showFirstUseDialog_, std::u16string(u"1"));
    }
}

void CIniFile::ReadCommunication() {
    detectionActive_ = ReadBool(u"Detection active", true);
    usedPort_ = ReadUsedPort();
    maxPortsNumber_ = ReadMaxPortsNumber();
    useInvalidPorts_ = ReadBool(u"Use invalid ports", false);
    supportedPortTypes_ = ReadString(u"Supported port types", u",Serial");
    usedPortType_ = ReadString(u"Used port type", u"");
    loggingActive_ = ReadBool(u"Logging active", true);
    detectionSoundOn_ = ReadBool(u"Detection sound on", false);
    supportModeOn_ = ReadBool(u"Support mode on", true);
}

void CIniFile::ReadImport() { dataFileMode_ = ReadDataFileMode(); }

int32_t CIniFile::ReadUsedPort() {
    // Example: 300 becomes -1 and 255 is kept.
    int32_t port = ReadInteger(u"Used port", -1);
    // -1 is "no port"; a number below it names no port either.
    return port >= 256 || port < -1 ? -1 : port;
}

int32_t CIniFile::ReadMaxPortsNumber() {
    int32_t n = ReadInteger(u"Max. ports number", 20);
    // Zero, negative or above 256 give 20.
    return n <= 0 || n > 256 ? 20 : n;
}

int32_t CIniFile::ReadDataFileMode() {
    // The first mode found as a substring wins, in array order: "log" gives 1 and "via none" gives
    // 0. Text that matches no mode gives 0.
    std::u16string text = BTL::LowerCase(ReadString(u"Data file mode", u"via"));
    for (int32_t i = 0; i < 5; ++i)
        if (text.find(kDataFileModes[i]) != std::u16string::npos) return i;
    return 0;
}

// modified_ is only cleared after Commit succeeds, so after a failed save the next save writes
// everything again.
void CIniFile::WriteAll() {
    if (!modified_) return;
    CWriteBatch batch(*this);  // one rewrite of the file for the whole pass
    section_ = u"STANDARD";
    WriteStandard();
    if (!standardOnly_) {
        section_ = u"COMMUNICATION";
        WriteCommunication();
        section_ = u"IMPORT";
        WriteImport();
        section_ = u"SPECIFIC";
        WriteSpecific();
    }
    section_ = u"NONE";
    batch.Commit();
    modified_ = false;
}

void CIniFile::WriteStandard() {
    WriteString(u"Version", version_);
    WriteString(u"AddIn name", addInName_);
    WriteString(u"Show first use dialog", showFirstUseDialog_);
    WriteBool(u"AddIn is active", addInActive_);
}

void CIniFile::WriteCommunication() {
    WriteBool(u"Detection active", detectionActive_);
    WriteInteger(u"Used port", usedPort_);
    WriteInteger(u"Max. ports number", maxPortsNumber_);
    WriteBool(u"Use invalid ports", useInvalidPorts_);
    WriteString(u"Supported port types", supportedPortTypes_);
    WriteString(u"Used port type", usedPortType_);
    WriteBool(u"Logging active", loggingActive_);
    WriteBool(u"Detection sound on", detectionSoundOn_);
    WriteBool(u"Support mode on", supportModeOn_);
}

void CIniFile::WriteImport() {
    // An out-of-range mode is written as "none".
    int32_t mode = dataFileMode_ >= 0 && dataFileMode_ < 5 ? dataFileMode_ : 0;
    WriteString(u"Data file mode", kDataFileModes[mode]);
}

void CIniFile::SetAddInActive(bool v) { Change(addInActive_, v); }
void CIniFile::SetVersion(const std::u16string& v) { Change(version_, v); }
void CIniFile::SetAddInName(const std::u16string& v) { Change(addInName_, v); }
void CIniFile::SetShowFirstUseDialog(bool show) { Change(showFirstUseDialog_, std::u16string(show ? u"1" : u"0")); }
void CIniFile::SetDetectionActive(bool v) { Change(detectionActive_, v); }
void CIniFile::SetUsedPort(int32_t v) { Change(usedPort_, v); }
void CIniFile::SetSupportedPortTypes(const std::u16string& v) { Change(supportedPortTypes_, v); }
void CIniFile::SetUsedPortType(const std::u16string& v) { Change(usedPortType_, v); }
void CIniFile::SetLoggingActive(bool v) { Change(loggingActive_, v); }
void CIniFile::SetDataFileMode(int32_t v) {
    if (v >= 0 && v < 5) Change(dataFileMode_, v);
}
void CIniFile::SetDetectionSoundOn(bool v) { Change(detectionSoundOn_, v); }
// Turning support mode on also turns logging on and sets data file mode 2 ("via"); turning it off
// sets logging off and mode "none".
void CIniFile::SetSupportMode(bool on) {
    Change(supportModeOn_, on);
    SetLoggingActive(on);
    SetDataFileMode(on ? 2 : 0);
}

std::u16string CIniFile::GetUsedPortText() const {
    // No port gives empty text; port 4 gives "COM 5".
    if (usedPort_ == -1) return u"";
    return u"COM " + BTL::IntToText(usedPort_ + 1);
}

bool CIniFile::Save() {
    // A read-only file is saved all the same: the file that replaces it is
    // writable, while the read-only file itself is never made writable, so
    // that a save with nothing to write or one that fails (on any path, a
    // kill included) leaves its mode as it was.
    struct CReadOnlyWritten {
        CIniFile& ini;
        // The destructor sets writes back to Refused on every way out of the block, exceptions
        // included.
        explicit CReadOnlyWritten(CIniFile& i) : ini(i) { ini.SetReadOnlyWrites(plat::ProfileReadOnly::WrittenWritable); }
        ~CReadOnlyWritten() { ini.SetReadOnlyWrites(plat::ProfileReadOnly::Refused); }
    };
    try {
        {
            const CReadOnlyWritten during(*this);
            WriteAll();
        }
        std::lock_guard g(ShownLock());
        // After a success, a later failure of this file shows a box again.
        Shown().erase(FileName());  // a later failure is news again
        return true;
    } catch (const vcl::Exception& e) {
        // An exception can leave the section set mid-pass, so it is reset here.
        section_ = u"NONE";
        ReportSaveFailure(e.Message());
        return false;
    }
}

void CIniFile::ReportSaveFailure(const std::u16string& why) {
    // Every failure is noted, including those whose box is suppressed.
    plat::NoteProfileNotSaved(FileName(), WriteFailure());
    {
        std::lock_guard g(ShownLock());
        // Only the first failure since the last success or clear shows a box. The lock is released
        // before the modal box appears.
        if (!Shown().insert(FileName()).second) return;
    }
    Ci18n texts;
    // The default template takes the file name as %1 and the reason as %2.
    std::u16string templ = texts.TextDef(EIDS::IniSaveError, kSaveErrorDefault);
    std::u16string message = BTL::ReplacePercentPlaceholders(templ, FileName(), why);
    plat::ApplicationMessageBox(message, u"Fehler", plat::MB_OK | plat::MB_ICONERROR, plat::IDOK);
}

void CIniFile::ShowSaveFailuresAgain() {
    std::lock_guard g(ShownLock());
    Shown().clear();
}

}  // namespace AWU

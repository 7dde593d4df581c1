// The add-in's settings file (in the user-data ini folder, named after the
// add-in library): sections STANDARD, COMMUNICATION and IMPORT here, SPECIFIC
// through the two hooks that the add-in's own settings class fills.
// Construction touches no file; Load reads it, Save writes the values when
// one has changed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "profile/profile.h"

namespace AWU {

// The settings file as the component library's ini-file class reads and
// writes it: every value goes to the file at once, or, inside a CWriteBatch,
// the values of one save together.
//
// A write changes only what this object changed: each key keeps the value
// this object last read or wrote, and a value equal to it is not written
// again, so that a key another program (another command on the same file)
// changed in between is not undone. A key that was missing when read, and
// is written with the value this object took in its place (the default),
// is added only where the file still lacks it. Where two writers change one
// key, the later one's value stands.
class AIniFile {
public:
    explicit AIniFile(std::u16string fileName) : fileName_(std::move(fileName)) {}
    virtual void ReadAll() = 0;
    virtual void WriteAll() = 0;

    const std::u16string& FileName() const { return fileName_; }

protected:
    ~AIniFile() = default;
    std::u16string FileRead(const std::u16string& section, const std::u16string& key,
                            const std::u16string& defaultValue) const;
    int32_t FileReadInteger(const std::u16string& section, const std::u16string& key, int32_t defaultValue) const;
    bool FileReadBool(const std::u16string& section, const std::u16string& key, bool defaultValue) const;
    // Raises vcl::Exception ("Unable to write to <file>" and, on a line of
    // its own, why: the value refused, the file not a regular file, the
    // system's error) when the write fails.
    void FileWrite(const std::u16string& section, const std::u16string& key, const std::u16string& value);
    // Why the last write of this object failed (the line after "Unable to
    // write to <file>"); empty when none did.
    const std::u16string& WriteFailure() const { return failure_; }
    // What the writes do with a read-only file (see plat::ProfileReadOnly):
    // refuse it, as the component library's class does (the default), or
    // write it all the same, as a save of the settings does.
    void SetReadOnlyWrites(plat::ProfileReadOnly readOnly) { readOnly_ = readOnly; }

    // Gathers the FileWrite calls made while it lives, so that they change
    // the file once (one rewrite, not one for each key). Commit writes them
    // and raises as FileWrite does; left without Commit (an exception on
    // the way), it writes what was gathered, as writing key by key would
    // have, and keeps quiet about a failure (the exception that left says
    // one). A batch inside another adds to the outer one.
    class CWriteBatch {
    public:
        explicit CWriteBatch(AIniFile& file);
        ~CWriteBatch();
        CWriteBatch(const CWriteBatch&) = delete;
        CWriteBatch& operator=(const CWriteBatch&) = delete;
        void Commit();

    private:
        AIniFile& file_;
        bool outer_;
    };

private:
    // What this object last saw of a key: the value read or written, or,
    // for a key the file did not hold, the value taken in its place.
    struct CSeen {
        bool inFile = false;
        std::u16string value;
    };
    using CKeyName = std::pair<std::u16string, std::u16string>;  // section and key, as the file compares them
    static CKeyName KeyName(const std::u16string& section, const std::u16string& key);
    // Reads the key and notes what was seen (`taken`: the value used when missing).
    std::optional<std::u16string> ReadSeen(const std::u16string& section, const std::u16string& key,
                                           const std::u16string& taken) const;
    // The key as this object would write it: nothing when the file holds the
    // value as this object last saw it.
    std::optional<plat::ProfileValue> ToWrite(const std::u16string& section, const std::u16string& key,
                                              const std::u16string& value) const;
    void NoteWritten(const std::vector<plat::ProfileValue>& values);
    // Raises the failure of a write (`why`: the cause).
    [[noreturn]] void Raise(const std::u16string& why);
    // Writes the gathered values (none gathered: nothing); false when it fails.
    bool WriteGathered();

    std::u16string fileName_;
    plat::ProfileReadOnly readOnly_ = plat::ProfileReadOnly::Refused;
    bool gathering_ = false;
    std::vector<plat::ProfileValue> gathered_;
    mutable std::map<CKeyName, CSeen> seen_;
    std::u16string failure_;
};

class CIniFile : public AIniFile {
public:
    // The add-in's settings file, all sections.
    CIniFile();
    CIniFile(bool standardOnly, std::u16string fileName);
    virtual ~CIniFile() = default;

    void Load() { ReadAll(); }
    // Runs the write pass, a read-only file (of this user's own, or any for
    // root) written all the same and left writable, and shows a failure
    // (text 600007304) instead of raising it. True when written. A save
    // that has nothing to write, or that fails, leaves the file's mode and
    // bytes as they were; a failed one leaves the object modified, its
    // values to be written by the next save.
    // A failure is noted for the program's runner (plat::ProfilesNotSaved)
    // and shown once until ShowSaveFailuresAgain: a command saves its
    // settings from several places, and one that cannot be written would
    // otherwise say so at each of them.
    bool Save();
    // The next failed save of a file is shown again (the end of a command).
    static void ShowSaveFailuresAgain();
    // What Save does when its write fails (`why`: the write's message): notes
    // the file as not saved and shows text 600007304 unless already shown;
    // for a caller that writes values of its own outside Save.
    void ReportSaveFailure(const std::u16string& why);

    void ReadAll() override;
    void WriteAll() override;
    virtual void ReadStandard();
    virtual void ReadCommunication();
    virtual void ReadImport();
    virtual void ReadSpecific() {}
    virtual void WriteStandard();
    virtual void WriteCommunication();
    virtual void WriteImport();
    virtual void WriteSpecific() {}

    virtual void SetAddInActive(bool v);
    virtual void SetVersion(const std::u16string& v);
    virtual void SetAddInName(const std::u16string& v);
    virtual void SetShowFirstUseDialog(bool show);
    virtual bool IsShowFirstUseDialog() const { return showFirstUseDialog_ == u"1"; }
    virtual void SetDetectionActive(bool v);
    virtual void SetUsedPort(int32_t v);
    virtual void SetSupportedPortTypes(const std::u16string& v);
    virtual void SetUsedPortType(const std::u16string& v);
    virtual void SetLoggingActive(bool v);
    // Only the modes 0 (none) to 4 (into) exist; other values are ignored.
    virtual void SetDataFileMode(int32_t v);
    virtual void SetDetectionSoundOn(bool v);
    virtual void SetSupportMode(bool on);
    virtual std::u16string GetUsedPortText() const;
    virtual int32_t ReadUsedPort();
    virtual int32_t ReadMaxPortsNumber();
    virtual int32_t ReadDataFileMode();

    // Typed access to the current section ("NONE" when none is set), for
    // the SPECIFIC keys of a subclass.
    bool ReadBool(const std::u16string& key, bool defaultValue);
    int32_t ReadInteger(const std::u16string& key, int32_t defaultValue);
    std::u16string ReadString(const std::u16string& key, const std::u16string& defaultValue);
    void WriteBool(const std::u16string& key, bool value);
    void WriteInteger(const std::u16string& key, int32_t value);
    void WriteString(const std::u16string& key, const std::u16string& value);

    bool IsStandardOnly() const { return standardOnly_; }
    bool IsModified() const { return modified_; }
    const std::u16string& CurrentSection() const { return section_; }
    bool AddInActive() const { return addInActive_; }
    const std::u16string& Version() const { return version_; }
    const std::u16string& AddInName() const { return addInName_; }
    const std::u16string& ShowFirstUseDialogText() const { return showFirstUseDialog_; }
    bool DetectionActive() const { return detectionActive_; }
    int32_t UsedPort() const { return usedPort_; }
    int32_t MaxPortsNumber() const { return maxPortsNumber_; }
    bool UseInvalidPorts() const { return useInvalidPorts_; }
    const std::u16string& SupportedPortTypes() const { return supportedPortTypes_; }
    const std::u16string& UsedPortType() const { return usedPortType_; }
    bool LoggingActive() const { return loggingActive_; }
    bool DetectionSoundOn() const { return detectionSoundOn_; }
    bool SupportModeOn() const { return supportModeOn_; }
    int32_t DataFileMode() const { return dataFileMode_; }

    // The words of the data file modes, by number.
    static const char16_t* const kDataFileModes[5];

protected:
    void SetModified() { modified_ = true; }
    void SetSection(const std::u16string& section) { section_ = section; }

private:
    template <class T>
    void Change(T& member, const T& value) {
        if (member != value) {
            member = value;
            modified_ = true;
        }
    }
    const std::u16string& Section();

    bool standardOnly_ = false;
    bool modified_ = false;
    std::u16string section_ = u"NONE";
    bool addInActive_ = true;
    std::u16string version_;
    std::u16string addInName_;
    std::u16string showFirstUseDialog_ = u"1";
    bool detectionActive_ = true;
    int32_t usedPort_ = -1;
    int32_t maxPortsNumber_ = 20;
    bool useInvalidPorts_ = false;
    std::u16string supportedPortTypes_ = u",Serial";
    std::u16string usedPortType_;
    bool loggingActive_ = true;
    bool detectionSoundOn_ = false;
    bool supportModeOn_ = true;
    int32_t dataFileMode_ = 2;
};

}  // namespace AWU

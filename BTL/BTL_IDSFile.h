// Text-id files: user texts looked up by number in ini files whose section
// "IDS" holds one key per id (nine digits with leading zeros). Values are
// unescaped (\n, \r, \t, \\). Texts from these files are editable by users,
// so they are only ever filled through BTL::FormatText, never used as
// printf formats.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "BTL_IniFile.h"
#include "BTL_StringList.h"
#include "BTL_TextUtil.h"
#include "UTL_STR_UtilitiesW.h"
#include "WIN_CriticalSection.h"

namespace BTL {

// Indexes into the library's id table that the library itself uses.
enum ELibText : int {
    kLibTextMissingFile = 0,     // 100000100
    kLibTextMissingKey = 1,      // 100000101
    kLibTextCurrencyUnit = 2,    // 100000200
    kLibTextIniWriteError = 10,  // 100000900
};

// The library's table of ids, ended by -1.
extern const int32_t kLibTextIds[];

// A source of texts by index (or id).
class AID_Strings {
public:
    virtual ~AID_Strings() = default;
    virtual std::u16string GetText(int32_t index) = 0;
    // GetText, or the default when that is empty.
    virtual std::u16string GetTextDef(int32_t index, const std::u16string& defaultValue);
};

// An ini-backed text source whose argument is the id itself.
class AIDSIni : public AIni, public AID_Strings {
public:
    AIDSIni(std::unique_ptr<AIniImp> imp, std::u16string keyPattern = u"000000000");
    // The value of the key made from the id with the key pattern; empty when missing.
    std::u16string GetText(int32_t id) override;
    std::u16string GetTextDef(int32_t id, const std::u16string& defaultValue) override;
    std::u16string KeyOf(int32_t id) const { return UTL::FormatNumber(keyPattern_, id); }

private:
    std::u16string keyPattern_;
};

class CIDSIniFile : public AIDSIni {
public:
    CIDSIniFile(const std::u16string& fileName, const std::u16string& section,
                std::u16string keyPattern = u"000000000");
};

// Text-id folder + prefix + "_German.ids", section "IDS".
class Ci18nIniFile : public CIDSIniFile {
public:
    explicit Ci18nIniFile(const std::u16string& prefix, std::u16string keyPattern = u"000000000");
    static std::u16string FileNameFor(const std::u16string& prefix);
};

template <class EIds>
class Gi18nIniFile : public Ci18nIniFile {
public:
    using Ci18nIniFile::Ci18nIniFile;
    std::u16string Text(EIds id) { return GetText(static_cast<int32_t>(id)); }
    std::u16string TextDef(EIds id, const std::u16string& d) { return GetTextDef(static_cast<int32_t>(id), d); }
};

// A text-id file addressed by index into its owner's id table. Texts are
// loaded on first use and kept.
class AIDSFile : public AID_Strings {
public:
    // The file as one operation reads it: the ini layer over the file and
    // the section, carrying the owner's table of ids; made for one read and
    // destroyed.
    class CIni : public CWIN_IniFile {
    public:
        CIni(const std::u16string& fileName, const std::u16string& section, const int32_t* idTable);
        // One text per entry of the table, in its order: the value of the
        // id's key (nine digits), unescaped; for a missing key the template
        // filled with the key and the file's name. The section is read once.
        void ReadTexts(vcl::TStringList& texts, const std::u16string& missingKeyTemplate);
        // The value of the key of the id at that index (plain decimal),
        // unescaped; the default when the key is missing or the index lies
        // outside the table.
        std::u16string ReadTextByIndex(int32_t index, const std::u16string& defaultValue);
        int32_t TableSize() const;

    private:
        const int32_t* ids_;
    };

    // folderKind 1: text-id folder in front of the name; 2: application folder; else unchanged.
    AIDSFile(int folderKind, const std::u16string& fileName, const int32_t* idTable);
    ~AIDSFile() override;

    // Drops the loaded texts and puts the folder in front of the name; with
    // check set, answers CheckFileExists (else true).
    bool PrependPath(const std::u16string& folder, bool check);
    // Drops the loaded texts and takes the file name as it stands.
    void SetFileName(const std::u16string& fileName);
    // Shows the missing-file message and answers false when the file is missing.
    bool CheckFileExists();
    // The loaded text at that index (a missing key gives the filled-in
    // missing-key message). Raises vcl::Exception for an index outside the table.
    std::u16string GetText(int32_t index) override;
    // The key of that index read directly from the file, with the default.
    std::u16string GetTextByIndex(int32_t index, const std::u16string& defaultValue);
    std::u16string GetTextDef(int32_t index, const std::u16string& defaultValue) override {
        return GetTextByIndex(index, defaultValue);
    }

    const std::u16string& FileName() const { return fileName_; }
    int32_t TableSize() const;

private:
    void Load();

    WIN::CCriticalSectionObject lock_;
    std::u16string fileName_;
    std::u16string section_ = u"IDS";
    const int32_t* ids_;
    std::unique_ptr<CStringList> texts_;  // absent until first use
};

// The library's own text file ("BTL_German.ids" in the text-id folder).
class Ci18n_IDSFile : public AIDSFile {
public:
    Ci18n_IDSFile();
};

// The one library text file, built on first use.
Ci18n_IDSFile& LibTexts();
// Drops the library text file so that the next use builds it anew (used when
// the folders are decided again).
void ResetLibTexts();

std::u16string GetLibText(int32_t index);
std::u16string GetLibTextDef(int32_t index, const std::u16string& defaultValue);
std::u16string FormatLibText(int32_t index, std::initializer_list<FormatArg> args);
std::u16string FormatIdsText(AID_Strings& source, int32_t indexOrId, std::initializer_list<FormatArg> args);

}  // namespace BTL

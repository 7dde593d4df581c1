// The ini layer: a front end (AIni) that owns an implementation (AIniImp).
// AIniImp builds every typed read and write on four primitives (read a
// string, write a string, list sections, list keys); CWIN_IniFileImp supplies
// them through the private-profile functions. There is no cache: every call
// goes to the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/classes.h"

namespace BTL {

// List arguments are component-library string lists: the reads of names
// (ReadSections, ReadSection) clear the list first and hold its change
// reports until they are done.

class AIniImp {
public:
    virtual ~AIniImp() = default;

    // Clears the read-only state of the file and flushes; 0 or the error code.
    virtual uint32_t MakeWritableAndFlush() { return 0; }
    virtual bool Flush() { return true; }
    virtual void SetOptions(int32_t a, int32_t b);
    virtual void SetFileName(const std::u16string& name);
    virtual void SetSection(const std::u16string& section);
    virtual bool IsReadOnly() { return false; }
    virtual bool FileExists() { return true; }
    virtual bool SectionExists(const std::u16string& section);
    virtual bool ValueExists(const std::u16string& section, const std::u16string& key);
    virtual bool KeyExists(const std::u16string& key);
    virtual void ReadSections(vcl::TStringList& list) = 0;
    virtual void ReadSection(const std::u16string& section, vcl::TStringList& list) = 0;
    virtual void ReadValues(const std::u16string& section, vcl::TStringList& list);
    virtual void ReadSectionValues(const std::u16string& section, vcl::TStringList& list);
    virtual void ReadKeysAndValues(const std::u16string& section, vcl::TStringList& keys, vcl::TStringList& values);
    virtual void WriteMissingValues(const std::u16string& section, const vcl::TStringList& lines);
    virtual void WriteSectionValues(const std::u16string& section, const vcl::TStringList& lines);
    virtual void EraseAll();
    virtual void EraseSection(const std::u16string& section) = 0;
    virtual bool DeleteKey(const std::u16string& key) = 0;
    virtual bool ReadBool(const std::u16string& key, bool defaultValue);
    virtual char ReadChar(const std::u16string& key, char defaultValue);
    virtual char16_t ReadWideChar(const std::u16string& key, char16_t defaultValue);
    virtual int32_t ReadInteger(const std::u16string& key, int32_t defaultValue);
    virtual int64_t ReadInt64(const std::u16string& key, int64_t defaultValue);
    virtual double ReadFloat(const std::u16string& key, double defaultValue);
    virtual std::u16string ReadString(const std::u16string& key, const std::u16string& defaultValue) = 0;
    virtual void WriteBool(const std::u16string& key, bool value);
    virtual void WriteChar(const std::u16string& key, char c);
    virtual void WriteWideChar(const std::u16string& key, char16_t c);
    virtual void WriteInteger(const std::u16string& key, int32_t n);
    virtual void WriteInt64(const std::u16string& key, int64_t n);
    virtual void WriteFloat(const std::u16string& key, double x);
    virtual void WriteString(const std::u16string& key, const std::u16string& value) = 0;

    const std::u16string& FileName() const { return fileName_; }
    const std::u16string& Folder() const { return folder_; }
    const std::u16string& BareName() const { return bareName_; }
    const std::u16string& Section() const { return section_; }
    int32_t OptionA() const { return optionA_; }
    int32_t OptionB() const { return optionB_; }

protected:
    int32_t optionA_ = 0;
    int32_t optionB_ = 0;
    std::u16string fileName_;
    std::u16string folder_;
    std::u16string bareName_;
    std::u16string section_;
};

// Makes a section current for its lifetime, then puts the previous one back
// (also when an exception leaves the scope).
class CIniImpSection {
public:
    CIniImpSection(AIniImp& imp, const std::u16string& section);
    ~CIniImpSection();
    CIniImpSection(const CIniImpSection&) = delete;
    CIniImpSection& operator=(const CIniImpSection&) = delete;

private:
    AIniImp& imp_;
    std::u16string previous_;
};

// The private-profile implementation.
class CWIN_IniFileImp : public AIniImp {
public:
    uint32_t MakeWritableAndFlush() override;
    bool Flush() override;
    bool IsReadOnly() override;
    bool FileExists() override;
    bool ValueExists(const std::u16string& section, const std::u16string& key) override;
    void ReadSections(vcl::TStringList& list) override;
    void ReadSection(const std::u16string& section, vcl::TStringList& list) override;
    // The file read once, not once per key.
    void ReadKeysAndValues(const std::u16string& section, vcl::TStringList& keys, vcl::TStringList& values) override;
    void EraseSection(const std::u16string& section) override;
    bool DeleteKey(const std::u16string& key) override;
    int32_t ReadInteger(const std::u16string& key, int32_t defaultValue) override;
    std::u16string ReadString(const std::u16string& key, const std::u16string& defaultValue) override;
    void WriteString(const std::u16string& key, const std::u16string& value) override;

private:
    // The library's write-error text, or the refusal (ProfileWriteRefusal)
    // with the file's name when there is one.
    [[noreturn]] void RaiseWriteError(const std::u16string& refusal = {}) const;
};

class AIni {
public:
    explicit AIni(std::unique_ptr<AIniImp> imp);
    virtual ~AIni();

    void Open(const std::u16string& section, const std::u16string& fileName, const std::u16string& folder);
    void SetFileName(const std::u16string& name);
    void SetSection(const std::u16string& section);
    // The bare name, without folder.
    std::u16string GetFileName() const;
    bool FileExists();
    int32_t ReadInteger(std::string_view key, int32_t defaultValue);
    int32_t ReadHexInteger(std::string_view key, int32_t defaultValue);
    std::u16string ReadString(std::string_view key, std::string_view defaultValue = "");
    std::u16string ReadUnescapedString(std::string_view key, std::string_view defaultValue = "");

    AIniImp& Imp() { return *imp_; }

private:
    std::unique_ptr<AIniImp> imp_;
};

class CWIN_IniFile : public AIni {
public:
    explicit CWIN_IniFile(const std::u16string& fileName);
    CWIN_IniFile(const std::u16string& fileName, const std::u16string& section);

    CWIN_IniFileImp& WinImp() { return *winImp_; }

private:
    CWIN_IniFileImp* winImp_;
};

}  // namespace BTL

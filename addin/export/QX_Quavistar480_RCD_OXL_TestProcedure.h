// One test procedure of the tester (a name plus a test-procedure code), and
// the reading of the tester's fixed procedures from the file
// "Pruefablauf_fest.DB" delivered in the add-in's data folder.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>

namespace QX_Quavistar480_RCD_OXL {

// A plain value record; lists of it are held by value.
struct CTestProcedure {
    int64_t Pruefung_ID = 0;       // "Pruefung_ID", or the number stored with a host device
    std::u16string Pruefung_Name;
    int64_t Pruefung_Ablauf = 0;   // the test-procedure code
    int32_t Pruefung_Nr = 0;
    bool Ungueltig = false;
    std::u16string mKeyLetter;     // "F" fixed procedure, "V" the user's own
};

using CTestProcedureList = std::deque<CTestProcedure>;

// Key letters of a procedure.
inline constexpr const char16_t* kKeyLetterFixed = u"F";
inline constexpr const char16_t* kKeyLetterOwn = u"V";

// Name of the fixed procedures' file, in the data folder and as working copy.
inline constexpr const char* kFixedProceduresFile = "Pruefablauf_fest.DB";

// Replaces the list's content with the fixed procedures, read from the
// working copy <tempFolder>/Pruefablauf_fest.DB. The working copy is made
// from <dataFolder>/Pruefablauf_fest.DB when it does not exist yet and is used
// unchanged when it does. No delivered file, a failed copy, or a file without
// both tables "Grenzwerte" and "Pruefung" give an empty list without a message.
// The file is opened read-only with the tester reader's guards and read by a
// fixed SELECT. A database failure (a damaged copy, a missing column) raises
// a plain failure (vcl::Exception) with the same message and leaves the list
// as it was.
CTestProcedureList& readFixedTestProcedures(CTestProcedureList& procedures, const std::filesystem::path& dataFolder,
                                            const std::filesystem::path& tempFolder);

}  // namespace QX_Quavistar480_RCD_OXL

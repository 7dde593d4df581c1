#include "export/QX_Quavistar480_RCD_OXL_TestProcedure.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "files/files.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_TesterDb.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"
#include "vcl/exception.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {

bool Contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

CTestProcedureList ReadProcedures(const std::filesystem::path& file) {
    CTesterDbConnection connection;
    connection.Connect(file);
    CTestProcedureList result;
    // The file is one of the tester's own only when it has both tables; the
    // names are compared whole, so "Pruefung_alt" does not stand for "Pruefung".
    const std::vector<std::string> tables = connection.GetTableNames();
    if (!Contains(tables, "Grenzwerte") || !Contains(tables, "Pruefung")) return result;

    CTesterDbTable table(connection, "Pruefung");
    table.Open();
    const int fId = table.FieldByName(gColumns_Pruefung[0]);
    const int fName = table.FieldByName(gColumns_Pruefung[1]);
    const int fCode = table.FieldByName(gColumns_Pruefung[2]);
    const int fNumber = table.FieldByName(gColumns_Pruefung[4]);
    const int fInvalid = table.FieldByName(gColumns_Pruefung[3]);
    for (; !table.Eof(); table.Next()) {
        CTestProcedure p;
        p.Pruefung_ID = table.AsLargeInt(fId);
        p.Pruefung_Name = table.AsString(fName);
        p.Pruefung_Ablauf = table.AsLargeInt(fCode);
        p.Pruefung_Nr = table.AsInteger(fNumber);
        p.Ungueltig = table.AsBoolean(fInvalid);
        p.mKeyLetter = std::u16string(1, kKeyLetterFixed[0]);  // a one-letter key
        result.push_back(std::move(p));
    }
    return result;
}

}  // namespace

CTestProcedureList& readFixedTestProcedures(CTestProcedureList& procedures, const std::filesystem::path& dataFolder,
                                            const std::filesystem::path& tempFolder) {
    const std::filesystem::path delivered = dataFolder / kFixedProceduresFile;
    const std::filesystem::path working = tempFolder / kFixedProceduresFile;
    std::error_code ec;
    if (!std::filesystem::exists(delivered, ec)) {
        procedures.clear();
        return procedures;
    }
    // Only a file of its own is the copy of an earlier export; a link (or
    // another name of a file) in its place is replaced by a new copy.
    const plat::FileKind kind = plat::LookAtFile(working, false);
    if (kind != plat::FileKind::Regular || plat::HasAnotherName(working)) {
        std::filesystem::create_directories(tempFolder, ec);
        // Written whole under a name of its own and renamed (see
        // plat::WriteFileWhole), so that an interrupted copy never becomes the
        // working copy that every later export reuses, and a link in its
        // place is replaced, never written through: a signal that ends the
        // run takes that name with it, and what a killed run left goes here.
        plat::RemoveLeftOverTemporaries(working);
        plat::OpenedFile source = plat::OpenRegularFile(delivered, O_RDONLY, true);
        std::string content;
        int error = source.kind == plat::FileKind::Regular ? plat::ReadAllFrom(source.handle.Get(), content) : EIO;
        if (!error) error = plat::WriteFileWhole(working, content, kind != plat::FileKind::Missing);
        // EEXIST: another export made the same copy meanwhile.
        if (error && error != EEXIST) {
            procedures.clear();
            return procedures;
        }
    }
    try {
        procedures = ReadProcedures(working);
    } catch (const vcl::Exception& e) {
        // The list keeps its previous content; the run ends with the failure.
        throw vcl::Exception(e.Message());
    }
    return procedures;
}

}  // namespace QX_Quavistar480_RCD_OXL

#include "HostExport.h"

#include <sqlite3.h>

#include <string.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "ClassNumbers.h"
#include "Host.h"
#include "HostSqlite.h"
#include "HostHome.h"
#include "HostImport.h"
#include "HostSchema.h"
#include "files/files.h"
#include "files/workfiles.h"
#include "HostLinks.h"
#include "HostMenu.h"
#include "HostPaths.h"
#include "HostRecords.h"
#include "HostStore.h"
#include "text/utf.h"
#include "ui/script.h"
#include "ui/tableview.h"
#include "ui/vcl.h"

namespace host {

namespace {

constexpr int32_t kCustomerClass = classtable::AwCCustomer::kClass;
constexpr int32_t kCustomer_CUST_ID = classtable::AwCCustomer::CUST_ID;
constexpr int32_t kCustomer_CUST_NO = classtable::AwCCustomer::CUST_NO;
constexpr int32_t kDeviceClass = classtable::AwCDevice::kClass;
constexpr int32_t kDevice_DEV_ID = classtable::AwCDevice::DEV_ID;
constexpr int32_t kDevice_CUST_ID = classtable::AwCDevice::CUST_ID;

// The tables an export writes, in the order they are written.
constexpr const char* kTesterTables[] = {"Kunden", "Manufacturers", "Departments", "Geraete", "Pruefung"};

// "1 device", "2 devices".
std::string Counted(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::u16string AbsolutePath(const std::filesystem::path& file) {
    return plat::ToUtf16(std::filesystem::absolute(file).lexically_normal().string());
}

}  // namespace

namespace {

void AssignFirstProcedure(vcl::TForm& form) {
    auto* view = dynamic_cast<vcl::TTableView*>(form.FindComponentDeep(u"TableView"));
    auto* column = dynamic_cast<vcl::TTableViewColumn*>(form.FindComponentDeep(u"TableViewTestProcedure"));
    if (!view || !column || !column->ComboBoxProperties())
        throw ui::EScriptFailure("the device list has no procedure column");
    const vcl::TStringList& items = column->ComboBoxProperties()->Items;
    if (items.Count() == 0) return;  // nothing to assign: Start shows why
    for (int row = 0; row < view->RowCount(); ++row)
        if (vcl::CellText(view->Value(view->RowRecord(row), *column)).empty())
            view->UserPickValue(row, *column, items[0]);
}

}  // namespace

void AnswerPlainExport(const ExportRequest& request) {
    if (!AnswersForm(ui::User().ModalKeys(), "TDLG_AddIn_Options"))
        ui::User().OnModal("TDLG_AddIn_Options", {ui::Select("fRG_DB_Option", request.existing ? 1 : 0),
                                                  ui::Check("fChkBox_CreateTest", request.createTest),
                                                  ui::Click("fBtn_OK")});
    // The device list: the first known procedure for every device without
    // one, then Start export.
    if (request.createTest && !AnswersForm(ui::User().ModalKeys(), "TDLG_Device_List2"))
        ui::User().OnModal("TDLG_Device_List2",
                           {ui::Do("assign the first known procedure to every device without one", AssignFirstProcedure),
                            ui::Click("fBtn_startexport")});
    const std::u16string path = AbsolutePath(request.file);
    ui::User().AnswerFileDialog(path);
    // The one question about the chosen file: replace it (new-file mode), or
    // choose another one because it is missing (existing-file mode). Each
    // question begins with the file's path, the first on a line of its own;
    // a failure message that merely names the file is not such a question.
    ui::MessageMatch question;
    question.kind = ui::DialogKind::Warning;
    question.textContains = request.existing ? path + u" ist nicht vorhanden" : path + u"\n";
    ui::User().AnswerMessage(question, request.existing ? vcl::mrNo : vcl::mrYes);
    // The add-in appends ".DB" to a name without ".db" and asks about the
    // file of that name.
    if (!request.existing) {
        question.textContains = path + u".DB\n";
        ui::User().AnswerMessage(question, vcl::mrYes);
    }
}

std::vector<int64_t> InventoryDevices(Host& h, const std::vector<std::string>& customers) {
    HostStore& store = h.Records().Store();
    if (customers.empty()) return store.Select(kDeviceClass, {}, {}, {kDevice_DEV_ID});
    std::vector<int64_t> ids;
    for (const std::string& number : customers) {
        RowPtr customer = store.Load(kCustomerClass, {Value(number)}, {kCustomer_CUST_NO});
        if (!customer) throw std::runtime_error("the host database has no customer with the number " + number);
        const Value customerId = store.Get(*customer, kCustomer_CUST_ID);
        for (int64_t id : store.Select(kDeviceClass, {customerId}, {kDevice_CUST_ID})) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void PrintTesterFile(const std::filesystem::path& file, std::ostream& out) {
    std::string why;
    const plat::FileKind kind = plat::LookAtFile(file, true, &why);
    if (kind == plat::FileKind::Missing) {
        std::error_code ec;
        if (std::filesystem::is_symlink(file, ec))
            out << "tester file " << file.string() << ": a symbolic link to "
                << std::filesystem::read_symlink(file, ec).string() << ", which does not exist\n";
        else
            out << "tester file " << file.string() << ": does not exist\n";
        return;
    }
    if (kind != plat::FileKind::Regular) {
        out << "tester file " << why << "\n";
        return;
    }
    // SQLite opens the companions by name: one that is no regular file (a
    // pipe) would make the reading wait for ever.
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(file, ec);
    for (const char* suffix : plat::kSqliteCompanions) {
        // Beside the file that a link names, where SQLite looks for them.
        const std::filesystem::path companion((ec ? file : resolved).string() + suffix);
        const plat::FileKind beside = plat::LookAtFile(companion, false, &why);
        if (beside != plat::FileKind::Missing && beside != plat::FileKind::Regular) {
            out << "tester file " << file.string() << ": not read, beside it " << why << "\n";
            return;
        }
    }
    // Read without leaving a log beside a file that the tester keeps in
    // write-ahead-log mode.
    int rc = 0;
    SqliteConnection db = OpenToRead(file.string(), rc);
    if (rc != SQLITE_OK) {
        out << "tester file " << file.string() << ": cannot be opened\n";
        return;
    }
    // Only counted: nothing of the file's own schema may write.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    out << "tester file " << file.string() << ":\n";
    for (const char* table : kTesterTables) {
        // The table name comes from the fixed list above.
        out << "  " << table << ": ";
        if (auto n = QueryInteger(db.get(), std::string("SELECT count(*) FROM \"") + table + "\""))
            out << Counted(*n, "row", "rows") << "\n";
        else
            out << "not readable (" << sqlite3_errmsg(db.get()) << ")\n";
    }
}

namespace {

// The stored procedure assignment of every host device (row -> its three
// fields), to tell which records a run changed.
using Assignments = std::map<int64_t, std::array<Value, 3>>;

Assignments DeviceAssignments(Host& h) {
    HostStore& store = h.Records().Store();
    const SchemaClass* device = store.GetSchema().Find(kDeviceClass);
    namespace Device = classtable::AwCDevice;
    const int32_t fields[] = {Device::EDBL_S_KEY, Device::EDBL_S_VALUE_1, Device::EDBL_S_VALUE_2};
    Assignments out;
    for (int64_t id : store.Select(kDeviceClass, {}, {})) {
        RowPtr row = store.LoadRow(*device, id);
        if (!row) continue;
        auto& stored = out[id];
        for (size_t i = 0; i < 3; ++i) stored[i] = store.Get(*row, fields[i]);
    }
    return out;
}

size_t ChangedRecords(const Assignments& before, const Assignments& after) {
    size_t changed = 0;
    for (const auto& [id, fields] : after) {
        const auto was = before.find(id);
        if (was == before.end() || was->second != fields) ++changed;
    }
    return changed;
}

}  // namespace

int RunExport(Host& h, const ExportRequest& request, std::ostream& out, std::ostream& err) {
    h.Load();
    if (!h.HandshakeAccepted()) {
        err << "addin-host: the add-in refused the handshake\n";
        return kExportFailed;
    }
    auto* init = h.Export<void(void*)>("AAddIn", "Init");
    if (!init) {
        err << "addin-host: the add-in has no initialisation\n";
        return kExportFailed;
    }
    // The host fills its inventory list before the click, as a host does.
    h.Links().InventoryDeviceIds() = InventoryDevices(h, request.customers);
    init(h.AddInObject());
    const std::optional<AddInCommand> command =
        FindAddInCommand(h, request.command.empty() ? std::to_string(kExportCommand) : request.command, err);
    if (!command) return kExportFailed;
    if (!request.command.empty()) out << command->said << "\n";

    const size_t messagesBefore = ui::Record().messages.size();
    const size_t writesBefore = ui::Record().fileWrites.size();
    // The device list stores procedure assignments in the host's devices.
    const bool deviceList = MayShowDeviceList(request);
    const Assignments assignedBefore = deviceList ? DeviceAssignments(h) : Assignments{};
    const auto hostChanges = [&] { return deviceList ? ChangedRecords(assignedBefore, DeviceAssignments(h)) : 0; };
    out << "inventory list: "
        << Counted(static_cast<long long>(h.Links().InventoryDeviceIds().size()), "device", "devices") << "\n";
    try {
        command->run();
    } catch (...) {
        PrintRunMessages(messagesBefore, out, err);
        if (const size_t changed = hostChanges())
            err << "addin-host: host device records changed by the device list: " << changed
                << " (their procedure assignments are stored and stay stored)\n";
        err.flush();
        throw;
    }
    PrintRunMessages(messagesBefore, out, err);

    // The run's own account of its file: the name it chose and whether it
    // committed.
    const auto& writes = ui::Record().fileWrites;
    const ui::FileWriteRecord* write =
        writes.size() > writesBefore ? &writes.back() : nullptr;
    const bool committed = write && write->committed;
    // The file the run chose (a script may answer the file dialog with
    // another file than the command line names); without one, the file of
    // the command line.
    std::filesystem::path file = request.file;
    out << "\n";
    if (write && !write->file.empty()) {
        file = std::filesystem::path(plat::ToUtf8(write->file));
        if (write->nameChanged)
            out << "the add-in appended \".DB\" to the name chosen: the tester file is " << file.string() << "\n";
    }
    if (!file.empty()) PrintTesterFile(file, out);
    out.flush();
    long long leftOut = 0;
    if (committed) {
        for (const auto& [why, count] : write->leftOut) {
            err << "addin-host: " << Counted(count, "device", "devices") << " left out (" << why << ")\n";
            leftOut += count;
        }
    }
    const size_t changed = hostChanges();
    if (deviceList) out << "host device records changed by the device list: " << changed << "\n";
    if (committed) {
        out << "export committed: " << file.string() << "\n";
        if (leftOut == 0) return kExportCommitted;
        err << "addin-host: export committed, but " << leftOut << " of the inventory list's devices "
            << (leftOut == 1 ? "is" : "are") << " not in the tester file\n";
        return kExportWithDevicesLeftOut;
    }
    if (changed > 0)
        err << "addin-host: export failed: the tester file is as it was; the procedure assignments stored in "
            << Counted(static_cast<long long>(changed), "host device record", "host device records")
            << " by the device list stay stored\n";
    else
        err << "addin-host: export failed: nothing was written" << (file.empty() ? "" : ", the tester file is as it was")
            << "\n";
    return kExportFailed;
}

bool MayShowDeviceList(const ExportRequest& request) {
    return request.createTest || AnswersForm(ui::User().ModalKeys(), "TDLG_Device_List2");
}

namespace {

// Why `file` may not be an export's target: it is the host database or a
// companion SQLite keeps beside it, under this name or another; "" when it
// is neither.
std::string HostFileRefusal(const std::filesystem::path& hostDatabase, const std::filesystem::path& file) {
    const std::optional<std::string> which = plat::FileOrCompanion(file, hostDatabase);
    if (!which) return {};
    const char* what = which->empty()           ? "the host database"
                       : *which == "-journal"   ? "the host database's rollback journal"
                       : *which == "-wal"       ? "the host database's write-ahead log"
                                                : "the host database's shared-memory index";
    return file.string() + " is " + what + " (" + hostDatabase.string() + "): an export never writes it";
}

// Why SQLite could not open the files the export writes: the tester file
// under the name the add-in gives it (".DB" appended to a path without ".db"
// or ".DB") and the work file that the add-in makes beside it (".qxexport-"
// and six letters), in which it writes before the rename; "" when both fit.
std::string TooLongTargetRefusal(const std::string& file) {
    if (file.empty()) return {};  // a click of the export entry: the file comes with the dialog's answers
    const std::filesystem::path target = TesterFileName(file);
    const std::filesystem::path work = target.parent_path() / ".qxexport-XXXXXX";
    return TooLongRefusal({{target, "the tester file"}, {work, "the export's work file beside it"}});
}

}  // namespace

int ExportCommand(const HostOptions& options, const ExportRequest& request, std::ostream& out, std::ostream& err) {
    // The host's own files are refused before the run starts, so that the
    // device list has stored nothing either.
    if (const std::string why = HostFileRefusal(HostDatabasePath(options.home), request.file); !why.empty()) {
        err << "addin-host: " << why << "; nothing was written\n";
        return kExportFailed;
    }
    if (const std::string why = TooLongTargetRefusal(request.file); !why.empty()) {
        err << "addin-host: " << why << "\n";
        return kExportFailed;
    }
    // A signal that ends the run takes the work files of the tester file with it.
    plat::RemoveWorkFilesOnSignals();
    // The device list writes into host records: like an import, under the
    // home's lock, so that the two never meet in the host database.
    std::optional<ImportLock> lock;
    if (MayShowDeviceList(request)) {
        lock.emplace(options.home, ImportLock::Holder::DeviceListExport);
        if (!lock->Taken()) {
            err << "addin-host: " << lock->Refusal("export") << "\n";
            return kExportFailed;
        }
    }
    Host h(options);
    const int code = RunExport(h, request, out, err);
    // Once the tester file was in place a signal no longer ends the run: it
    // ends as what it did, and says that the signal came.
    SaySignalAfterResult(err, "the tester file was in place", "the export");
    return code;
}

}  // namespace host

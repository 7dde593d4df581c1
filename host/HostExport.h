// The export command of the stand-in host: the add-in's export run as a
// person does a plain export, the run's messages printed, and what the
// tester file then holds.
//
// The host's inventory list shows every device of the host database in
// DEV_ID order, or only the devices of the customers asked for. The scripted
// user confirms the add-in's options with the export mode set (a new file,
// or an existing one) and "Create Test" cleared, answers the file dialog with
// the file, and answers Yes when asked to replace an existing file (in the
// existing-file mode a missing file is not replaced by another: the run
// gives up). A dialog script loaded before takes precedence for every form
// it names; its file and message answers come before these.
//
// The exit code is the outcome that the tester-file writer itself reported
// for the run: 0 when the file was written and committed with every device
// of the inventory list, 3 when it was committed but devices were left out
// or merged into another device's row (a line says how many and why), 1 when
// nothing was written. The report names the file the add-in actually wrote
// (it appends ".DB" to a name without ".db") and, with the device list, how
// many host device records got a new procedure assignment: those stay
// stored even when the tester file then fails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace host {

class Host;
struct HostOptions;

struct ExportRequest {
    std::filesystem::path file;          // the tester's database file
    bool existing = false;               // merge into an existing file
    std::vector<std::string> customers;  // CUST_NO of the customers to export; empty: all
    // "Create Test" ticked in the options: the device list comes before the
    // writing. A plain export clears it, so no later run shows the list unasked.
    bool createTest = false;
    // The command that starts the export as "addin-host run" names it (its
    // "click:" line printed first, no file of the command line); empty: the
    // export entry, as the export command clicks it.
    std::string command;
};

enum ExportExit : int {
    kExportCommitted = 0,           // the tester file was written and committed
    kExportFailed = 1,              // the tester file not written: the user's file is as it was
    kExportWithDevicesLeftOut = 3,  // committed, but devices of the list are not in the file as themselves
};

// Queues the answers of a plain export for the forms not yet answered.
void AnswerPlainExport(const ExportRequest& request);

// The DEV_IDs the inventory list shows: all devices, or those of the
// customers with these numbers, in DEV_ID order. Throws std::runtime_error
// naming a customer number that the host database does not hold.
std::vector<int64_t> InventoryDevices(Host& host, const std::vector<std::string>& customers);

// Rows of the tester tables that an export writes, as "<table>: <rows>"
// lines; a file that cannot be read says so.
void PrintTesterFile(const std::filesystem::path& file, std::ostream& out);

// Loads and initialises the add-in, fills the inventory list, runs its
// export command (menu command 206), prints the run's messages and the
// tester file's rows.
int RunExport(Host& host, const ExportRequest& request, std::ostream& out, std::ostream& err);

// Whether the run may show the device list (which stores procedure
// assignments in the host's device records): "Create Test" asked for, or a
// script that answers the list.
bool MayShowDeviceList(const ExportRequest& request);

// The export command with its answers queued: a run that may show the device
// list takes the home's import lock first (and does not start while an
// import or another such export holds it); then the host on the home.
int ExportCommand(const HostOptions& options, const ExportRequest& request, std::ostream& out, std::ostream& err);

}  // namespace host

// One run of the reading stage on a tester file given as bytes, as the import
// dialog does it: the file is copied to a working copy (with its companions,
// here none) and the copy is read. It must either read, or fail with a clear
// error: a failure leaves the reading as the component library's failure with
// a message, or it is written into the log in red; the error flag is set
// either way. Anything else (a crash, another exception, a failure without a
// word, a hang, a leak) is a finding.
//
// The same function serves libFuzzer (fuzz_tester_reader) and the regression
// test that runs the seeds and every input kept in fuzz/regressions.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "FakeImportDialog.h"
#include "import/QX_Quavistar480_RCD_OXL_TesterDbReader.h"

namespace {

[[noreturn]] void Finding(const std::string& what) {
    std::fprintf(stderr, "tester reader: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// A folder of this process for the input and its working copy, in memory
// where the machine has /dev/shm; removed when the process ends normally.
std::filesystem::path WorkFolder() {
    static std::filesystem::path folder;
    if (folder.empty()) {
        const std::filesystem::path shm = "/dev/shm";
        std::error_code ec;
        const auto base = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
        folder = base / ("tester_reader_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = WorkFolder() / "tester.db", copy = WorkFolder() / "copy.db";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) Finding("cannot write the input file");
    }
    FakeImportDialog dialog;
    QX::CTesterDbReader reader(dialog, dialog.state);
    bool failed = false;
    std::u16string message;
    try {
        QX::CopyTesterFile(file, copy);
        reader.readTesterDatabase(plat::ToUtf16(copy.string()));
    } catch (const vcl::Exception& e) {
        failed = true;
        message = e.Message();
    }
    reader.disconnect();

    if (failed) {
        if (message.empty()) Finding("a failure without a message");
        if (!dialog.state.mError && !dialog.state.mAbort) Finding("a failure that left the run's flags unset");
        return 0;
    }
    if (dialog.state.mError) {
        // The reading logged its failure instead of raising it.
        bool said = false;
        for (const LogLine& line : dialog.log) said = said || (line.colour == QX::ELogColour::Red && !line.text.empty());
        if (!said) Finding("the error flag is set but no red line says why");
        if (!reader.mResultList.empty()) Finding("results kept by a failed reading");
        return 0;
    }
    // A reading that went through: what it kept must hold together.
    std::set<int64_t> devices;
    for (const auto& d : reader.mDeviceList) {
        if (d.Geraete_ID.size() > 40) Finding("a device with an identification number of more than 40 characters");
        devices.insert(d.Geraete_Index);
    }
    for (const auto& r : reader.mResultList)
        if (!devices.count(r.Ergebnisse_Geraete_Index)) Finding("a result kept without its device");
    return 0;
}

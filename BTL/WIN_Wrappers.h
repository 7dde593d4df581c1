// Thin wrappers over what the library needs of the operating system and the
// component library: the application's message box, byte writing over a
// stream, module file names, running a program and waiting for it, icons,
// keeping a form on the desktop and the file names of a drop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/forms.h"
#include "vcl/stream.h"

namespace BTL {

// The application's message box with the application's title as caption;
// without an application object the caption given. Answers the button code
// (IDOK, IDYES, ...).
int MessageBox(const std::u16string& text, const std::u16string& caption, unsigned flags);

// Writes bytes to a stream that it does not own.
class MStream {
public:
    explicit MStream(vcl::TStream* stream = nullptr) : stream_(stream) {}
    void SetStream(vcl::TStream* stream) { stream_ = stream; }
    // Exactly one byte; raises EWriteError when the stream does not take it.
    void Write(unsigned char byte);
    // The text's bytes without terminator; raises EWriteError when the
    // stream does not take them all.
    void Write(std::string_view text);

private:
    vcl::TStream* stream_;
};

// A module is named by any address inside it; null is the program itself.
using HMODULE = const void*;
// The module that holds the address, or null when it lies in no mapped file.
HMODULE ModuleOfAddress(const void* address);
// The full file name of the module (null: the program's file).
std::u16string ModuleFileName(HMODULE module);

// An icon of a file: a handle other than 0 when the file exists and the
// index is 0 (our files carry one icon at most), else 0.
vcl::TIcon ExtractIcon(const std::u16string& fileName, int index);

// Moves a form that lies wholly outside the desktop fully onto it; a form
// that overlaps the desktop by one pixel stays where it is.
void KeepOnScreen(vcl::TForm& form);

// The file names that a drag and drop brings, in the order of the drop.
struct TDropFiles {
    std::vector<std::u16string> files;
    bool finished = false;  // released by the receiver
};
using HDROP = TDropFiles*;
// Empties the list, appends every dropped name and releases the drop (also
// when it holds no file).
void GetDroppedFiles(HDROP drop, vcl::TStringList& list);

}  // namespace BTL

namespace WIN {

// Runs the program of argv[0] with the other elements as its arguments,
// never through a shell, and waits without a time limit, through the
// platform's process runner (plat::RunAndWait: every start is recorded;
// only an installed runner such as plat::StartAndWait really starts it). A
// program that cannot be started goes through the last-error check:
// XLastError with the system's reason while the application runs (during
// shutdown a box shows it and the answer is false). False as well when
// waiting failed.
bool ExecuteAndWait(const std::vector<std::u16string>& argv);

}  // namespace WIN

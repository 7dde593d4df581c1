/*
 * Implements the operating-system wrappers over the platform and component libraries. Streams and
 * modules take the POSIX route: writes compare the count the stream took against the count asked,
 * and a module is known by the base address that dladdr reports. Icons, form placement and drops
 * work only on values that the code itself holds. ExecuteAndWait turns the UTF-16 arguments into
 * UTF-8, clears the last error, runs the program and sends a failed start through the last-error
 * check.
 */
#include "WIN_Wrappers.h"

#include <dlfcn.h>

#include <filesystem>

#include "BTL_FileStream.h"
#include "WIN_Error.h"
#include "WIN_IniFileW.h"
#include "appinfo/appinfo.h"
#include "lasterror/lasterror.h"
#include "launcher/launcher.h"
#include "msgbox/msgbox.h"
#include "text/utf.h"
#include "ui/script.h"

namespace BTL {

int MessageBox(const std::u16string& text, const std::u16string& caption, unsigned flags) {
    // With an application object the caption argument is ignored and the application's title is
    // shown instead.
    if (vcl::TApplication* app = vcl::Application()) return app->MessageBox(text, app->Title, flags);
    // Nobody at the screen takes the default (first) button.
    return plat::ApplicationMessageBox(text, caption, flags, ui::ButtonsOfFlags(flags).front());
}

void MStream::Write(unsigned char byte) {
    // A null stream counts as a failed write, just like a short one.
    if (!stream_ || stream_->Write(&byte, 1) != 1) throw EWriteError(u"Stream write error");
}

void MStream::Write(std::string_view text) {
    // Returning before the stream is checked means empty text never throws, even without a stream.
    if (text.empty()) return;
    if (!stream_ || stream_->Write(text.data(), int32_t(text.size())) != int32_t(text.size()))
        throw EWriteError(u"Stream write error");
}

HMODULE ModuleOfAddress(const void* address) {
    Dl_info info{};
    // The handle is the object's base address, so any two addresses inside the same library answer
    // the same handle.
    if (!address || !dladdr(address, &info) || !info.dli_fbase) return nullptr;
    return info.dli_fbase;
}

std::u16string ModuleFileName(HMODULE module) {
    if (module) {
        Dl_info info{};
        // The base address lies inside its own object, so dladdr finds that object's file again;
        // an empty name falls through to the program's name.
        if (dladdr(module, &info) && info.dli_fname && *info.dli_fname) {
            std::error_code ec;
            // When the path cannot be made absolute, the name exactly as dladdr reported it is
            // used.
            auto path = std::filesystem::absolute(info.dli_fname, ec);
            return ExpandFolderPath(plat::ToUtf16(ec ? std::string(info.dli_fname) : path.string()));
        }
    }
    return ExpandFolderPath(plat::ApplicationExeName());
}

vcl::TIcon ExtractIcon(const std::u16string& fileName, int index) {
    std::error_code ec;
    // Any index other than 0, a missing file or a filesystem error answers an empty icon.
    if (index != 0 || !std::filesystem::is_regular_file(plat::ToUtf8(fileName), ec)) return {};
    // Setting the low bit keeps the handle from being 0 (a hash of 0x10 gives 0x11), and equal
    // file names always give equal handles.
    return vcl::TIcon{intptr_t(std::hash<std::u16string>{}(fileName) | 1), fileName};
}

void KeepOnScreen(vcl::TForm& form) {
    vcl::TRect f = form.BoundsRect();
    vcl::TRect d = vcl::Screen()->DesktopRect;
    bool outside = f.Right <= d.Left || f.Left >= d.Right || f.Bottom <= d.Top || f.Top >= d.Bottom;
    if (!outside) return;
    // Clamps into the desktop: with a desktop from 0 to 1920 and a form 400 wide at Left 2000,
    // left = max(0, min(2000, 1520)) = 1520.
    int left = std::max(d.Left, std::min(f.Left, d.Right - f.Width()));
    int top = std::max(d.Top, std::min(f.Top, d.Bottom - f.Height()));
    form.SetBounds(left, top, f.Width(), f.Height());
}

void GetDroppedFiles(HDROP drop, vcl::TStringList& list) {
    // The list is emptied even when there is no drop.
    list.Clear();
    if (!drop) return;
    for (const auto& name : drop->files) list.Add(name);
    drop->finished = true;
}

}  // namespace BTL

namespace WIN {

bool ExecuteAndWait(const std::vector<std::u16string>& argv) {
    std::vector<std::string> args;
    // Order is kept: the first element names the program and the rest are passed as its arguments.
    for (const auto& a : argv) args.push_back(plat::ToUtf8(a));
    // The runner sets the last error only when the program cannot be
    // started; a failed wait leaves it 0 and answers false quietly.
    plat::SetLastError(0);
    if (plat::RunAndWait(args)) return true;
    CheckLastError();
    return false;
}

}  // namespace WIN

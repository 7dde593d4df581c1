/*
 * Builds assertion texts from a fixed UTF-8 message table, shows them in the application's message
 * box and throws XAssert unless the user answers No. The table is a function-local static built
 * once on first use and shared by GetXMsgText and AssertionText.
 */
#include "UTL_Assert.h"

#include "msgbox/msgbox.h"
#include "text/utf.h"

namespace UTL {
namespace {

const GStringMap<EXStrings>& XMsg() {
    static const GStringMap<EXStrings> table = [] {
        GStringMap<EXStrings> t;
        t.Add(EXStrings::InternalError,
              "Ein interner Fehler ist aufgetreten.\nBitte wenden Sie sich an den Hersteller.\n");
        t.Add(EXStrings::IniReadOnly,
              "Die Ini-Datei \n'%s'\nist schreibgesch\xC3\xBCtzt.\nEntfernen Sie bitte den "
              "Schreibschutz, damit die Daten gespeichert werden k\xC3\xB6nnen.");
        return t;
    }();
    return table;
}

}  // namespace

const char* GetXMsgText(EXStrings key) { return XMsg().Get(key); }

std::u16string AssertionText(const std::u16string& message, const std::string& file, int32_t line) {
    std::u16string text = plat::ToUtf16(GetXMsgText(EXStrings::InternalError));
    text += message;
    text += u"\n";
    text += plat::ToUtf16(file);
    text += u"\nLine ";
    text += plat::ToUtf16(std::to_string(line));
    return text;
}

XAssert::XAssert(const std::u16string& message, const std::string& file, int32_t line)
    : vcl::Exception(AssertionText(message, file, line)), message_(message), file_(file), line_(line) {}

XAssert::XAssert(const char* message, const char* file, int32_t line)
    : XAssert(plat::ToUtf16(message ? message : ""), file ? file : "", line) {}

// The static buffer is shared by all XAssert objects and rebuilt on each call, so a reference kept
// from an earlier call shows the later text.
const std::u16string& XAssert::GetText() const {
    static std::u16string buffer;
    buffer = AssertionText(message_, file_, line_);
    return buffer;
}

// A null file becomes empty text. Yes is the default button, and any answer other than No,
// including Yes, throws.
void Assert(const std::u16string& message, const char* file, int32_t line) {
    std::u16string box = AssertionText(message, file ? file : "", line) + u"\n\n Throw Assertion ?";
    int answer = plat::ApplicationMessageBox(box, u"Internal error", plat::MB_YESNO, plat::IDYES);
    if (answer != plat::IDNO) throw XAssert(message, file ? file : "", line);
}

// A null message becomes empty text before the wide overload is called.
void Assert(const char* message, const char* file, int32_t line) {
    Assert(plat::ToUtf16(message ? message : ""), file, line);
}

}  // namespace UTL

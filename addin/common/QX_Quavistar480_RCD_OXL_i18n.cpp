#include "QX_Quavistar480_RCD_OXL_i18n.h"

#include <string>
#include <string_view>

#include "AWU_AddIn.h"
#include "QX_UnitEntry.h"
#include "vcl/exception.h"

namespace QX_Quavistar480_RCD_OXL {

int32_t TextId(int number) {
    if (number < 0 || number >= gTextCount)
        throw vcl::Exception("Text number " + std::to_string(number) + " is outside 0.." +
                             std::to_string(gTextCount - 1));
    return gTextIds[static_cast<std::size_t>(number)];
}

Ci18n_IDSFile::Ci18n_IDSFile() : BTL::AIDSFile(0, gTextFileName, gTextIds.data()) {}

namespace {

// The unit's statics: its copy of the tester database's names and the one
// reader of the add-in's texts, built with the relative file name (nothing
// is read until the first lookup).
constinit CTesterDbSchemaUnit unitNames;
constinit GUnitStatic<Ci18n_IDSFile> texts;

void InitUnit() {
    unitNames.Init();
    texts.Make();
}

void FreeUnit() {
    texts.Release();
    unitNames.Free();
}

}  // namespace

Ci18n_IDSFile& AddInTexts() {
    Ci18n_IDSFile* reader = texts.Get();
    if (!reader) throw vcl::Exception(u"The add-in's texts unit is not initialised");
    return *reader;
}

std::u16string getText(int number) {
    TextId(number);  // range check with a clear message before the lookup
    return AddInTexts().GetText(number);
}

std::u16string getTextWithTestDevice(int number) {
    static constexpr std::u16string_view kPlaceholder = u"%TESTDEVICE%";
    AWU::AAddIn* addIn = AWU::CurrentAddIn();
    std::u16string title = addIn ? addIn->GetTitle() : std::u16string();
    if (title.empty()) title = gAddInTitle;
    std::u16string text = getText(number);
    for (std::size_t at = text.find(kPlaceholder); at != std::u16string::npos;
         at = text.find(kPlaceholder, at + title.size()))
        text.replace(at, kPlaceholder.size(), title);
    return text;
}

}  // namespace QX_Quavistar480_RCD_OXL

QX_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_i18n, &QX_Quavistar480_RCD_OXL::InitUnit,
                &QX_Quavistar480_RCD_OXL::FreeUnit)

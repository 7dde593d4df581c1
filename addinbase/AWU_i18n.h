// The add-in base's texts ("AWU_German.ids" in the text-id folder), asked by
// id. A dialog makes a Ci18n when it needs a text; each request reads the
// file anew. Texts are filled only through BTL::FormatText.
#pragma once

#include <initializer_list>
#include <string>

#include "BTL_IDSFile.h"

namespace AWU {

enum class EIDS : int32_t {
    FileNotFound = 100001001,           // format: the file's name
    FirstUseOk = 600000003,             // caption of the first-use dialog's button
    FirstUseDontShowAgain = 600000004,  // caption of its check box
    IniSaveError = 600007304,           // %1 the settings file, %2 the reason
    WaitSeconds = 600009001,            // format: remaining seconds
    MeasureSeconds = 600009002,         // format: remaining seconds
    AboutFillError = 600010002,
    AboutCaption = 600010003,
    AboutHeadline = 600010004,
    AboutWebHint = 600010005,
    AboutMailHint = 600010006,
    AboutCaptionPrefix = 600010007,
    AboutMailSubject = 600010008,
    AboutAddInFor = 600010009,
    SupportMailSubject = 600010010,
    SupportMailBody = 600010011,
    SupportFileCreated = 600010012,
    SupportFileFailed = 600010013,
};

class Ci18n : public BTL::Gi18nIniFile<EIDS> {
public:
    Ci18n() : BTL::Gi18nIniFile<EIDS>(u"AWU") {}
};

inline std::u16string GetAwuText(Ci18n& texts, EIDS id) { return texts.Text(id); }
inline std::u16string FormatAwuText(Ci18n& texts, EIDS id, std::initializer_list<BTL::FormatArg> args) {
    return BTL::FormatText(texts.Text(id), args);
}

}  // namespace AWU

// Rich text (RTF) to plain text, for the memos that the export writes into
// the tester's device table.
//
// Not a general RTF reader: it keeps the text of the document group and of
// nested formatting groups, turns every "\par" into the caller's line break,
// decodes "\\", "\{", "\}", "\'hh" (code page 1252) and "\uN" (with "\ucN"
// replacement characters skipped), and drops control words, destination
// groups (font and colour tables, "{\*...}", document information, pictures,
// ...), raw line ends and everything outside the document group.
// A text that is not rich text is returned unchanged apart from its line ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace BTL {

class CRTF2Plain {
public:
    CRTF2Plain(std::u16string source, std::u16string lineBreak)
        : mSource(std::move(source)), mLineBreak(std::move(lineBreak)) {}

    // The plain text. A converted rich text is also kept in the member plain;
    // a source that is not rich text is returned without being stored there.
    std::u16string GetPlainText();

    // Rich text starts with "{\rtf" (case matters) and is longer than that.
    bool IsRTF() const;
    // The conversion of a rich text source.
    std::u16string ParseRTF();

private:
    struct ControlWord {
        std::u16string Name;               // letters only
        std::optional<long long> Param;    // the optional signed number
    };
    // At a backslash: decodes "\\", "\{", "\}" and "\'hh" and moves the
    // position past it; false (position unchanged) for anything else.
    // `emit` says whether a decoded character is wanted (not in a skipped
    // group, not a replacement character of "\uN").
    bool ReadEscape(std::size_t& pos, bool emit);
    // At a backslash followed by a letter: the control word with its optional
    // number; the position moves past it and past one blank that ends it.
    ControlWord ReadControlWord(std::size_t& pos);

    std::u16string mSource;
    std::u16string mLineBreak;
    std::u16string mPlain;
};

// Plain text of a memo with the given line break (the export passes "\n").
std::u16string ConvertRTF2Plain(const std::u16string& text, const std::u16string& lineBreak);

}  // namespace BTL

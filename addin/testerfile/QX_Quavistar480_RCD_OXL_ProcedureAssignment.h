// The test procedure that a host device remembers: its name, procedure
// number, test-procedure code and key letter, kept in the device's three
// general-purpose text fields "EDBL_S_VALUE_1", "EDBL_S_VALUE_2" and
// "EDBL_S_KEY". This unit is the one definition of their text format; the
// import (which stores the assignment of every device it writes), the device
// lists (which store the user's choice) and the export run (which reads it
// back) all go through it, and through the two functions below that write
// the texts into a host device.
//
// The format: a piece is "H[", the decimal length n of its payload, "]" and
// exactly n characters of payload, unescaped (a reader takes n characters, so
// the payload may hold "H[" or "]"). "EDBL_S_VALUE_1" followed by
// "EDBL_S_VALUE_2" is the name piece and then the number piece; a name of 40
// characters or more is split after its 35th character, the header still
// giving the whole length, and its rest leads "EDBL_S_VALUE_2". "EDBL_S_KEY"
// is one piece: the key letter followed by the code's decimal text. Lengths
// count UTF-16 code units.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace TVRX {
class AwCDevice;
}

namespace QX_Quavistar480_RCD_OXL {

// The three texts as stored in the host device.
struct CProcedureAssignment {
    std::u16string key;     // EDBL_S_KEY
    std::u16string value1;  // EDBL_S_VALUE_1
    std::u16string value2;  // EDBL_S_VALUE_2
};

// What a stored assignment says.
struct CStoredProcedure {
    std::u16string name;
    int64_t number = 0;  // the procedure number
    std::u16string keyLetter;
    int64_t code = 0;    // the test-procedure code
};

// The three texts of an assignment.
CProcedureAssignment BuildProcedureAssignment(const std::u16string& name, int64_t number, int64_t code,
                                              const std::u16string& keyLetter);

// Writes the three texts into the host device's fields (the record is not
// saved).
void WriteProcedureAssignment(TVRX::AwCDevice& device, const CProcedureAssignment& texts);
// The same when one of the device's three texts differs; true when it wrote.
bool UpdateProcedureAssignment(TVRX::AwCDevice& device, const CProcedureAssignment& texts);

// Reads a sequence of pieces; text before a piece is dropped, a length beyond
// the end takes what is there. With plain false the result marks the pieces:
// "$NAME$" before the first payload, "$INDEX$" before every later one; with
// plain true the payloads are joined. A header whose length is not a decimal
// integer (also an empty one, or a missing "]") raises vcl::EConvertError.
std::u16string decodeAssignmentText(std::u16string text, bool plain);

// The assignment stored in the three fields; none when they hold no piece or
// an empty name piece followed by another piece. A name piece alone is an
// assignment with an empty name whose number is read from the front of the
// name's text. A damaged header raises vcl::EConvertError.
std::optional<CStoredProcedure> ReadProcedureAssignment(const std::u16string& value1, const std::u16string& value2,
                                                        const std::u16string& key);

}  // namespace QX_Quavistar480_RCD_OXL

/*
 * Keeps one error code per thread and maps a few of the codes to German system texts that end in
 * CR LF.
 */
#include "lasterror/lasterror.h"

namespace plat {
namespace {
// Being thread-local, a failure recorded in one thread never changes what GetLastError answers in
// another, and each thread starts at ERROR_SUCCESS.
thread_local uint32_t lastError = ERROR_SUCCESS;
}

uint32_t GetLastError() { return lastError; }
void SetLastError(uint32_t code) { lastError = code; }

std::u16string SystemErrorText(uint32_t code) {
    switch (code) {
        case ERROR_SUCCESS: return u"Der Vorgang wurde erfolgreich beendet.\r\n";
        case ERROR_FILE_NOT_FOUND: return u"Das System kann die angegebene Datei nicht finden.\r\n";
        case ERROR_PATH_NOT_FOUND: return u"Das System kann den angegebenen Pfad nicht finden.\r\n";
        case ERROR_ACCESS_DENIED: return u"Zugriff verweigert\r\n";
        case ERROR_INVALID_DATA: return u"Die Daten sind unzul\u00e4ssig.\r\n";
        case ERROR_WRITE_FAULT: return u"Das System kann nicht auf das angegebene Ger\u00e4t schreiben.\r\n";
        case ERROR_READ_FAULT: return u"Das System kann nicht von dem angegebenen Ger\u00e4t lesen.\r\n";
        case ERROR_INVALID_PARAMETER: return u"Falscher Parameter.\r\n";
        // Any other code, such as 6, has no text and answers the empty string, which a caller can
        // tell from every known text.
        default: return u"";
    }
}

}  // namespace plat

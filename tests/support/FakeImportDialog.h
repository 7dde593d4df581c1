// A stand-in for the import dialog's services: records the log and the
// progress, answers the abort test from a countdown, numbers its texts.
#pragma once

#include <string>
#include <vector>

#include "import/QX_Quavistar480_RCD_OXL_TesterDbReader.h"
#include "text/utf.h"

namespace QX = QX_Quavistar480_RCD_OXL;

// The defaulted `==` lets tests compare whole logs with `EXPECT_EQ`, and the `operator<<` below
// prints each line with its colour when they differ.
struct LogLine {
    std::string text;
    QX::ELogColour colour;
    bool operator==(const LogLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const LogLine& l) {
    const char* c = l.colour == QX::ELogColour::Red ? "red" : l.colour == QX::ELogColour::Green ? "green" : "text";
    return os << "[" << c << "] " << l.text;
}

// Log lines and progress steps are only recorded for the test to inspect; message processing and
// the wait cursor do nothing.
class FakeImportDialog : public QX::CImportDialogServices {
public:
    QX::CImportRunState state;
    std::vector<LogLine> log;
    std::vector<int> steps;
    int progressMax = -1;
    int abortAfterChecks = -1;  // the n-th abort test (from 1) presses Abort
    int checks = 0;
    bool runEnded = false;

    void writeLog(const std::u16string& text, QX::ELogColour colour) override {
        log.push_back({plat::ToUtf8(text), colour});
        if (colour == QX::ELogColour::Red) state.mRedLine = true;
    }
    void stepProgress(int count) override { steps.push_back(count); }
    // Each call counts; with `abortAfterChecks` 3, the third call and every later one return true,
    // as does any call once `mError` is set. The first abort seen writes one red line, Text 273
    // for an error or Text 259 otherwise, and `runEnded` keeps it from being written again.
    bool checkAbort() override {
        ++checks;
        if (abortAfterChecks >= 0 && checks >= abortAfterChecks) state.mAbort = true;
        if (state.mError) state.mAbort = true;
        if (state.mAbort && !runEnded) {
            runEnded = true;
            writeLog(getText(state.mError ? 273 : 259), QX::ELogColour::Red);
        }
        return state.mAbort;
    }
    void setProgressMax(int maximum) override { progressMax = maximum; }
    void processMessages() override {}
    void setWaitCursor(bool) override {}
    // Returns "Text " plus the number, so a test can tell from the log which numbered text the
    // code asked for.
    std::u16string getText(int number) override { return plat::ToUtf16("Text " + std::to_string(number)); }
    void setRunEnded() override { runEnded = true; }

    std::vector<LogLine> RedLines() const {
        std::vector<LogLine> out;
        for (const auto& l : log)
            if (l.colour == QX::ELogColour::Red) out.push_back(l);
        return out;
    }
};

// A stand-in host in this process, wired to the framework linked into the
// test: the framework resolves the host's named functions, the host looks
// up the framework's named functions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AW_AddIn.h"
#include "AW_Units.h"
#include "Host.h"
#include "HostLinks.h"
#include "KW_HostBinding.h"
#include "msgbox/msgbox.h"
#include "test_paths.h"
#include "text/utf.h"

class LinkTest : public ::testing::Test {
protected:
    LinkTest() : host_(Options()) {
        AW::RegisterFrameworkUnits();
        host_.Record().AddInFunctions = AW::AddInFunctionTable();
        KW::SetCurrentHostRecord(&host_.Record());
    }
    ~LinkTest() override {
        KW::SetCurrentHostRecord(nullptr);
        plat::SetMessageBoxHandler({});
    }

    host::HostOptions Options() {
        host::HostOptions o;
        o.home = home_.path();
        return o;
    }

    host::Host& H() { return host_; }
    host::HostLinks& L() { return host_.Links(); }

    // The log lines that start with one of the prefixes, in order.
    std::vector<std::string> Calls(std::initializer_list<std::string> prefixes) const {
        std::vector<std::string> out;
        for (const auto& line : host_.CallLog())
            for (const auto& p : prefixes)
                if (line.rfind(p, 0) == 0) {
                    out.push_back(line);
                    break;
                }
        return out;
    }
    std::vector<std::string> LinkCalls() const { return Calls({"NewLink", "DelLink"}); }

    // Answers every assertion box with `answer` and keeps the texts.
    void AnswerBoxes(int answer) {
        plat::SetMessageBoxHandler([this, answer](const plat::MessageBoxRequest& b) -> std::optional<int> {
            boxes.push_back(plat::ToUtf8(b.text));
            return answer;
        });
    }
    std::vector<std::string> boxes;

private:
    testpaths::TempDir home_;
    host::Host host_;
};

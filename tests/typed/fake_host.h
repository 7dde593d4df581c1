// A fake host for the record-object proxies: answers "NewLink" of every
// host class with fresh handles, records every call of the functions it
// offers, and lets a test add functions of its own.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "KW_HostBinding.h"
#include "kw_boundary.h"

namespace typedtest {

// One host call as the fake saw it: the "Class.Method" name and its integer arguments widened to
// int64_t, so a test checks a whole argument list with one vector comparison.
struct Call {
    std::string function;  // "Class.Method"
    std::vector<int64_t> args;
};

// Every member the add-in can reach is static, because the host table holds plain function
// pointers with no object to carry state. The constructor clears that state, so only one FakeHost
// should be alive at a time.
struct FakeHost {
    static inline std::map<std::string, void*> functions;
    static inline std::vector<Call> calls;
    static inline std::vector<std::string> registered;
    static inline std::vector<KW_ClassFactory> factories;
    // The constructor does not reset this, so handles keep growing across tests. They start at
    // 1000, which keeps them apart from 0 and from the small handles tests pass in themselves.
    static inline int32_t nextLink = 1000;

    static void* Resolve(const char* c, const char* m) {
        auto it = functions.find(std::string(c) + "." + m);
        return it == functions.end() ? nullptr : it->second;
    }
    static void RegisterClass(KW_CAddInInit*, const char* name, KW_ClassFactory factory) {
        registered.push_back(name);
        factories.push_back(factory);
    }
    // Each index into Names() gets its own instantiation, which gives each host class its own
    // function address while the recording code is shared; for example, NewLink<3> records
    // "_CRoDatabase.NewLink" with the context it got.
    template <int N>
    static int32_t NewLink(int32_t context, void*) {
        calls.push_back({Names()[N] + ".NewLink", {context}});
        return nextLink++;
    }
    template <int N>
    static void DelLink(int32_t link) {
        calls.push_back({Names()[N] + ".DelLink", {link}});
    }
    static const std::vector<std::string>& Names() {
        static const std::vector<std::string> names = {"_CRoRecord", "_CRoContainer", "_ARoObject",
                                                       "_CRoDatabase", "_CRoDbToDbDataCopier"};
        return names;
    }

    KW_CHostFunctions table{};
    KW_CAddInInit record{};
    // The order matters: state is cleared before the offers go in, and the record becomes current
    // only once its table is complete. 42 is the context that tests expect as the first argument
    // of each NewLink.
    FakeHost() {
        functions.clear();
        calls.clear();
        registered.clear();
        factories.clear();
        table.Resolve = &Resolve;
        table.RegisterClass = &RegisterClass;
        record.HostFunctions = &table;
        record.HostContext = 42;
        Offer<0>();
        Offer<1>();
        Offer<2>();
        Offer<3>();
        Offer<4>();
        KW::SetCurrentHostRecord(&record);
    }
    // Clears the current record, so no object made later reaches this instance's table after it is
    // gone.
    ~FakeHost() { KW::SetCurrentHostRecord(nullptr); }

    template <int N>
    static void Offer() {
        functions[Names()[N] + ".NewLink"] = reinterpret_cast<void*>(&NewLink<N>);
        functions[Names()[N] + ".DelLink"] = reinterpret_cast<void*>(&DelLink<N>);
    }
    // Each matching call adds the bool true, that is 1, to the count.
    static size_t Count(const std::string& function) {
        size_t n = 0;
        for (const Call& c : calls) n += c.function == function;
        return n;
    }
};

}  // namespace typedtest

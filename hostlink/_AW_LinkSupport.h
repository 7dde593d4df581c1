// Link support: the one pattern by which an add-in object and its host
// object come into being and go away together.
//
// Every proxy keeps a 32-bit link handle naming its host object (0: no host
// side). A proxy constructed with link mode 1 ("new") and handle 0 asks its
// host class's "NewLink" for a new host object; any other handle is taken
// over as it is. Only the root of each proxy family releases the link, once,
// through its host class's "DelLink".
//
// The host creates add-in objects through a registered factory (mode 1) or a
// class's "NewObject" key (mode 0) and releases them through "DelObject",
// which clears the link first so that no "DelLink" follows.
#pragma once

#include <cstdint>

#include "KW_FunctionExportMap.h"
#include "kw_boundary.h"

namespace AW {

// Link modes of every proxy constructor.
enum ELinkMode : int32_t {
    lmTakeOver = 0,  // keep the given handle
    lmNew = 1,       // handle 0: ask the host for a new host object
};

// Host function signatures of the link pattern.
using NewLinkFn = int32_t(int32_t hostContext, void* object);
using DelLinkFn = void(int32_t link);

// The host class of one proxy class and its two bound host functions. One
// static instance per proxy class: "NewLink" and "DelLink" are each resolved
// at most once per class.
class CLinkClass {
public:
    explicit constexpr CLinkClass(const char* hostClassName) : hostClassName_(hostClassName) {}

    const char* HostClassName() const { return hostClassName_; }

    // The link step of a constructor: in mode 1 with handle 0, a new host
    // object paired with `object`; otherwise the handle as given. A host
    // without "NewLink" is reported (line 52) and the link stays 0.
    int32_t Link(int32_t handle, int32_t mode, void* object);

    // Releases a link that is not 0 through "DelLink" and clears it. A host
    // without "DelLink" is reported (line 67); the link is cleared anyway.
    // Called from destructors, so it never throws.
    void Release(int32_t& link) noexcept;

private:
    const char* hostClassName_;
    bool newBound_ = false;
    NewLinkFn* newLink_ = nullptr;
    bool delBound_ = false;
    DelLinkFn* delLink_ = nullptr;
};

// Reports a "NewObject" call with handle 0 (line 98).
void ReportNullNewObjectHandle();

// The three ways the host makes and ends add-in objects of a proxy class X.
// X must have a constructor (link handle, link mode) and a way to clear its
// link (ClearLinkForHost).
template <class X>
struct GLinkExports {
    // The registered factory: a new X in mode 1.
    static void* Factory(int32_t link) { return static_cast<void*>(new X(link, lmNew)); }

    // X's "NewObject" key: a new X taking over the host's handle.
    static void* NewObject(int32_t link) {
        if (link == 0) ReportNullNewObjectHandle();
        return static_cast<void*>(new X(link, lmTakeOver));
    }

    // X's "DelObject" key: the host ends the pair; no "DelLink".
    static void DelObject(void* object) {
        if (!object) return;
        X* x = static_cast<X*>(object);
        x->ClearLinkForHost();
        delete x;
    }

    static void RegisterNewDel(const char* exportClassName) {
        KW::RegisterExport(&DelObject, exportClassName, "DelObject");
        KW::RegisterExport(&NewObject, exportClassName, "NewObject");
    }
};

// "DelObject" only, for the abstract roots the host releases objects through.
template <class Root>
void DelObjectOf(void* object) {
    if (!object) return;
    Root* r = static_cast<Root*>(object);
    r->ClearLinkForHost();
    delete r;
}

}  // namespace AW

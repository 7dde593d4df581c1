// The exported initialise and finalise entries of the add-in's units.
//
// A unit of the add-in that has static objects (its copy of the tester
// database's names, a form creator, the add-in object, the meta-module) builds
// them in its static initialiser and releases them in its static finaliser,
// and exports both behind one call counter as "<unit>Initialize" and
// "<unit>Finalize": the first initialise runs the initialiser, the finalise
// that balances it runs the finaliser, calls in between only count. A
// finalise with nothing to balance does nothing, so that it cannot leave a
// later initialise without the unit's statics.
//
// The library's own load calls every unit's initialise entry once, where the
// unit stands in the link, and its unload the finalise entry; a host that
// calls the entries around its own load and unload nests inside that, so its
// calls only count while the library stays loaded.
#pragma once

#include <new>
#include <utility>

#include "BTL_AFC_AAuto_FormCreator.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"

namespace QX_Quavistar480_RCD_OXL {

class CUnitEntry {
public:
    using Step = void (*)();
    constexpr CUnitEntry(Step initialiser, Step finaliser) noexcept : init_(initialiser), free_(finaliser) {}
    CUnitEntry(const CUnitEntry&) = delete;
    CUnitEntry& operator=(const CUnitEntry&) = delete;

    void Initialize();
    void Finalize();
    // Initialise calls not yet balanced by a finalise.
    int Count() const noexcept { return count_; }

private:
    Step init_;
    Step free_;
    int count_ = 0;
};

// Calls the unit's initialise entry while the library loads and its
// finalise entry while it unloads.
class CUnitLoad {
public:
    explicit CUnitLoad(CUnitEntry& entry) : entry_(entry) { entry_.Initialize(); }
    ~CUnitLoad() { entry_.Finalize(); }
    CUnitLoad(const CUnitLoad&) = delete;
    CUnitLoad& operator=(const CUnitLoad&) = delete;

private:
    CUnitEntry& entry_;
};

// One static object of a unit, made by the unit's initialiser and destroyed
// by its finaliser, in storage of its own that needs nothing at load and
// holds nothing after the finaliser, whatever order the library's statics
// run in. The object is destroyed as its own type (a form creator's
// destructor is not virtual).
template <class T>
class GUnitStatic {
public:
    template <class... Args>
    T& Make(Args&&... args) {
        if (!object_) object_ = ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
        return *object_;
    }
    void Release() noexcept {
        if (T* object = std::exchange(object_, nullptr)) object->T::~T();  // exactly T, never a derived class
    }
    T* Get() const noexcept { return object_; }

private:
    alignas(T) unsigned char storage_[sizeof(T)]{};
    T* object_ = nullptr;
};

// The statics of a dialog's unit: its copy of the tester database's names,
// then the static form creator bound to the unit's exported form pointer (an
// add-in creator queues the form class for the host, a library creator
// records it in the library's class registry). The finaliser destroys the
// creator (it owns no form), then releases the names.
template <class TForm, class TCreator = AWE::GAuto_FormCreator<TForm>>
class GFormUnit {
public:
    explicit constexpr GFormUnit(TForm** formVariable) noexcept : formVariable_(formVariable) {}
    void Init() {
        names_.Init();
        creator_.Make(formVariable_, false, false);
    }
    void Free() {
        creator_.Release();
        names_.Free();
    }

private:
    TForm** formVariable_;
    CTesterDbSchemaUnit names_;
    GUnitStatic<TCreator> creator_;
};

}  // namespace QX_Quavistar480_RCD_OXL

// Defines the unit's counter, its load-time calls and its two exported
// entries "<unit>Initialize" and "<unit>Finalize" (used at namespace scope,
// after the initialiser and finaliser).
#define QX_UNIT_ENTRIES(unit, initialiser, finaliser)                                                    \
    namespace {                                                                                          \
    constinit ::QX_Quavistar480_RCD_OXL::CUnitEntry unit##_Entry(initialiser, finaliser);                \
    ::QX_Quavistar480_RCD_OXL::CUnitLoad unit##_Load(unit##_Entry);                                      \
    }                                                                                                    \
    extern "C" __attribute__((visibility("default"))) void unit##Initialize() { unit##_Entry.Initialize(); } \
    extern "C" __attribute__((visibility("default"))) void unit##Finalize() { unit##_Entry.Finalize(); }

// The entries of a unit whose only statics are its copy of the tester
// database's names.
#define QX_NAMES_UNIT_ENTRIES(unit)                                                     \
    namespace {                                                                         \
    constinit ::QX_Quavistar480_RCD_OXL::CTesterDbSchemaUnit unit##_Names;              \
    }                                                                                   \
    QX_UNIT_ENTRIES(unit, [] { unit##_Names.Init(); }, [] { unit##_Names.Free(); })

// The exported initialise and finalise entries of the add-in's units.
//
// Every unit of the add-in builds its statics (its copy of the tester
// database's names first, then its own: a form creator, the text-id file, the
// tester information, the add-in object, the meta-module) in its static
// initialiser and releases them in its static finaliser, and exports both
// behind one call counter as "<unit>Initialize" and "<unit>Finalize": the
// first initialise runs the initialiser, the finalise that balances it runs
// the finaliser, calls in between only count. A finalise with nothing to
// balance does nothing, so that it cannot leave a later initialise without
// the unit's statics.
//
// No unit initialises itself: the library's load (QX_Quavistar480_RCD_OXL.cpp)
// calls every unit's initialise entry, one after another in link order
// (KW_ADDIN_UNITS, kw_units.h), before any other static of the library is
// built, and its unload the finalise entries in the reverse order. A host
// that calls the entries around its own load and unload nests inside that,
// so its calls only count while the library stays loaded. A unit's statics
// therefore live in storage that needs no construction at load (constinit),
// and nothing of a unit may be needed by a unit initialised before it.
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

// One static object of a unit, made by the unit's initialiser and destroyed
// by its finaliser, in storage of its own that needs nothing at load and
// holds nothing after the finaliser, whatever order the library's statics
// run in. The object is destroyed as its own type (a form creator's
// destructor is not virtual).
template <class T>
class GUnitStatic {
public:
    constexpr GUnitStatic() noexcept = default;
    GUnitStatic(const GUnitStatic&) = delete;
    GUnitStatic& operator=(const GUnitStatic&) = delete;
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

// Defines the unit's counter and its two exported entries "<unit>Initialize"
// and "<unit>Finalize" (used at namespace scope, after the initialiser and
// finaliser; the unit must be named in KW_ADDIN_UNITS, or the library's load
// does not initialise it).
#define QX_UNIT_ENTRIES(unit, initialiser, finaliser)                                                    \
    namespace {                                                                                          \
    constinit ::QX_Quavistar480_RCD_OXL::CUnitEntry unit##_Entry(initialiser, finaliser);                \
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

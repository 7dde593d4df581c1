// The module creator of one module class T: the add-in's initialisation
// ("AAddIn.Init") makes the module through it unless the host has already
// made one through T's registered factory.
#pragma once

#include "AW_AddIn.h"
#include "AW_Modules.h"
#include "AW_RegisteredClasses.h"

namespace AW {

template <class T>
class GMetaModule : public AMetaModule {
public:
    // Joins the creator list and registers T with its factory (once for the
    // library's life: a meta-module made again after its unit's finaliser
    // finds T registered already).
    GMetaModule() {
        if (registered_) return;
        RegisterClass(T::kTypeName, &Factory);
        registered_ = true;
    }

    // The registered factory: marks T as made and makes a T in link mode 1
    // with the host's handle. The host gets the module's AObject part.
    static void* Factory(int32_t link) {
        created_ = true;
        return static_cast<void*>(static_cast<AObject*>(new T(link, lmNew)));
    }

    void Create() override {
        if (!created_) Factory(0);
    }
    void Forget() override { created_ = false; }

    static bool Created() { return created_; }

private:
    static inline bool created_ = false;
    static inline bool registered_ = false;
};

}  // namespace AW

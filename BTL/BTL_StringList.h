// String lists held for one operation: the holder owns a component-library
// string list and deletes it with itself.
#pragma once

#include "ui/classes.h"

namespace BTL {

// Owns one component-library object, created by whoever constructs the
// holder, and deletes it with itself.
template <class T>
class GOwnedObject {
public:
    explicit GOwnedObject(T* object) : object_(object) {}
    ~GOwnedObject() { delete object_; }
    GOwnedObject(const GOwnedObject&) = delete;
    GOwnedObject& operator=(const GOwnedObject&) = delete;

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }

private:
    T* object_;
};

// A string list of its own.
class CStringList : public GOwnedObject<vcl::TStringList> {
public:
    CStringList() : GOwnedObject(new vcl::TStringList) {}
};

// A sorted string list (without regard to letter case) that treats a line
// it holds already as the duplicates setting says.
class CSortedStringList : public CStringList {
public:
    explicit CSortedStringList(vcl::TDuplicates duplicates) {
        Get()->Duplicates = duplicates;
        Get()->SetSorted(true);
    }
};

}  // namespace BTL

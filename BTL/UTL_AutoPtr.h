// Reference-counted objects and the smart pointer that holds them.
#pragma once

#include <cstdint>

namespace UTL {

class AAutoObj {
public:
    AAutoObj() = default;
    // Reports ("Unexpected AutoObj delete") when references are left, then
    // goes on.
    virtual ~AAutoObj();
    AAutoObj(const AAutoObj&) = delete;
    AAutoObj& operator=(const AAutoObj&) = delete;

    int32_t RefCount() const { return refCount_; }
    void AddRef() { ++refCount_; }
    // Drops a reference and destroys the object at 0. A negative count is
    // reported ("Unexpected AutoObj release") first.
    void Release();

private:
    int32_t refCount_ = 0;
};

template <class T>
class GAutoPtr {
public:
    GAutoPtr() = default;
    explicit GAutoPtr(T* obj) { Assign(obj); }
    GAutoPtr(const GAutoPtr& other) { Assign(other.obj_); }
    GAutoPtr& operator=(const GAutoPtr& other) {
        Assign(other.obj_);
        return *this;
    }
    GAutoPtr& operator=(T* obj) {
        Assign(obj);
        return *this;
    }
    ~GAutoPtr() { Assign(nullptr); }

    T* Get() const { return obj_; }
    T* operator->() const { return obj_; }
    T& operator*() const { return *obj_; }
    explicit operator bool() const { return obj_ != nullptr; }

    void Assign(T* obj) {
        if (obj == obj_) return;
        if (obj) obj->AddRef();
        T* old = obj_;
        obj_ = obj;
        if (old) old->Release();
    }

private:
    T* obj_ = nullptr;
};

}  // namespace UTL

// A scoped switch: inverts a flag for the life of the object.
#pragma once

namespace UTL {

class CToggle {
public:
    explicit CToggle(bool& flag) : flag_(flag) { flag_ = !flag_; }
    ~CToggle() { flag_ = !flag_; }
    CToggle(const CToggle&) = delete;
    CToggle& operator=(const CToggle&) = delete;

private:
    bool& flag_;
};

}  // namespace UTL

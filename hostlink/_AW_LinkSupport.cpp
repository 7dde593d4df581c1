#include "_AW_LinkSupport.h"

#include "KW_HostBinding.h"
#include "UTL_Assert.h"

namespace AW {

int32_t CLinkClass::Link(int32_t handle, int32_t mode, void* object) {
    if (mode != lmNew || handle != 0) return handle;
    if (!newBound_) {
        newLink_ = reinterpret_cast<NewLinkFn*>(KW::ResolveHostFunction(hostClassName_, "NewLink"));
        newBound_ = true;
    }
    if (!newLink_) {
        UTL::Assert("", "_AW_LinkSupport", 52);
        return 0;
    }
    return newLink_(KW::HostContext(), object);
}

void CLinkClass::Release(int32_t& link) noexcept {
    if (link == 0) return;
    if (!delBound_) {
        delLink_ = reinterpret_cast<DelLinkFn*>(KW::ResolveHostFunction(hostClassName_, "DelLink"));
        delBound_ = true;
    }
    int32_t released = link;
    link = 0;
    if (!delLink_) {
        // Runs in destructors: the report is shown, but an exception chosen
        // by the user cannot leave a destructor and ends here.
        try {
            UTL::Assert("", "_AW_LinkSupport", 67);
        } catch (...) {
        }
        return;
    }
    delLink_(released);
}

void ReportNullNewObjectHandle() { UTL::Assert("", "_AW_LinkSupport", 98); }

}  // namespace AW

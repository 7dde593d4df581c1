// Proxies of the host's lists (the inventory list from which the export takes
// its devices, the machine list) and of the host's containers of measured
// values, results, evaluation items, transfers and scripts. Each is a plain
// link-support pair; a few add one host function.
#pragma once

#include <cstdint>

#include "_AW_LinkSupport.h"

namespace vcl {
class TDataSet;
}

namespace AW {

// A host list. The whole list family releases its link through "CLST".
class CLST {
public:
    CLST(int32_t link = 0, int32_t mode = lmNew);
    virtual ~CLST();
    CLST(const CLST&) = delete;
    CLST& operator=(const CLST&) = delete;

    int32_t GetLink() const { return link_; }
    void ClearLinkForHost() { link_ = 0; }

    // The host's data set of the list; it belongs to the host.
    vcl::TDataSet* GetDataSet();

    static CLinkClass& LinkClass();

protected:
    int32_t link_;
    int32_t reserved_ = 0;
};

class ALST_Base : public CLST {
public:
    ALST_Base(int32_t link = 0, int32_t mode = lmNew);
    static CLinkClass& LinkClass();
};

class CLST_Machine : public ALST_Base {
public:
    CLST_Machine(int32_t link = 0, int32_t mode = lmNew);
    static constexpr const char* kTypeName = "AW::CLST_Machine";
    static CLinkClass& LinkClass();
};

class CLST_Inventory : public ALST_Base {
public:
    CLST_Inventory(int32_t link = 0, int32_t mode = lmNew);
    static constexpr const char* kTypeName = "AW::CLST_Inventory";
    static CLinkClass& LinkClass();
};

// Containers without behaviour of their own: a link and nothing else.
// Each releases its link through its own host class.
template <class Tag>
class GLinkOnly {
public:
    GLinkOnly(int32_t link = 0, int32_t mode = lmNew) : link_(LinkClass().Link(link, mode, this)) {}
    ~GLinkOnly() { LinkClass().Release(link_); }
    GLinkOnly(const GLinkOnly&) = delete;
    GLinkOnly& operator=(const GLinkOnly&) = delete;

    int32_t GetLink() const { return link_; }
    void ClearLinkForHost() { link_ = 0; }

    static CLinkClass& LinkClass() {
        static CLinkClass cls(Tag::kHostClass);
        return cls;
    }

protected:
    int32_t link_;
};

struct CResultsTag { static constexpr const char* kHostClass = "CResults"; };
struct CValuesTag { static constexpr const char* kHostClass = "CValues"; };
struct CEvalItemsTag { static constexpr const char* kHostClass = "CEvalItems"; };
struct CTransfersTag { static constexpr const char* kHostClass = "CTransfers"; };
struct CScriptTag { static constexpr const char* kHostClass = "CScript"; };

class CResults : public GLinkOnly<CResultsTag> {
public:
    using GLinkOnly::GLinkOnly;
    static constexpr const char* kTypeName = "AW::CResults";
    // Empties the host's results.
    void Clear();
};

class CValues : public GLinkOnly<CValuesTag> {
public:
    using GLinkOnly::GLinkOnly;
    static constexpr const char* kTypeName = "AW::CValues";
    // Appends one measured value to the host's values.
    void Add(double value);
};

class CEvalItems : public GLinkOnly<CEvalItemsTag> {
public:
    using GLinkOnly::GLinkOnly;
    static constexpr const char* kTypeName = "AW::CEvalItems";
};

class CTransfers : public GLinkOnly<CTransfersTag> {
public:
    using GLinkOnly::GLinkOnly;
    static constexpr const char* kTypeName = "AW::CTransfers";
};

class CScript : public GLinkOnly<CScriptTag> {
public:
    using GLinkOnly::GLinkOnly;
    static constexpr const char* kTypeName = "AW::CScript";
};

// Unit registrations (named functions, then the class), in unit order.
void RegisterCLST_MachineUnit();
void RegisterCEvalItemsUnit();
void RegisterCResultsUnit();
void RegisterCTransfersUnit();
void RegisterCValuesUnit();
void RegisterCLSTUnit();
void RegisterCLST_InventoryUnit();
void RegisterCScriptUnit();

}  // namespace AW

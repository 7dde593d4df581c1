// Module interfaces: the add-in's object for one kind of device the host
// works with. The chain AObject <- AModule <- AM_Device <- AM_Tester <-
// AM_SafetyTester gives every operation the host may call a default, so a
// module class overrides only what it needs. Detection handlers carry the
// devices a module finds back to the host.
#pragma once

#include <cstdint>
#include <string>

#include "_AW_LinkSupport.h"
#include "kw_boundary.h"

namespace BTL {
class COutStream;
class CInStream;
}  // namespace BTL

namespace AW {

class ADevice;

// The module family's root: holds the link and releases it through
// "AObject"/"DelLink". It has no link step of its own.
class AObject {
public:
    AObject(int32_t link = 0, int32_t mode = lmTakeOver) : link_(link) {}
    virtual ~AObject();
    AObject(const AObject&) = delete;
    AObject& operator=(const AObject&) = delete;

    virtual void Write(BTL::COutStream& stream) {}
    virtual void Read(BTL::CInStream& stream) {}

    // The namespace-qualified name of the most derived class, as the host
    // knows it ("AObject.GetAddInCID").
    virtual const char* GetTypeName() const = 0;

    int32_t GetLink() const { return link_; }
    void ClearLinkForHost() { link_ = 0; }

    static CLinkClass& LinkClass();

protected:
    int32_t link_;
};

class AModule : public AObject {
public:
    AModule(int32_t link = 0, int32_t mode = lmTakeOver) : AObject(link, lmTakeOver) {}
    ~AModule() override;

    virtual void UserCancel() {}
    virtual std::u16string GetCaption() = 0;
    virtual std::u16string GetVersionText() = 0;
    virtual void Init() {}
    virtual void ReAddFunctions() {}
    virtual bool HasHelp() { return false; }
    virtual void ExecuteHelp(intptr_t a) {}
    virtual bool HasOptionsDialog() { return false; }
    virtual int32_t Reserved1() { return 0; }
    virtual void ExecuteOptionsDialog() {}
    virtual void Reserved2() {}
};

// What a module reports while it detects devices.
class ADetectionHandler {
public:
    virtual void ReportValues(intptr_t a, intptr_t b) = 0;
    // The device's link goes to the host; nothing for a null device.
    virtual void ReportDevice(ADevice* device) = 0;
    virtual int32_t QueryHost() = 0;

protected:
    ~ADetectionHandler() = default;
};

// A detection handler over the host's handler table.
class CDetectionHandler : public ADetectionHandler {
public:
    explicit CDetectionHandler(const KW_CDetectionHandlerTable* table) : table_(table) {}
    void ReportValues(intptr_t a, intptr_t b) override;
    void ReportDevice(ADevice* device) override;
    int32_t QueryHost() override;

private:
    const KW_CDetectionHandlerTable* table_;
};

class CTesterDetectionHandler : public CDetectionHandler {
public:
    using CDetectionHandler::CDetectionHandler;
};

class AM_Device : public AModule {
public:
    AM_Device(int32_t link = 0, int32_t mode = lmNew);
    ~AM_Device() override;
    virtual int32_t DetectDevices(ADetectionHandler& handler) = 0;
    static CLinkClass& LinkClass();
};

class AM_Tester : public AM_Device {
public:
    AM_Tester(int32_t link = 0, int32_t mode = lmNew);
    ~AM_Tester() override;
    // A tester module detects testers.
    int32_t DetectDevices(ADetectionHandler& handler) override { return DetectTester(handler); }

    virtual int32_t HasWorkStepDialog(intptr_t a) { return 0; }
    virtual int32_t ExecuteWorkStepDialog(intptr_t a, intptr_t b) { return 0; }
    virtual void GetMemo(intptr_t a, BTL::COutStream& stream) {}
    virtual void GetImage(intptr_t a, BTL::COutStream& stream) {}
    virtual int32_t DetectTester(ADetectionHandler& handler) = 0;
    static CLinkClass& LinkClass();
};

// The interface of function-tester modules. No module of this library is
// one; the host's "AM_FunctionTester" keys reach only modules that are.
class AM_FunctionTester : public AM_Tester {
public:
    using AM_Tester::AM_Tester;
    virtual int32_t IsResultDrawable(intptr_t a) { return 0; }
    virtual int32_t ExecuteResultDialog(intptr_t a, intptr_t b, intptr_t c) { return 0; }
    virtual int32_t DrawResult(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e) { return 0; }
    virtual int32_t Reserved3() { return 0; }
    virtual int32_t Reserved4() { return 0; }
    virtual int32_t IsConvertibleToChart(intptr_t a) { return 0; }
    virtual int32_t ConvertToChart(intptr_t a, intptr_t b, intptr_t c, intptr_t d) { return 0; }
};

class AM_SafetyTester : public AM_Tester {
public:
    AM_SafetyTester(int32_t link = 0, int32_t mode = lmNew);
    ~AM_SafetyTester() override;
    static CLinkClass& LinkClass();
};

namespace CM_SafetyTester {
// The host's information on one test function of a safety-tester module;
// the host fills the record.
int32_t GetFuncInfo(AObject* module, const char16_t* key, void* value);
}  // namespace CM_SafetyTester

// Unit registrations (named functions), in unit order.
void RegisterAM_TesterFunctions();
void RegisterAM_DeviceFunctions();
void RegisterAModuleFunctions();
void RegisterAM_FunctionTesterFunctions();
void RegisterAObjectFunctions();

// Text answers of the "AModule", "ADevice" and "ATester" keys: the text goes
// into the host's result string, whose address is answered.
KW_HostString* AssignHostString(KW_HostString* result, const std::u16string& text);

}  // namespace AW

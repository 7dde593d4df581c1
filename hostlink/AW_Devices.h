// Device and tester interfaces: the add-in's side of one measuring
// instrument the host works with. The chain ADevice <- ATester <-
// ASafetyTester gives every operation the host may call a default. The
// device family never releases its link: the host does.
#pragma once

#include <cstdint>
#include <string>

#include "UTL_STR_UtilitiesW.h"
#include "_AW_LinkSupport.h"
#include "kw_boundary.h"

namespace AW {

class AObject;
class CValues;
class CResults;
class CEvalItems;

// Facts a tester tells about itself: four texts and four numbers, empty and
// 0 when made.
class CTesterInfo {
public:
    CTesterInfo() = default;
    std::u16string Texts[4];
    int32_t Values[4] = {0, 0, 0, 0};
};

// The host's device information handed to SetDeviceInfo: numbers and five
// texts. A new record has empty texts and its kind set to 2.
class CDeviceInfo {
public:
    int32_t Kind = 2;
    int32_t Values[3] = {0, 0, 0};
    int16_t Words[2] = {0, 0};
    double Numbers[2] = {0.0, 0.0};
    UTL::CSimpleString Texts[5];
};

// An electrical-safety test function as the host describes it.
class CFuncElecSafety {
public:
    CFuncElecSafety(const std::u16string& key = {}, int32_t value = 0)
        : Name(key), FuncId(value), MeasureNo(value) {}
    int32_t Version = 2;
    std::u16string Name;
    int32_t FuncId;
    int32_t MeasureNo;
    int32_t Reserved = 0;
    std::u16string Unit = u"0";
    std::u16string Description = u"0";
    int32_t Measure = -1;
    int32_t FaultCond = 0;
    int32_t CurrentKind = 0;
    int32_t Phase = 0;
    int32_t LineOn = -1;
    int32_t DoSetup = -1;
    int32_t AppPart = 0;
};

// A measured value.
class CMeasureValue {
public:
    int16_t Flags = 0;
    int32_t Kind = 4;
    int32_t Precision = 2;
    double Value = 0.0;
    int32_t Status = 0;
};

class ADevice {
public:
    ADevice(int32_t link = 0, int32_t mode = lmNew);
    virtual ~ADevice();
    ADevice(const ADevice&) = delete;
    ADevice& operator=(const ADevice&) = delete;

    virtual std::u16string GetCaption() = 0;
    virtual std::u16string GetVersionText() = 0;
    virtual std::u16string GetPortName() { return {}; }

    int32_t GetLink() const { return link_; }
    void ClearLinkForHost() { link_ = 0; }

    static CLinkClass& LinkClass();

protected:
    int32_t link_;
    int32_t reserved_ = 0;
};

class ATester : public ADevice {
public:
    // The tester level has no link step of its own.
    ATester(int32_t link = 0, int32_t mode = lmNew) : ADevice(link, lmTakeOver) {}
    ~ATester() override;

    std::u16string GetPortName() override { return {}; }
    virtual std::u16string GetLineName() { return {}; }
    virtual bool GetTesterInfo(CTesterInfo* info) { return false; }
    virtual bool SetPCMode(bool on) { return true; }
    // Asks the host's "ATester"/"ExecuteMultimeterDialog".
    virtual bool ExecuteMultimeterDialog();
    virtual void UserCancel() {}
    virtual void SetDeviceInfo(const CDeviceInfo* info) {}
    virtual bool HasOptionsDialog(intptr_t a) { return false; }
    virtual void ExecuteOptionsDialog(intptr_t a) {}
    virtual bool HasHelp(intptr_t a) { return false; }
    virtual void ExecuteHelp(intptr_t a, intptr_t b) {}
    virtual bool IsFunctionAvailable(const std::u16string& function) { return false; }
    virtual bool ExecuteMeasureDialog(const std::u16string& function, CValues* values, CResults* results,
                                      CEvalItems* evalItems) {
        return false;
    }
    virtual bool Measure(const std::u16string& function, intptr_t a, intptr_t b, intptr_t c) = 0;
    virtual bool IsSequenceSupported(intptr_t a, intptr_t b) { return false; }
    virtual bool MeasureSequence(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e) { return false; }
    virtual void OnOpen(intptr_t a) {}
    virtual void OnClose(intptr_t a) {}
    virtual void OnBegin() {}
    virtual void OnEnd() {}
    virtual void OnStart() {}
    virtual void OnStop() {}
    virtual void OnLimitError() {}
    virtual void Complete(int32_t value) {}

    // The module this tester belongs to: asked of the host ("ATester"/
    // "GetOwner") until it answers one, then kept.
    AObject* GetOwner();

protected:
    AObject* owner_ = nullptr;
};

class ASafetyTester : public ATester {
public:
    ASafetyTester(int32_t link = 0, int32_t mode = lmNew);
    ~ASafetyTester() override;

    // Hands the measurement to the host's measure dialog
    // ("CSafetyTester"/"ExecuteMeasureDialog") with the link handles of the
    // three containers; a missing container passes 0.
    bool ExecuteMeasureDialog(const std::u16string& function, CValues* values, CResults* results,
                              CEvalItems* evalItems) override;
    // -1 leaves the power as it is; any other value switches it (1 on).
    void Complete(int32_t value) override;

    virtual bool IsPowerOnOffAvailable() { return false; }
    virtual bool IsPowerOn() { return false; }
    virtual bool Power(bool on) { return false; }
    virtual bool IsPESearchAvailable() { return false; }
    // Asks the host's "CSafetyTester"/"ExecutePESearch".
    virtual bool ExecutePESearch();

    // The host's information on a test function, through the owner module
    // (the host fills the value); 0 and nothing filled when the tester has no
    // owner.
    int32_t GetFuncInfo(const std::u16string& key, CFuncElecSafety* value);

    static CLinkClass& LinkClass();
};

// Copies what a tester tells into the host's tester record. Each call
// starts from an empty record, so one tester's facts never reach another's
// answer. Answers the tester's answer; writes nothing when that is false.
bool FillTesterRecord(ATester* tester, KW_CTesterRecord* record);

void RegisterADeviceFunctions();
void RegisterATesterFunctions();
void RegisterASafetyTesterFunctions();

}  // namespace AW

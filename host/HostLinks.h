// The host's side of the object pairs: host objects made by "NewLink" (or by
// the host itself) and released by "DelLink" (or by the host), and the state
// behind the host classes the add-in's proxies talk to: menu items, lists
// with their data sets, results, values, testers and stream buffers.
//
// Tests set and read this state through Host::Links().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kw_boundary.h"

namespace vcl {
class TMemDataSet;
class TMenuItem;
}

namespace host {

class Host;

struct HostObject {
    int32_t handle = 0;
    std::string hostClass;     // the class whose "NewLink" made it (or the host's)
    void* addInObject = nullptr;  // the add-in side, as the add-in handed it
    std::string exportClass;   // for objects the host made: the add-in class that
                               // serves "NewObject"/"DelObject"
};

struct MenuItemState {
    int32_t command = 0;
    std::u16string caption;
    bool enabled = true;
    bool visible = true;
    int32_t menu = 0;      // host menu it was inserted in (0: not inserted)
    int32_t position = 0;
    int32_t parent = 0;    // item it hangs beneath (0: none)
    std::vector<int32_t> children;
    // The host's visual menu item ("GetMenuItem"), kept in step with the
    // caption, enabled and visible state above.
    std::shared_ptr<vcl::TMenuItem> visual;
};

struct StreamBufferState {
    std::vector<uint8_t> bytes;
    int64_t position = 0;
    // Test knob: the read answer claims this many bytes more than it
    // delivered (a faulty host).
    int32_t overstateReads = 0;
};

class HostLinks {
public:
    explicit HostLinks(Host& host);
    ~HostLinks();

    // "NewLink" of a host class: a new host object paired with addInObject.
    int32_t NewLink(const std::string& hostClass, void* addInObject);
    // "DelLink": releases the host object; false when the handle is unknown.
    bool DelLink(const std::string& viaClass, int32_t handle);

    HostObject* Find(int32_t handle);
    const std::map<int32_t, HostObject>& Objects() const { return objects_; }

    // The host makes a host object of its own and has the add-in make the
    // other side through "<exportClass>.NewObject". Answers the handle (the
    // add-in object is in Find(handle)->addInObject).
    int32_t CreateThroughNewObject(const std::string& exportClass, const std::string& hostClass);
    // The host ends a pair it made: "<exportClass>.DelObject", then releases
    // its own side.
    void DeleteThroughDelObject(int32_t handle);
    // At shutdown the host ends every pair it owns: the modules (a module the
    // add-in deletes itself releases its link first) and the objects the host
    // made through "NewObject" or a factory, each through its "DelObject".
    // Other proxies stay the add-in's.
    void ReleaseHostOwned();

    // The host makes an add-in object through the registered factory of
    // typeName with the given handle (0: the object asks for its own link).
    void* CreateThroughFactory(const std::string& typeName, int32_t handle);

    // Menus.
    std::map<int32_t, MenuItemState>& MenuItems() { return menuItems_; }
    // The menu entries in the order the add-in made them.
    const std::vector<int32_t>& MenuOrder() const { return menuOrder_; }
    MenuItemState* MenuItem(int32_t handle);
    // The user picks an entry: "CMenuItem.Click" on its add-in side. False
    // when the item has no add-in side.
    bool ClickMenuItem(int32_t handle);
    // The entries as text, one line each, sub items indented beneath their
    // parents, in creation order.
    std::vector<std::string> MenuLines() const;

    // Inventory list: the device ids its data set shows, in order. The ids
    // come from the source when one is set (the host database), else from
    // the list kept here.
    std::vector<int64_t>& InventoryDeviceIds() { return inventoryIds_; }
    void SetInventorySource(std::function<std::vector<int64_t>()> source) { inventorySource_ = std::move(source); }
    std::vector<int64_t> InventoryIds() const;
    // False: the inventory list hands out no data set at all (a host whose
    // list shows nothing).
    bool inventoryHasDataSet = true;
    // The data set the host hands out for a list link (made on first request,
    // kept until the list's link is released).
    vcl::TMemDataSet* DataSetFor(int32_t listHandle);

    // Results and values.
    std::map<int32_t, int>& ResultsCleared() { return resultsCleared_; }
    std::map<int32_t, std::vector<double>>& Values() { return values_; }

    // Testers: the module each tester link belongs to (GetOwner), and the
    // answers of the host's tester dialogs.
    std::map<int32_t, void*>& TesterOwners() { return testerOwners_; }
    int32_t multimeterAnswer = 7;
    int32_t measureDialogAnswer = 1;
    int32_t peSearchAnswer = 3;
    int32_t funcInfoAnswer = 1;

    // The host's detection handler table, handed to "AM_Device.DetectDevices"
    // and "AM_Tester.DetectTester"; its calls go to the log
    // ("Detect.ReportValues a b", "Detect.ReportDevice link", "Detect.QueryHost").
    KW_CDetectionHandlerTable* DetectionHandler();
    int32_t queryHostAnswer = 9;

    // Stream buffers ("AStdStreambuf"), by their own handles.
    int32_t NewStreamBuffer(std::vector<uint8_t> bytes);
    StreamBufferState* StreamBuffer(int32_t handle);

private:
    Host& host_;
    int32_t nextHandle_ = 100;
    std::map<int32_t, HostObject> objects_;
    std::map<int32_t, MenuItemState> menuItems_;
    std::vector<int32_t> menuOrder_;
    std::vector<int64_t> inventoryIds_;
    std::function<std::vector<int64_t>()> inventorySource_;
    std::map<int32_t, std::unique_ptr<vcl::TMemDataSet>> dataSets_;
    std::map<int32_t, int> resultsCleared_;
    std::map<int32_t, std::vector<double>> values_;
    std::map<int32_t, void*> testerOwners_;
    std::map<int32_t, StreamBufferState> streams_;
};

}  // namespace host

/*
 * Keeps the host side of object pairs shared with a loaded add-in, and the host functions the
 * add-in calls to reach them. Each pair gets an int32 handle from one counter, nextHandle_, which
 * links, host-created objects and stream buffers share. The handle is recorded in objects_ with
 * the host class, the add-in's pointer and the export class that ends the pair. Menu items, data
 * sets and stream buffers keep extra state in maps keyed by the same handle, so the paths that
 * drop a handle also clear those maps. InstallLinks registers free functions under class and
 * method names; they reach the current Host and its HostLinks through H() and L(), log the call,
 * and then read or change this state or return answers set on HostLinks.
 */
#include "HostLinks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ios>
#include <stdexcept>
#include <utility>

#include "Host.h"
#include "HostFunctions.h"
#include "dataset/dataset.h"
#include "ui/controls.h"
#include "kw_boundary.h"
#include "text/utf.h"

namespace host {

namespace {
// The add-in class whose "DelObject" ends a pair the host owns; empty for
// pairs the add-in owns.
std::string ReleaseClassOf(const HostObject& o) {
    // Only a pair with an add-in object can be ended. A recorded export class comes before the
    // mapping by host class. For example, "CM_Device" with no export class gives "AModule", while
    // "CDevice" with none gives "", so ReleaseHostOwned passes it over.
    if (!o.addInObject) return {};
    if (!o.exportClass.empty()) return o.exportClass;
    if (o.hostClass == "CM_SafetyTester" || o.hostClass == "AM_Tester" || o.hostClass == "CM_Device")
        return "AModule";
    return {};
}
}  // namespace

HostLinks::HostLinks(Host& host) : host_(host) {}
HostLinks::~HostLinks() = default;

// The handle is the next value of the counter that CreateThroughNewObject and NewStreamBuffer also
// advance, so handles of different kinds do not collide.
int32_t HostLinks::NewLink(const std::string& hostClass, void* addInObject) {
    int32_t handle = nextHandle_++;
    objects_[handle] = HostObject{handle, hostClass, addInObject, {}};
    // A menu item also gets its state and a visual TMenuItem with no owner, and joins menuOrder_,
    // which fixes the order in which MenuLines lists top-level items.
    if (hostClass == "CMenuItem") {
        menuItems_[handle] = MenuItemState{};
        menuItems_[handle].visual = std::make_shared<vcl::TMenuItem>(nullptr);
        menuOrder_.push_back(handle);
    }
    host_.Log("NewLink " + hostClass + " -> " + std::to_string(handle));
    return handle;
}

bool HostLinks::DelLink(const std::string& viaClass, int32_t handle) {
    host_.Log("DelLink " + viaClass + " " + std::to_string(handle));
    auto it = objects_.find(handle);
    // An unknown handle, or one already deleted, gives false and changes nothing.
    if (it == objects_.end()) return false;
    objects_.erase(it);
    dataSets_.erase(handle);
    // The item leaves its parent's children list. Its own children keep this handle as their
    // parent, so MenuLines, which starts only from items whose parent is 0, no longer reaches
    // them.
    if (auto m = menuItems_.find(handle); m != menuItems_.end()) {
        if (m->second.parent) {
            if (auto* p = MenuItem(m->second.parent)) std::erase(p->children, handle);
        }
        menuItems_.erase(m);
        std::erase(menuOrder_, handle);
    }
    return true;
}

HostObject* HostLinks::Find(int32_t handle) {
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : &it->second;
}

// Throws before a handle is taken when the add-in lacks the export. The entry is recorded with a
// null add-in pointer before NewObject runs, so calls the add-in makes during NewObject find the
// handle; the pointer is filled in from NewObject's return.
int32_t HostLinks::CreateThroughNewObject(const std::string& exportClass, const std::string& hostClass) {
    auto* newObject = host_.Export<void*(int32_t)>(exportClass.c_str(), "NewObject");
    if (!newObject) throw std::runtime_error("the add-in has no " + exportClass + ".NewObject");
    int32_t handle = nextHandle_++;
    objects_[handle] = HostObject{handle, hostClass, nullptr, exportClass};
    if (hostClass == "CMenuItem") {
        menuItems_[handle] = MenuItemState{};
        menuItems_[handle].visual = std::make_shared<vcl::TMenuItem>(nullptr);
        menuOrder_.push_back(handle);
    }
    host_.Log("host object " + hostClass + " " + std::to_string(handle) + " via " + exportClass + ".NewObject");
    objects_[handle].addInObject = newObject(handle);
    return handle;
}

// Unknown handles are ignored. The class comes from ReleaseClassOf; failing that, "CSafetyTester"
// and "CDevice" map to "ATester", and any other object uses its host class. A missing DelObject
// export throws and leaves the entry in place.
void HostLinks::DeleteThroughDelObject(int32_t handle) {
    HostObject* obj = Find(handle);
    if (!obj) return;
    std::string exportClass = ReleaseClassOf(*obj);
    if (exportClass.empty()) exportClass = obj->hostClass == "CSafetyTester" || obj->hostClass == "CDevice" ? "ATester" : obj->hostClass;
    auto* delObject = host_.Export<void(void*)>(exportClass.c_str(), "DelObject");
    if (!delObject) throw std::runtime_error("the add-in has no " + exportClass + ".DelObject");
    host_.Log("host releases " + std::to_string(handle) + " via " + exportClass + ".DelObject");
    delObject(obj->addInObject);
    // The host's own side goes with it (no DelLink from the add-in).
    objects_.erase(handle);
    dataSets_.erase(handle);
    if (menuItems_.erase(handle)) std::erase(menuOrder_, handle);
}

// Uses the first registered class whose typeName matches and that has a factory, and throws when
// there is none. Every entry whose add-in pointer equals the new object, or whose handle equals a
// nonzero `handle`, takes the object and, where unset, an export class. For example, "AW::ATester"
// gives "ATester"; without that prefix the class is derived from the host class.
void* HostLinks::CreateThroughFactory(const std::string& typeName, int32_t handle) {
    for (const auto& c : host_.Classes()) {
        if (c.typeName != typeName || !c.factory) continue;
        host_.Log("factory " + typeName + " " + std::to_string(handle));
        void* object = c.factory(handle);
        // The pair is the host's: remember how to end it.
        std::string exportClass = typeName.rfind("AW::", 0) == 0 ? typeName.substr(4) : std::string();
        for (auto& [h, o] : objects_) {
            if (o.addInObject == object || (handle != 0 && h == handle)) {
                o.addInObject = object;
                if (exportClass.empty()) {
                    if (o.hostClass == "CSafetyTester" || o.hostClass == "CDevice") exportClass = "ATester";
                    else if (o.hostClass == "CM_SafetyTester" || o.hostClass == "AM_Tester" || o.hostClass == "CM_Device")
                        exportClass = "AModule";
                }
                if (o.exportClass.empty()) o.exportClass = exportClass;
            }
        }
        return object;
    }
    throw std::runtime_error("the add-in registered no class " + typeName);
}

// The handles are collected first because the loop below erases from objects_. Each entry is
// erased before DelObject runs, so a DelLink the add-in makes from inside DelObject finds nothing
// and returns false. When the export is missing, the entry is dropped without a call.
void HostLinks::ReleaseHostOwned() {
    auto releaseClass = ReleaseClassOf;
    std::vector<int32_t> owned;
    for (const auto& [h, o] : objects_)
        if (!releaseClass(o).empty()) owned.push_back(h);
    for (int32_t h : owned) {
        HostObject* o = Find(h);
        if (!o) continue;
        std::string cls = releaseClass(*o);
        auto* delObject = host_.Export<void(void*)>(cls.c_str(), "DelObject");
        // Taken before the erase, since `o` points into objects_.
        void* object = o->addInObject;
        objects_.erase(h);
        dataSets_.erase(h);
        if (menuItems_.erase(h)) std::erase(menuOrder_, h);
        if (delObject) {
            host_.Log("host releases " + std::to_string(h) + " via " + cls + ".DelObject");
            delObject(object);
        }
    }
}

MenuItemState* HostLinks::MenuItem(int32_t handle) {
    auto it = menuItems_.find(handle);
    return it == menuItems_.end() ? nullptr : &it->second;
}

bool HostLinks::ClickMenuItem(int32_t handle) {
    HostObject* obj = Find(handle);
    // False when the handle is unknown, has no add-in object, or the add-in exports no
    // CMenuItem.Click.
    if (!obj || !obj->addInObject) return false;
    auto* click = host_.Export<void(void*)>("CMenuItem", "Click");
    if (!click) return false;
    host_.Log("click " + std::to_string(handle));
    click(obj->addInObject);
    return true;
}

std::vector<std::string> HostLinks::MenuLines() const {
    std::vector<std::string> lines;
    // Depth first, two spaces per level. A top-level line shows its menu and position, or "not
    // inserted" while menu is 0. Children follow in the order MenuAdd added them; a child of depth
    // 1 reads like "  - Open (command 7)".
    std::function<void(int32_t, int)> emit = [&](int32_t handle, int depth) {
        auto it = menuItems_.find(handle);
        if (it == menuItems_.end()) return;
        const MenuItemState& m = it->second;
        std::string line(static_cast<size_t>(depth) * 2, ' ');
        if (depth == 0)
            line += m.menu ? "menu " + std::to_string(m.menu) + " position " + std::to_string(m.position) + ": "
                           : "not inserted: ";
        else
            line += "- ";
        line += plat::ToUtf8(m.caption) + " (command " + std::to_string(m.command) + ")";
        if (!m.visible) line += " [hidden]";
        if (!m.enabled) line += " [disabled]";
        lines.push_back(line);
        for (int32_t child : m.children) emit(child, depth + 1);
    };
    // Only items whose parent is 0 start a tree; the others are reached through their parents.
    for (int32_t handle : menuOrder_) {
        auto it = menuItems_.find(handle);
        if (it != menuItems_.end() && it->second.parent == 0) emit(handle, 0);
    }
    return lines;
}

std::vector<int64_t> HostLinks::InventoryIds() const {
    // A source function, when set, is asked on every call and takes the place of the stored list.
    return inventorySource_ ? inventorySource_() : inventoryIds_;
}

// Builds a data set once per list handle and caches it until the handle is deleted, positioned on
// its first record. The inventory set takes one DEV_ID record per id at build time and does not
// follow later changes. Null is returned and nothing cached while inventoryHasDataSet is off, so a
// later call can still build it. Other classes get an empty set with a single field.
vcl::TMemDataSet* HostLinks::DataSetFor(int32_t listHandle) {
    auto it = dataSets_.find(listHandle);
    if (it != dataSets_.end()) return it->second.get();
    HostObject* obj = Find(listHandle);
    std::string cls = obj ? obj->hostClass : "";
    std::unique_ptr<vcl::TMemDataSet> ds;
    if (cls == "CLST_Inventory") {
        if (!inventoryHasDataSet) return nullptr;
        ds = std::make_unique<vcl::TMemDataSet>(std::vector<std::u16string>{u"DEV_ID"});
        for (int64_t id : InventoryIds()) ds->AppendRecord({vcl::TFieldValue(id)});
    } else if (cls == "CLST_Machine") {
        ds = std::make_unique<vcl::TMemDataSet>(std::vector<std::u16string>{u"MACHINE_ID"});
    } else {
        ds = std::make_unique<vcl::TMemDataSet>(std::vector<std::u16string>{u"ID"});
    }
    ds->First();
    auto* raw = ds.get();
    dataSets_[listHandle] = std::move(ds);
    return raw;
}

int32_t HostLinks::NewStreamBuffer(std::vector<uint8_t> bytes) {
    int32_t handle = nextHandle_++;
    streams_[handle].bytes = std::move(bytes);
    // Recorded as an "AStdStreambuf" object, so Find sees the handle as well.
    objects_[handle] = HostObject{handle, "AStdStreambuf", nullptr, {}};
    return handle;
}

StreamBufferState* HostLinks::StreamBuffer(int32_t handle) {
    auto it = streams_.find(handle);
    return it == streams_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Named host functions.

namespace {

// The registered functions get no context argument, so they reach the current Host through
// Host::Current().
Host& H() { return *Host::Current(); }
HostLinks& L() { return H().Links(); }

// The host classes whose "NewLink" the add-in's proxies call, and the family
// roots whose "DelLink" they call.
constexpr const char* kNewLinkClasses[] = {
    "CEvalItems", "CResults",   "CTransfers",   "CValues",    "CScript",       "CMenuItem",
    "CLST",       "ALST_Base",  "CLST_Machine", "CLST_Inventory", "CM_Device", "AM_Tester",
    "CM_SafetyTester", "CDevice", "CSafetyTester", "CStdTransferInStream",
};
constexpr const char* kDelLinkClasses[] = {
    "CEvalItems", "CResults", "CTransfers", "CValues", "CScript", "CMenuItem", "CLST", "AObject",
    "CStdTransferInStream",
};

// Each index gives a distinct function bound to one class name from the arrays above; the add-in's
// own first argument to NewLink is ignored.
template <size_t I>
int32_t NewLinkOf(int32_t, void* object) {
    return L().NewLink(kNewLinkClasses[I], object);
}
template <size_t I>
void DelLinkOf(int32_t link) {
    L().DelLink(kDelLinkClasses[I], link);
}

// One registration per array element through the fold; InstallLinks passes index sequences of the
// arrays' sizes.
template <size_t... I>
void AddNewLinks(Host& h, std::index_sequence<I...>) {
    (h.Add(kNewLinkClasses[I], "NewLink", &NewLinkOf<I>), ...);
}
template <size_t... I>
void AddDelLinks(Host& h, std::index_sequence<I...>) {
    (h.Add(kDelLinkClasses[I], "DelLink", &DelLinkOf<I>), ...);
}

std::string Handle(int32_t link) { return std::to_string(link); }

// "CMenuItem"
MenuItemState& Item(int32_t link) {
    // Throws for a handle that is no menu item, so every CMenuItem function fails on an unknown
    // handle instead of creating state.
    if (MenuItemState* m = L().MenuItem(link)) return *m;
    throw std::runtime_error("no host menu item " + Handle(link));
}
void MenuSetCommand(int32_t link, int32_t command) {
    H().Log("CMenuItem.SetCommand " + Handle(link) + " " + std::to_string(command));
    Item(link).command = command;
}
void MenuSetCaption(int32_t link, const char16_t* caption) {
    std::u16string text = caption ? caption : u"";
    H().Log("CMenuItem.SetCaption " + Handle(link) + " " + plat::ToUtf8(text));
    Item(link).caption = text;
    // The visual item mirrors caption, enabled and visible, so the TMenuItem the add-in gets from
    // GetMenuItem shows the same as MenuLines.
    if (auto& v = Item(link).visual) v->Caption = text;
}
void MenuInsertIn(int32_t link, int32_t menu, int32_t position) {
    H().Log("CMenuItem.InsertIn " + Handle(link) + " " + std::to_string(menu) + " " + std::to_string(position));
    Item(link).menu = menu;
    Item(link).position = position;
}
void MenuAdd(int32_t link, int32_t child) {
    H().Log("CMenuItem.Add " + Handle(link) + " " + Handle(child));
    // Both handles are checked before anything changes; the visual items are linked as well when
    // both exist.
    MenuItemState& parent = Item(link);
    MenuItemState& sub = Item(child);
    sub.parent = link;
    parent.children.push_back(child);
    if (parent.visual && sub.visual) parent.visual->Add(sub.visual.get());
}
void* MenuGetMenuItem(int32_t link) {
    H().Log("CMenuItem.GetMenuItem " + Handle(link));
    return Item(link).visual.get();
}
void MenuSetEnabled(int32_t link, bool enabled) {
    H().Log("CMenuItem.SetEnabled " + Handle(link) + (enabled ? " 1" : " 0"));
    Item(link).enabled = enabled;
    if (auto& v = Item(link).visual) v->Enabled = enabled;
}
void MenuSetVisible(int32_t link, bool visible) {
    H().Log("CMenuItem.SetVisible " + Handle(link) + (visible ? " 1" : " 0"));
    Item(link).visible = visible;
    if (auto& v = Item(link).visual) v->Visible = visible;
}
int32_t MenuGetCommand(int32_t link) {
    H().Log("CMenuItem.GetCommand " + Handle(link));
    return Item(link).command;
}

// "CLST", "CResults", "CValues"
vcl::TDataSet* ListGetDataSet(int32_t link) {
    H().Log("CLST.GetDataSet " + Handle(link));
    return L().DataSetFor(link);
}
void ResultsClear(int32_t link) {
    H().Log("CResults.Clear " + Handle(link));
    // Counts clears per handle; the first clear creates the count at 0 before it is raised.
    ++L().ResultsCleared()[link];
}
void ValuesAdd(int32_t link, double value) {
    char buf[40];
    // %.17g prints enough digits for the logged text to give back the same double.
    std::snprintf(buf, sizeof buf, "%.17g", value);
    H().Log("CValues.Add " + Handle(link) + " " + buf);
    L().Values()[link].push_back(value);
}

// "ATester", "CM_SafetyTester", "CSafetyTester"
void* TesterGetOwner(int32_t link) {
    H().Log("ATester.GetOwner " + Handle(link));
    auto it = L().TesterOwners().find(link);
    // Null when no owner was recorded for the handle.
    return it == L().TesterOwners().end() ? nullptr : it->second;
}
int32_t TesterExecuteMultimeterDialog(int32_t link) {
    H().Log("ATester.ExecuteMultimeterDialog " + Handle(link));
    // These dialog functions show nothing and return the answer set on HostLinks.
    return L().multimeterAnswer;
}
int32_t ModuleGetFuncInfo(int32_t link, const char16_t* designation, void* record) {
    H().Log("CM_SafetyTester.GetFuncInfo " + Handle(link) + " " + plat::ToUtf8(designation ? designation : u""));
    return L().funcInfoAnswer;
}
int32_t SafetyExecuteMeasureDialog(int32_t link, const char16_t* function, int32_t values, int32_t results,
                                   int32_t evalItems) {
    H().Log("CSafetyTester.ExecuteMeasureDialog " + Handle(link) + " " + plat::ToUtf8(function ? function : u"") +
            " " + Handle(values) + " " + Handle(results) + " " + Handle(evalItems));
    return L().measureDialogAnswer;
}
int32_t SafetyExecutePESearch(int32_t link) {
    H().Log("CSafetyTester.ExecutePESearch " + Handle(link));
    return L().peSearchAnswer;
}

// "AStdStreambuf": the host's byte streams. A read never writes more than
// the count it was given.
int32_t StreamRead(int32_t link, void* dest, int32_t count) {
    H().Log("AStdStreambuf.read " + Handle(link) + " " + std::to_string(count));
    StreamBufferState* s = L().StreamBuffer(link);
    // Gives 0 for an unknown handle, a null destination or a count of 0 or less.
    if (!s || !dest || count <= 0) return 0;
    int64_t size = static_cast<int64_t>(s->bytes.size());
    // After a seek past the end nothing is left to copy. For example, with 10 bytes at position 7
    // and a count of 5, 3 bytes are copied and the position becomes 10.
    int64_t left = s->position < size ? size - s->position : 0;
    int64_t n = std::min<int64_t>(left, count);
    if (n > 0) std::memcpy(dest, s->bytes.data() + s->position, static_cast<size_t>(n));
    s->position += n;
    return static_cast<int32_t>(n) + (n > 0 ? s->overstateReads : 0);
}
int64_t StreamSeekTo(StreamBufferState* s, int64_t target) {
    // A negative target gives -1 and leaves the position. A target beyond the end is accepted, and
    // later reads then give 0.
    if (!s || target < 0) return -1;
    s->position = target;
    return target;
}
int64_t StreamSeekOff(int32_t link, int64_t offset, int32_t direction, int32_t mode) {
    H().Log("AStdStreambuf.seekoff " + Handle(link) + " " + std::to_string(offset) + " " + std::to_string(direction));
    StreamBufferState* s = L().StreamBuffer(link);
    if (!s) return -1;
    // The direction is compared with std::ios_base's seekdir values as integers, and an unknown
    // direction gives -1. For example, with 10 bytes, the end and offset -4 give position 6.
    // `mode` is not used.
    int64_t base = direction == static_cast<int32_t>(std::ios_base::beg)   ? 0
                   : direction == static_cast<int32_t>(std::ios_base::cur) ? s->position
                   : direction == static_cast<int32_t>(std::ios_base::end) ? static_cast<int64_t>(s->bytes.size())
                                                                            : -1;
    if (base < 0) return -1;
    return StreamSeekTo(s, base + offset);
}
int64_t StreamSeekPos(int32_t link, int64_t position, int32_t mode) {
    H().Log("AStdStreambuf.seekpos " + Handle(link) + " " + std::to_string(position));
    return StreamSeekTo(L().StreamBuffer(link), position);
}

void DetectReportValues(intptr_t a, intptr_t b) {
    // The detection callbacks only log, except QueryHost, which returns the answer set on
    // HostLinks.
    H().Log("Detect.ReportValues " + std::to_string(a) + " " + std::to_string(b));
}
void DetectReportDevice(int32_t link) { H().Log("Detect.ReportDevice " + Handle(link)); }
int32_t DetectQueryHost() {
    H().Log("Detect.QueryHost");
    return L().queryHostAnswer;
}

}  // namespace

KW_CDetectionHandlerTable* HostLinks::DetectionHandler() {
    // One static table for every HostLinks; its functions act on the current Host, not on the
    // object that handed the table out.
    static KW_CDetectionHandlerTable table{&DetectReportValues, &DetectReportDevice, &DetectQueryHost};
    return &table;
}

void InstallLinks(Host& h) {
    // Must run before the add-in calls any of these names, since it registers every NewLink and
    // DelLink from the arrays and the other functions below.
    AddNewLinks(h, std::make_index_sequence<std::size(kNewLinkClasses)>{});
    AddDelLinks(h, std::make_index_sequence<std::size(kDelLinkClasses)>{});
    h.Add("CMenuItem", "SetCommand", &MenuSetCommand);
    h.Add("CMenuItem", "SetCaption", &MenuSetCaption);
    h.Add("CMenuItem", "InsertIn", &MenuInsertIn);
    h.Add("CMenuItem", "Add", &MenuAdd);
    h.Add("CMenuItem", "GetMenuItem", &MenuGetMenuItem);
    h.Add("CMenuItem", "SetEnabled", &MenuSetEnabled);
    h.Add("CMenuItem", "SetVisible", &MenuSetVisible);
    h.Add("CMenuItem", "GetCommand", &MenuGetCommand);
    h.Add("CLST", "GetDataSet", &ListGetDataSet);
    h.Add("CResults", "Clear", &ResultsClear);
    h.Add("CValues", "Add", &ValuesAdd);
    h.Add("ATester", "GetOwner", &TesterGetOwner);
    h.Add("ATester", "ExecuteMultimeterDialog", &TesterExecuteMultimeterDialog);
    h.Add("CM_SafetyTester", "GetFuncInfo", &ModuleGetFuncInfo);
    h.Add("CSafetyTester", "ExecuteMeasureDialog", &SafetyExecuteMeasureDialog);
    h.Add("CSafetyTester", "ExecutePESearch", &SafetyExecutePESearch);
    h.Add("AStdStreambuf", "read", static_cast<KW_StreambufReadFn>(&StreamRead));
    h.Add("AStdStreambuf", "seekoff", static_cast<KW_StreambufSeekOffFn>(&StreamSeekOff));
    h.Add("AStdStreambuf", "seekpos", static_cast<KW_StreambufSeekPosFn>(&StreamSeekPos));
}

}  // namespace host

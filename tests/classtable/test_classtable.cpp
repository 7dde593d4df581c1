// The class table that the typed records and the stand-in host share.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "ClassTable.h"

using namespace classtable;

TEST(ClassTable, NumbersNamesAndEmptySlots) {
    const std::set<int32_t> empties = {34,  35,  36,  127, 158, 164, 212, 213, 222, 255, 433, 436,
                                       437, 438, 441, 444, 447, 450, 451, 452, 453, 454, 455, 479,
                                       492, 493, 494, 495, 510, 539, 541, 542, 543, 544, 549, 553};
    EXPECT_EQ(All().size(), 532u);
    // Starting at -1 lets class 0 pass the strictly-greater check, so All() must be sorted by
    // classNo with no duplicate numbers.
    int32_t previous = -1;
    for (const ClassDef& c : All()) {
        EXPECT_GT(c.classNo, previous) << c.name;
        previous = c.classNo;
        // This compares addresses, so Find must hand out the very entry held in All() and not an
        // equal copy.
        EXPECT_EQ(Find(c.classNo), &c);
        // Abstract classes are kept only in AbstractBases(); not one of them may show up among the
        // numbered classes.
        EXPECT_FALSE(c.isAbstract);
    }
    for (int32_t no = 0; no < kClassCount; ++no)
        EXPECT_EQ(Find(no) == nullptr, empties.count(no) == 1) << no;
    // Numbers outside 0..kClassCount-1 resolve to null rather than reading past the table.
    EXPECT_EQ(Find(-1), nullptr);
    EXPECT_EQ(Find(kClassCount), nullptr);

    // Spot checks by number: the name and container flag must match, and looking the name up with
    // FindByName must lead back to the same entry that Find returned.
    struct Case { int32_t no; const char* name; bool container; };
    for (const Case& k : {Case{0, "AwCLuClass", false}, Case{567, "AwCRplConflictLog", false},
                          Case{128, "AwADocLinks", true}, Case{223, "AwAEI_Circuits", true},
                          Case{480, "AwAEmpDossiers", true}, Case{521, "AwLU_100_BETRIEBSMITTEL", false},
                          Case{26, "AwCTestReportSet", true}, Case{268, "AwCDeviceTaskKind", false}}) {
        const ClassDef* c = Find(k.no);
        ASSERT_NE(c, nullptr) << k.no;
        EXPECT_STREQ(c->name, k.name);
        EXPECT_EQ(c->container, k.container) << k.name;
        EXPECT_EQ(FindByName(k.name), c);
    }
}

TEST(ClassTable, BasesOfTheFamily) {
    // Every class is counted under exactly one of three kinds of base; the counts 253 + 147 + 132
    // add up to the 532 entries of All().
    int onRecord = 0, onContainer = 0, onAbstract = 0;
    for (const ClassDef& c : All()) {
        std::string base = c.base;
        if (base == "CRoRecord") ++onRecord;
        else if (base == "CRoContainer") ++onContainer;
        else {
            ++onAbstract;
            // Any base other than the two root classes must name an abstract entry that FindByName
            // can reach.
            const ClassDef* b = FindByName(base);
            ASSERT_NE(b, nullptr) << c.name;
            EXPECT_TRUE(b->isAbstract) << c.name;
        }
        // The container flag and the CRoContainer base must agree, and only records carry a table:
        // a container's table pointer is null and a record's is not.
        EXPECT_EQ(c.container, base == "CRoContainer") << c.name;
        EXPECT_EQ(c.table == nullptr, c.container) << c.name;
    }
    EXPECT_EQ(onRecord, 253);
    EXPECT_EQ(onContainer, 147);
    EXPECT_EQ(onAbstract, 132);

    // The 36 abstract bases have no class number (-1), and none of them derives from CRoContainer.
    EXPECT_EQ(AbstractBases().size(), 36u);
    int direct = 0;
    std::set<std::string> seen;
    for (const ClassDef& a : AbstractBases()) {
        EXPECT_EQ(a.classNo, -1);
        std::string base = a.base;
        EXPECT_NE(base, "CRoContainer") << a.name;
        if (base == "CRoRecord") ++direct;
        else EXPECT_TRUE(seen.count(base)) << a.name << " comes before its base " << base;
        seen.insert(a.name);
    }
    // 28 of the 36 sit directly on CRoRecord; the remaining 8 derive from another abstract base.
    EXPECT_EQ(direct, 28);

    // Deep chains: 224 is a circuit, an object and a facility-tree part.
    const ClassDef& circuit = *Find(224);
    // DerivesFrom must follow the chain through every abstract level up to CRoRecord, not just the
    // direct base.
    for (const char* b : {"AwAEI_Circuit", "AwAEI_Object", "AwAEI_FacilityTreePart", "CRoRecord"})
        EXPECT_TRUE(DerivesFrom(circuit, b)) << b;
    // A negative case: class 224 does not derive from AwAEI_Type, while class 165 does.
    EXPECT_FALSE(DerivesFrom(circuit, "AwAEI_Type"));
    EXPECT_TRUE(DerivesFrom(*Find(165), "AwAEI_Type"));
}

// Field numbers that the import and export pass as constants.
TEST(ClassTable, FieldNumbersTheAddInReliesOn) {
    // Each case pins a field by class and field number; a field's number is its index in `fields`,
    // and FieldNo is the reverse lookup by name.
    struct Case { int32_t cls; int32_t no; const char* field; FieldKind kind; };
    const Case cases[] = {
        {10, 0, "DEV_ID", FieldKind::Int64},       {10, 4, "CUST_ID", FieldKind::Int64},
        {10, 8, "DEV_NO", FieldKind::WString},     {25, 0, "REPORT_ID", FieldKind::Int64},
        {25, 1, "DEV_ID", FieldKind::Int64},       {25, 9, "REPORT_NO", FieldKind::WString},
        {1, 1, "F_ACRONYM", FieldKind::WString},   {1, 2, "CUST_NO", FieldKind::WString},
        {5, 0, "LOCATION_ID", FieldKind::Int64},   {5, 3, "LOCATION_NAME", FieldKind::WString},
        {6, 0, "MANUFACTURER_ID", FieldKind::Int64}, {6, 1, "F_ACRONYM", FieldKind::WString},
        {8, 7, "DSCR", FieldKind::WString},        {9, 2, "DEV_KIND_ID", FieldKind::Int64},
        {9, 3, "MANUFACTURER_ID", FieldKind::Int64}, {9, 4, "TYPE_NAME", FieldKind::WString},
        {4, 2, "F_NAME", FieldKind::WString},      {98, 0, "LU_NO", FieldKind::Int64},
        {98, 1, "TEXT", FieldKind::WString},       {10, 10, "NEXT_SAFETY_TEST", FieldKind::DateTime},
        {10, 16, "RA_INSERT_TIMESTAMP", FieldKind::TimeStamp}, {10, 15, "MEMO", FieldKind::AMemo},
    };
    for (const Case& k : cases) {
        const ClassDef* c = Find(k.cls);
        ASSERT_NE(c, nullptr);
        // The bounds check comes first so that the index below cannot step past the field list.
        ASSERT_LT(size_t(k.no), c->fields.size()) << c->name;
        EXPECT_STREQ(c->fields[k.no].name, k.field) << c->name;
        EXPECT_EQ(c->fields[k.no].kind, k.kind) << c->name << "." << k.field;
        EXPECT_EQ(c->FieldNo(k.field), k.no);
    }
    // An unknown field name gives -1 rather than a valid index.
    EXPECT_EQ(Find(10)->FieldNo("NO_SUCH_FIELD"), -1);
    // Primary keys on field 0 for the classes loaded by id.
    for (int32_t cls : {1, 4, 5, 6, 8, 9, 10, 25, 27, 29, 123, 268}) {
        // `key` lists field numbers; each of these classes has a one-field key on field 0.
        ASSERT_EQ(Find(cls)->key.size(), 1u) << cls;
        EXPECT_EQ(Find(cls)->key[0], 0) << cls;
    }
}

// Containers have no fields; each record has fields numbered 0..n-1 in order and a non-empty key.
TEST(ClassTable, FieldsRunFromZeroAndBasesNumberTheirFieldsAlike) {
    for (const ClassDef& c : All()) {
        if (c.container) {
            EXPECT_TRUE(c.fields.empty()) << c.name;
            continue;
        }
        ASSERT_FALSE(c.fields.empty()) << c.name;
        ASSERT_FALSE(c.key.empty()) << c.name;
        for (size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(c.fields[i].no, int32_t(i)) << c.name;
    }
    // Every class on an abstract base starts with the base's fields.
    for (const ClassDef& a : AbstractBases())
        for (const ClassDef& c : All())
            if (std::string(c.base) == a.name)
                for (const FieldDef& f : a.fields) {
                    // A base's field must sit at the same number in every class derived from it,
                    // so a number taken from the base is valid for each of those classes.
                    ASSERT_LT(size_t(f.no), c.fields.size()) << c.name;
                    EXPECT_STREQ(c.fields[f.no].name, f.name) << c.name;
                }
    // The same field name must have the same number in both classes of each pair.
    EXPECT_EQ(Find(123)->FieldNo("F_DATE"), Find(457)->FieldNo("F_DATE"));
    EXPECT_EQ(Find(68)->FieldNo("FUNC_ID"), Find(47)->FieldNo("FUNC_ID"));
    // FieldNo returns -1 for a missing name, so a result above 0 means the field exists and is not
    // field 0.
    EXPECT_GT(Find(68)->FieldNo("F_M_NO"), 0);
}

// An indexed accessor names the first of eight fields whose numbers follow one another; the name
// suffixes run 0..7 in some groups and 1..8 in others.
TEST(ClassTable, IndexedGroupsHoldEightNeighbours) {
    struct Case { int32_t cls; const char* accessor; const char* first; const char* last; };
    for (const Case& k : {Case{9, "SetF_INTERVAL", "F_INTERVAL_0", "F_INTERVAL_7"},
                          Case{9, "GetF_INTERVAL_UNIT", "F_INTERVAL_UNIT_0", "F_INTERVAL_UNIT_7"},
                          Case{25, "SetF_TE_MANUFACTURER", "F_TE_MANUFACTURER_1", "F_TE_MANUFACTURER_8"},
                          Case{25, "SetF_TE_TYPE", "F_TE_TYPE_1", "F_TE_TYPE_8"},
                          Case{25, "SetF_TE_SERIAL_NO", "F_TE_SERIAL_NO_1", "F_TE_SERIAL_NO_8"},
                          Case{120, "GetF_INTERVAL", "F_INTERVAL_0", "F_INTERVAL_7"}}) {
        const ClassDef* c = Find(k.cls);
        const AccessorDef* a = c->FindAccessor(k.accessor);
        // Accessors declared by the abstract base are not repeated on the class, so the lookup
        // falls back to the base.
        if (!a) a = FindByName(c->base)->FindAccessor(k.accessor);  // declared by the abstract base
        ASSERT_NE(a, nullptr) << k.accessor;
        EXPECT_STREQ(a->field, k.first);
        EXPECT_EQ(a->fieldNo, c->FieldNo(k.first));
        // Example: if F_INTERVAL_0 is field n, F_INTERVAL_7 must be field n + 7.
        EXPECT_EQ(a->fieldNo + 7, c->FieldNo(k.last)) << k.accessor;
    }
}

// Each reference must name its kind and target class, and `via`/`viaNo` must name an Int64 field.
TEST(ClassTable, ReferencesLeadToClassesWithTheirKeyFields) {
    struct Case { int32_t cls; int32_t ref; FieldKind kind; int32_t target; };
    for (const Case& k : {Case{10, 0, FieldKind::Reference, 1}, Case{10, 1, FieldKind::Reference, 9},
                          Case{10, 6, FieldKind::Reference, 25}, Case{10, 7, FieldKind::Reference, 25},
                          Case{10, 8, FieldKind::Reference, 25}, Case{10, 10, FieldKind::Reference, 4},
                          Case{10, 15, FieldKind::Container, 124}, Case{10, 16, FieldKind::Container, 26},
                          Case{9, 0, FieldKind::Reference, 8}, Case{9, 1, FieldKind::Reference, 6},
                          Case{9, 20, FieldKind::Container, 122}, Case{25, 12, FieldKind::Container, 28},
                          Case{27, 3, FieldKind::Container, 30}, Case{120, 2, FieldKind::Reference, 268},
                          Case{121, 1, FieldKind::Reference, 120}, Case{123, 0, FieldKind::Reference, 10}}) {
        const RefDef* r = Find(k.cls)->FindRef(k.ref);
        ASSERT_NE(r, nullptr) << k.cls << "/" << k.ref;
        EXPECT_EQ(r->kind, k.kind);
        EXPECT_EQ(r->target, k.target);
        // The field that carries the reference sits where the ref says.
        const ClassDef* holder = Find(k.cls);
        // A container reference keeps its link field in the container's item class, not in the
        // holder: for class 10, ref 16 leads to container 26, whose items are class 25, and the
        // link is that class's DEV_ID (field 1).
        if (k.kind == FieldKind::Container) {
            EXPECT_TRUE(Find(k.target)->container);
            holder = Find(Find(k.target)->itemClass);
            ASSERT_NE(holder, nullptr);
        }
        EXPECT_EQ(holder->FieldNo(r->via), r->viaNo) << r->via;
        EXPECT_EQ(holder->fields[r->viaNo].kind, FieldKind::Int64);
    }
    // Item classes and container kinds of the containers used above: 26 is a set of class 25, 28
    // is a list.
    EXPECT_EQ(Find(26)->itemClass, 25);
    EXPECT_EQ(Find(124)->itemClass, 123);
    EXPECT_EQ(Find(26)->containerKind, ContainerKind::Set);
    EXPECT_EQ(Find(28)->containerKind, ContainerKind::List);
}

// FieldNames must be in strictly ascending order after each '_' is mapped to a space, which also
// rules out duplicates.
TEST(ClassTable, FieldNameTableIsSortedWithUnderscoreFirst) {
    auto names = FieldNames();
    ASSERT_FALSE(names.empty());
    auto key = [](std::string s) {
        // A space sorts before every letter and digit, so "E_MAIL" compares as "E MAIL" and comes
        // before "EDBL_S_KEY".
        std::replace(s.begin(), s.end(), '_', ' ');
        return s;
    };
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(key(names[i - 1]), key(names[i])) << names[i - 1] << " / " << names[i];
    auto pos = [&](const char* n) {
        return std::find_if(names.begin(), names.end(), [&](const char* s) { return std::string(s) == n; }) -
               names.begin();
    };
    EXPECT_LT(pos("E_MAIL"), pos("EDBL_S_KEY"));
    EXPECT_EQ(std::string(names.front()), "ADDRESS_LINE1");
    EXPECT_EQ(std::string(names.back()), "ZIP");
    // pos returns names.size() when a name is not found, so this requires every field name of
    // every class to appear in the table.
    for (const ClassDef& c : All())
        for (const FieldDef& f : c.fields) EXPECT_LT(pos(f.name), ptrdiff_t(names.size())) << f.name;
}

"""Writes the typed record classes (namespace TVRX) from classes.txt.

usage: gen_tvrx.py classes.txt outdir

Writes into outdir:
  TVRX_EClass.h     the class numbers
  TVRX_Classes.h    every typed class: abstract bases, records, containers
  TVRX_Classes.cpp  constructors, destructors, factories and accessors
  TVRX_Factories.h  the factory of every class number (for TVRX::AwCDatabase)
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import classtable as ct  # noqa: E402

HEADER_NOTE = "// Generated from records/classtable/classes.txt by gen_tvrx.py. Do not edit."

# C++ value type, read operation, write operation of each field kind.
KINDS = {
    "Integer": ("int32_t", "GetInteger", "SetInteger"),
    "Int64": ("int64_t", "GetInt64", "SetInt64"),
    "Float": ("double", "GetFloat", "SetFloat"),
    "Boolean": ("bool", "GetBoolean", "SetBoolean"),
    "DateTime": ("double", "GetDateTime", "SetDateTimeOrNull"),
    "TimeStamp": ("double", "GetTimeStamp", "SetDateTime"),
    "WString": ("std::u16string", "GetWString", "SetWString"),
    "AMemo": ("std::string", "GetAMemo", "SetAMemo"),
}


def write_file(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def cpp_base(base):
    return "AW::" + base if base in ct.ROOTS else base


def main():
    src, outdir = sys.argv[1], sys.argv[2]
    try:
        t = ct.parse(src)
    except ct.TableError as e:
        sys.exit(f"{src}: {e}")
    os.makedirs(outdir, exist_ok=True)
    abstracts = ct.abstract_in_order(t)
    concrete = [t.by_no[n] for n in sorted(t.by_no)]
    names = ct.field_names(t)
    name_index = {n: i for i, n in enumerate(names)}

    # --- TVRX_EClass.h
    e = [HEADER_NOTE, "#pragma once", "", "#include <cstdint>", "", "namespace TVRX {", "",
         "// Class numbers of the host's record classes; the numbers without a class",
         "// have no enumerator.", "enum EClass : int32_t {"]
    for c in concrete:
        e.append(f"    ec{c.name} = {c.no},")
    e += ["};", "", f"inline constexpr int32_t kClassNumberCount = {ct.CLASS_COUNT};", "",
          "}  // namespace TVRX", ""]
    write_file(os.path.join(outdir, "TVRX_EClass.h"), "\n".join(e))

    # --- TVRX_Classes.h
    h = [HEADER_NOTE,
         "// The typed record classes: one thin proxy class per class of the host's",
         "// schema. They add no data to AW::CRoRecord / AW::CRoContainer; their",
         "// accessors read and write the host object's fields by number, each",
         "// number looked up once by the field's name.",
         "#pragma once", "", "#include <cstdint>", "#include <string>", "",
         '#include "TVRX_EClass.h"', '#include "TVRX_Support.h"', "", "namespace TVRX {", ""]
    for c in abstracts + concrete:
        h.append(f"class {c.name};")
    h.append("")

    def decl_accessors(c):
        out = []
        for a in c.accessors:
            if a.kind in ("Get", "Set", "GetIndexed", "SetIndexed"):
                vt = KINDS[a.value_kind][0]
                if a.kind == "Get":
                    out.append(f"    {vt} {a.cpp_name}();")
                elif a.kind == "Set":
                    arg = "int16_t" if a.int16 else vt
                    out.append(f"    void {a.cpp_name}({arg} value);")
                elif a.kind == "GetIndexed":
                    out.append(f"    {vt} {a.cpp_name}(int32_t index);  // {a.field} + index 0..7")
                else:
                    out.append(f"    void {a.cpp_name}(int32_t index, {vt} value);  // {a.field} + index 0..7")
            elif a.kind == "GetObject":
                out.append(f"    {t.by_no[a.target].name}* {a.cpp_name}();")
            elif a.kind == "SetObject":
                out.append(f"    void {a.cpp_name}({t.by_no[a.target].name}* value);")
            elif a.kind == "GetContainer":
                out.append(f"    {t.by_no[a.target].name}* {a.cpp_name}();")
            elif a.kind == "GetItem":
                out.append(f"    {t.by_no[a.target].name}* GetItem(int32_t index);")
        return out

    for c in abstracts:
        h.append(f"class {c.name} : public {cpp_base(c.base)} {{")
        h.append("public:")
        h.append(f"    ~{c.name}() override;")
        h += decl_accessors(c)
        h.append("")
        h.append("protected:")
        h.append(f"    {c.name}();")
        h.append("};")
        h.append("")
    for c in concrete:
        h.append(f"// class {c.no}")
        h.append(f"class {c.name} : public {cpp_base(c.base)} {{")
        h.append("public:")
        h.append(f"    {c.name}();")
        h.append(f"    ~{c.name}() override;")
        h.append("    // The factory of the class number: a new object with a new host")
        h.append("    // object, or null when no memory is left.")
        h.append("    static AW::ARoObject* Create();")
        if c.accessors:
            h.append("")
            h += decl_accessors(c)
        h.append("};")
        h.append("")
    h += ["}  // namespace TVRX", ""]
    write_file(os.path.join(outdir, "TVRX_Classes.h"), "\n".join(h))

    # --- TVRX_Classes.cpp
    s = [HEADER_NOTE, '#include "TVRX_Classes.h"', "", "#include <new>", "", "namespace TVRX {",
         "namespace {", "",
         "// The field names of the schema, sorted with the underscore below letters",
         "// and digits; every accessor takes its field's name from one entry.",
         "const char* const kFieldNameTable[] = {"]
    for n in names:
        s.append(f'    "{n}",')
    s += ["};", "", "}  // namespace", ""]

    def base_init(c):
        if c.base in ct.ROOTS:
            return f"AW::{c.base}(0, AW::lmNew)"
        return f"{c.base}()"

    def def_accessors(c):
        out = []
        # Accessors of an abstract base keep their field numbers per class of
        # the object they are called for; those of a concrete class per class.
        cache = "detail::CPerClassFieldNo" if c.abstract else "detail::CFieldNo"
        for a in c.accessors:
            if a.kind in ("Get", "Set", "GetIndexed", "SetIndexed"):
                vt, rd, wr = KINDS[a.value_kind]
                fname = f"kFieldNameTable[{name_index[a.field]}]"
                resolve = f"static {cache} no;\n    const int32_t field = no.Resolve(*this, {fname}, \"{c.name}::{a.cpp_name}\");"
                if a.kind == "Get":
                    out.append(f"{vt} {c.name}::{a.cpp_name}() {{\n    {resolve}\n    return {rd}(field);\n}}\n")
                elif a.kind == "Set":
                    if a.int16:
                        out.append(f"void {c.name}::{a.cpp_name}(int16_t value) {{\n    {resolve}\n"
                                   f"    {wr}(field, static_cast<int32_t>(value));\n}}\n")
                    else:
                        mv = "std::move(value)" if vt.startswith("std::") else "value"
                        out.append(f"void {c.name}::{a.cpp_name}({vt} value) {{\n    {resolve}\n    {wr}(field, {mv});\n}}\n")
                elif a.kind == "GetIndexed":
                    out.append(f"{vt} {c.name}::{a.cpp_name}(int32_t index) {{\n"
                               f"    if (!detail::CheckGroupIndex(index, \"{c.name}::{a.cpp_name}\")) return {vt}();\n"
                               f"    {resolve}\n    return {rd}(field + index);\n}}\n")
                else:
                    mv = "std::move(value)" if vt.startswith("std::") else "value"
                    out.append(f"void {c.name}::{a.cpp_name}(int32_t index, {vt} value) {{\n"
                               f"    if (!detail::CheckGroupIndex(index, \"{c.name}::{a.cpp_name}\")) return;\n"
                               f"    {resolve}\n    {wr}(field + index, {mv});\n}}\n")
            elif a.kind == "GetObject":
                tn = t.by_no[a.target].name
                out.append(f"{tn}* {c.name}::{a.cpp_name}() {{ return dynamic_cast<{tn}*>(_GetObject({a.ref_no})); }}\n")
            elif a.kind == "SetObject":
                tn = t.by_no[a.target].name
                out.append(f"void {c.name}::{a.cpp_name}({tn}* value) {{ SetObject({a.ref_no}, value); }}\n")
            elif a.kind == "GetContainer":
                tn = t.by_no[a.target].name
                out.append(f"{tn}* {c.name}::{a.cpp_name}() {{ return dynamic_cast<{tn}*>(_GetObject({a.ref_no})); }}\n")
            elif a.kind == "GetItem":
                tn = t.by_no[a.target].name
                out.append(f"{tn}* {c.name}::GetItem(int32_t index) {{\n"
                           f"    return dynamic_cast<{tn}*>(AW::CRoContainer::GetItem(index));\n}}\n")
        return out

    for c in abstracts:
        s.append(f"{c.name}::{c.name}() : {base_init(c)} {{}}")
        s.append(f"{c.name}::~{c.name}() = default;")
        s.append("")
        s += def_accessors(c)
    for c in concrete:
        s.append(f"{c.name}::{c.name}() : {base_init(c)} {{}}")
        s.append(f"{c.name}::~{c.name}() = default;")
        s.append(f"AW::ARoObject* {c.name}::Create() {{ return new (std::nothrow) {c.name}(); }}")
        s.append("")
        s += def_accessors(c)
    s += ["}  // namespace TVRX", ""]
    write_file(os.path.join(outdir, "TVRX_Classes.cpp"), "\n".join(s))

    # --- TVRX_Factories.h
    f = [HEADER_NOTE,
         "// The factory of every class number, in number order; null for a number",
         "// without a class. Included by TVRX_AwCDatabase.cpp only.",
         "#pragma once", "", '#include "TVRX_Classes.h"', "", "namespace TVRX::detail {", "",
         "using FRoObjectFactory = AW::ARoObject* (*)();", "",
         f"inline constexpr FRoObjectFactory kFactories[{ct.CLASS_COUNT}] = {{"]
    for no in range(ct.CLASS_COUNT):
        c = t.by_no.get(no)
        f.append(f"    &{c.name}::Create," if c else f"    nullptr,  // {no}: no class")
    f += ["};", "", "}  // namespace TVRX::detail", ""]
    write_file(os.path.join(outdir, "TVRX_Factories.h"), "\n".join(f))


if __name__ == "__main__":
    main()

"""Writes ClassTableData.cpp (the data behind ClassTable.h) and ClassNumbers.h
(the class and field numbers as constants) from classes.txt.

usage: gen_classtable.py classes.txt out.cpp out.h
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import classtable as ct  # noqa: E402


def cstr(s):
    return "nullptr" if s is None else '"' + s + '"'


def write_file(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    src, out, header = sys.argv[1], sys.argv[2], sys.argv[3]
    try:
        t = ct.parse(src)
    except ct.TableError as e:
        sys.exit(f"{src}: {e}")
    lines = [
        "// Generated from records/classtable/classes.txt by gen_classtable.py. Do not edit.",
        '#include "ClassTableData.h"',
        "",
        "namespace classtable::data {",
        "namespace {",
    ]

    def emit_members(c, tag):
        if c.fields:
            lines.append(f"const FieldDef kF_{tag}[] = {{")
            for f in c.fields:
                lines.append(f'    {{{f.no}, "{f.name}", FieldKind::{f.kind}, -1}},')
            lines.append("};")
        for what, nos in (("K", getattr(c, "key_resolved", [])), ("S", getattr(c, "sk_resolved", []))):
            if nos:
                lines.append(f"const int32_t k{what}_{tag}[] = {{{', '.join(map(str, nos))}}};")
        if c.refs:
            lines.append(f"const RefDef kR_{tag}[] = {{")
            for r in c.refs:
                lines.append(f'    {{{r.no}, FieldKind::{r.kind}, {r.target}, "{r.via}", {r.via_no}}},')
            lines.append("};")
        if c.accessors:
            lines.append(f"const AccessorDef kA_{tag}[] = {{")
            for a in c.accessors:
                vk = a.value_kind or ("Container" if a.kind == "GetContainer" else "Reference")
                lines.append(
                    f'    {{"{a.cpp_name}", AccessorKind::{a.kind}, {cstr(a.field)}, {a.field_no}, '
                    f"FieldKind::{vk}, {a.ref_no}, {a.target}, {'true' if a.int16 else 'false'}}},"
                )
            lines.append("};")

    def span(c, what, tag, cond):
        return f"std::span(k{what}_{tag})" if cond else "{}"

    def entry(c, tag):
        kind = {"set": "Set", "list": "List"}.get(c.container_kind, "None")
        return (
            f"    {{{c.no}, \"{c.name}\", {cstr(c.table)}, \"{c.base}\", {'true' if c.abstract else 'false'}, "
            f"{'true' if c.container else 'false'}, ContainerKind::{kind}, {c.item}, "
            f"{span(c, 'F', tag, c.fields)}, {span(c, 'K', tag, getattr(c, 'key_resolved', []))}, "
            f"{span(c, 'S', tag, getattr(c, 'sk_resolved', []))}, {span(c, 'R', tag, c.refs)}, "
            f"{span(c, 'A', tag, c.accessors)}}},"
        )

    abstracts = ct.abstract_in_order(t)
    concrete = [t.by_no[n] for n in sorted(t.by_no)]
    for c in abstracts:
        emit_members(c, c.name)
    for c in concrete:
        emit_members(c, c.name)
    lines.append("}  // namespace")
    lines.append("")
    lines.append("const ClassDef kClasses[] = {")
    for c in concrete:
        lines.append(entry(c, c.name))
    lines.append("};")
    lines.append("const size_t kClassDefCount = std::size(kClasses);")
    lines.append("const ClassDef kAbstract[] = {")
    for c in abstracts:
        lines.append(entry(c, c.name))
    lines.append("};")
    lines.append("const size_t kAbstractCount = std::size(kAbstract);")
    index = {c.no: i for i, c in enumerate(concrete)}
    lines.append("const int16_t kIndexByNo[kClassCount] = {")
    row = []
    for no in range(ct.CLASS_COUNT):
        row.append(str(index.get(no, -1)))
        if len(row) == 16:
            lines.append("    " + ", ".join(row) + ",")
            row = []
    if row:
        lines.append("    " + ", ".join(row) + ",")
    lines.append("};")
    names = ct.field_names(t)
    lines.append("const char* const kFieldNames[] = {")
    for n in names:
        lines.append(f'    "{n}",')
    lines.append("};")
    lines.append("const size_t kFieldNameCount = std::size(kFieldNames);")
    lines.append("}  // namespace classtable::data")
    write_file(out, "\n".join(lines) + "\n")
    write_file(header, numbers_header(concrete))


def numbers_header(concrete):
    """The class and field numbers of every concrete class, for code that
    names a class or a field by number (classtable::AwCDevice::kClass,
    classtable::AwCDevice::CUST_ID)."""
    h = [
        "// Generated from records/classtable/classes.txt by gen_classtable.py. Do not edit.",
        "// The host's class numbers and field numbers as constants: one namespace per",
        "// concrete class holding kClass and one constant per field.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace classtable {",
    ]
    for c in concrete:
        h.append("")
        h.append(f"namespace {c.name} {{")
        h.append(f"inline constexpr int32_t kClass = {c.no};")
        for f in c.fields:
            h.append(f"inline constexpr int32_t {f.name} = {f.no};")
        h.append("}")
    h += ["", "}  // namespace classtable", ""]
    return "\n".join(h)


if __name__ == "__main__":
    main()

"""Reads and checks the class table (classes.txt).

The one reader of the table: gen_classtable.py turns it into the C++ class
table, gen_tvrx.py into the typed record classes. A table that breaks a rule
stops the build with the line number and the reason.
"""

import re

FIELD_KINDS = ["Integer", "Int64", "Float", "Boolean", "DateTime", "TimeStamp", "WString", "AMemo"]
REF_KINDS = ["Reference", "Container"]
ROOTS = ("CRoRecord", "CRoContainer")
CLASS_COUNT = 568
NAME_RE = re.compile(r"^[A-Z][A-Z0-9_]{1,30}$")
IDENT_RE = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


class TableError(Exception):
    pass


class Field:
    def __init__(self, no, name, kind):
        self.no, self.name, self.kind = no, name, kind


class Ref:
    def __init__(self, no, kind, target, via):
        self.no, self.kind, self.target, self.via = no, kind, target, via
        self.via_no = -1


class Accessor:
    # kind: Get Set GetIndexed SetIndexed GetObject SetObject GetContainer GetItem
    def __init__(self, kind, cpp_name, field=None, ref_no=-1, target=-1, int16=False):
        self.kind, self.cpp_name, self.field = kind, cpp_name, field
        self.ref_no, self.target, self.int16 = ref_no, target, int16
        self.field_no = -1
        self.value_kind = None


class ClassDef:
    def __init__(self, line, kind, no, name, base, table):
        self.line, self.kind, self.no, self.name, self.base, self.table = line, kind, no, name, base, table
        self.own_fields = []
        self.key = None
        self.sk = None
        self.refs = []
        self.accessors = []
        self.item = -1
        self.container_kind = None
        # resolved
        self.fields = []

    @property
    def abstract(self):
        return self.kind == "abstract"

    @property
    def container(self):
        return self.kind == "container"


class Table:
    def __init__(self):
        self.abstracts = {}   # name -> ClassDef
        self.by_no = {}       # no -> ClassDef
        self.empties = set()
        self.order = []       # abstract bases in file order

    def by_name(self, name):
        if name in self.abstracts:
            return self.abstracts[name]
        for c in self.by_no.values():
            if c.name == name:
                return c
        return None

    def chain(self, c):
        """Abstract bases from c's immediate base up to the root."""
        out = []
        b = c.base
        while b not in ROOTS:
            a = self.abstracts[b]
            out.append(a)
            b = a.base
        return out

    def root(self, c):
        b = c.base
        while b not in ROOTS:
            b = self.abstracts[b].base
        return b


def _int(tok, line):
    try:
        return int(tok)
    except ValueError:
        raise TableError(f"line {line}: '{tok}' is not a number")


def parse(path):
    t = Table()
    cur = None
    with open(path, encoding="utf-8") as f:
        for ln, raw in enumerate(f, 1):
            text = raw.split("#", 1)[0].rstrip()
            if not text.strip():
                continue
            w = text.split()
            if not raw.startswith((" ", "\t")):
                cur = None
                if w[0] == "empty" and len(w) == 2:
                    no = _int(w[1], ln)
                    if no in t.empties or no in t.by_no:
                        raise TableError(f"line {ln}: class number {no} given twice")
                    t.empties.add(no)
                elif w[0] == "abstract" and len(w) == 4 and w[2] == ":":
                    cur = ClassDef(ln, "abstract", -1, w[1], w[3], None)
                    if w[1] in t.abstracts:
                        raise TableError(f"line {ln}: abstract base {w[1]} given twice")
                    t.abstracts[w[1]] = cur
                    t.order.append(cur)
                elif w[0] == "class" and len(w) == 6 and w[3] == ":" and w[5].startswith("table="):
                    no = _int(w[1], ln)
                    cur = ClassDef(ln, "class", no, w[2], w[4], w[5][6:])
                    if no in t.by_no or no in t.empties:
                        raise TableError(f"line {ln}: class number {no} given twice")
                    t.by_no[no] = cur
                elif w[0] == "container" and len(w) >= 4:
                    no = _int(w[1], ln)
                    cur = ClassDef(ln, "container", no, w[2], "CRoContainer", None)
                    for opt in w[3:]:
                        k, _, v = opt.partition("=")
                        if k == "of":
                            cur.item = _int(v, ln)
                        elif k == "kind" and v in ("set", "list"):
                            cur.container_kind = v
                        else:
                            raise TableError(f"line {ln}: unknown option '{opt}'")
                    if cur.container_kind is None:
                        raise TableError(f"line {ln}: a container needs kind=set or kind=list")
                    if no in t.by_no or no in t.empties:
                        raise TableError(f"line {ln}: class number {no} given twice")
                    t.by_no[no] = cur
                else:
                    raise TableError(f"line {ln}: cannot read '{text.strip()}'")
                continue
            if cur is None:
                raise TableError(f"line {ln}: indented line outside a class")
            _parse_member(cur, w, ln)
    _check(t)
    return t


def _acc_name(prefix, name):
    return prefix + name


def _parse_member(c, w, ln):
    op = w[0]
    if op == "field" and len(w) == 4:
        if c.container:
            raise TableError(f"line {ln}: a container has no fields")
        if w[3] not in FIELD_KINDS:
            raise TableError(f"line {ln}: unknown field kind '{w[3]}'")
        c.own_fields.append(Field(_int(w[1], ln), w[2], w[3]))
    elif op == "fieldgroup" and len(w) == 4:
        m = re.match(r"^([A-Z0-9_]+?)(\d+)\.\.(\d+)$", w[2])
        if not m or w[3] not in FIELD_KINDS:
            raise TableError(f"line {ln}: cannot read field group '{w[2]} {w[3]}'")
        prefix, a, b = m.group(1), int(m.group(2)), int(m.group(3))
        no = _int(w[1], ln)
        for i, suffix in enumerate(range(a, b + 1)):
            c.own_fields.append(Field(no + i, f"{prefix}{suffix}", w[3]))
    elif op in ("key", "sk"):
        nos = [_int(x, ln) for x in w[1:]]
        if not nos or len(nos) > 16:
            raise TableError(f"line {ln}: a key has 1 to 16 field numbers")
        setattr(c, op, nos)
    elif op == "ref" and len(w) == 5 and w[4].startswith("via="):
        if w[2] not in REF_KINDS:
            raise TableError(f"line {ln}: unknown reference kind '{w[2]}'")
        c.refs.append(Ref(_int(w[1], ln), w[2], _int(w[3], ln), w[4][4:]))
    elif op in ("get", "set", "getset") and len(w) in (2, 3):
        int16 = len(w) == 3
        if int16 and (w[2] != "int16" or op != "set"):
            raise TableError(f"line {ln}: only a 'set' may take 'int16'")
        if op in ("get", "getset"):
            c.accessors.append(Accessor("Get", "Get" + w[1], field=w[1]))
        if op in ("set", "getset"):
            c.accessors.append(Accessor("Set", "Set" + w[1], field=w[1], int16=int16))
    elif op in ("getidx", "setidx", "getsetidx") and len(w) == 3:
        if op in ("getidx", "getsetidx"):
            c.accessors.append(Accessor("GetIndexed", "Get" + w[1], field=w[2]))
        if op in ("setidx", "getsetidx"):
            c.accessors.append(Accessor("SetIndexed", "Set" + w[1], field=w[2]))
    elif op in ("getobj", "setobj", "getsetobj") and len(w) == 3:
        no, target = _int(w[1], ln), _int(w[2], ln)
        if op in ("getobj", "getsetobj"):
            c.accessors.append(Accessor("GetObject", f"GetObject{no}", ref_no=no, target=target))
        if op in ("setobj", "getsetobj"):
            c.accessors.append(Accessor("SetObject", f"SetObject{no}", ref_no=no, target=target))
    elif op == "getcont" and len(w) == 3:
        no, target = _int(w[1], ln), _int(w[2], ln)
        c.accessors.append(Accessor("GetContainer", f"GetContainer{no}", ref_no=no, target=target))
    elif op == "item" and len(w) == 2:
        if not c.container:
            raise TableError(f"line {ln}: 'item' belongs to a container")
        c.accessors.append(Accessor("GetItem", "GetItem", target=_int(w[1], ln)))
    else:
        raise TableError(f"line {ln}: cannot read '{' '.join(w)}'")
    for a in c.accessors:
        a.line = getattr(a, "line", ln)


def _check(t):
    # Every number 0..567 exactly once.
    for no in range(CLASS_COUNT):
        if no not in t.by_no and no not in t.empties:
            raise TableError(f"class number {no} is missing")
    for no in list(t.by_no) + list(t.empties):
        if not 0 <= no < CLASS_COUNT:
            raise TableError(f"class number {no} lies outside 0..{CLASS_COUNT - 1}")
    names = set()
    for c in list(t.abstracts.values()) + list(t.by_no.values()):
        if not IDENT_RE.match(c.name):
            raise TableError(f"line {c.line}: '{c.name}' is no C++ name")
        if c.name in names:
            raise TableError(f"line {c.line}: class name {c.name} given twice")
        names.add(c.name)
    # Bases: abstract bases derive from CRoRecord or another abstract base,
    # without cycles; concrete records from CRoRecord or an abstract base.
    for a in t.abstracts.values():
        seen = set()
        b = a.base
        while b not in ROOTS:
            if b not in t.abstracts:
                raise TableError(f"line {a.line}: unknown base {b}")
            if b in seen or b == a.name:
                raise TableError(f"line {a.line}: bases of {a.name} run in a circle")
            seen.add(b)
            b = t.abstracts[b].base
        if b != "CRoRecord":
            raise TableError(f"line {a.line}: abstract base {a.name} must rest on CRoRecord")
    for c in t.by_no.values():
        if c.kind == "class":
            if c.base not in t.abstracts and c.base != "CRoRecord":
                raise TableError(f"line {c.line}: unknown base {c.base}")
            if not NAME_RE.match(c.table.upper()) and not re.match(r"^[A-Za-z0-9_]+$", c.table):
                raise TableError(f"line {c.line}: bad table name {c.table}")
        if c.container and c.item != -1:
            item = t.by_no.get(c.item)
            if item is None or item.kind != "class":
                raise TableError(f"line {c.line}: item class {c.item} is no record class")
    # Fields: inherited ones first, numbered 0..n-1 without gaps.
    for c in t.order + [t.by_no[n] for n in sorted(t.by_no)]:
        if c.container:
            continue
        inherited = []
        for a in reversed(t.chain(c)):
            inherited.extend(a.own_fields)
        c.fields = inherited + sorted(c.own_fields, key=lambda f: f.no)
        nos = [f.no for f in c.fields]
        if nos != list(range(len(nos))):
            raise TableError(f"line {c.line}: field numbers of {c.name} must run 0..{len(nos) - 1}: {nos}")
        seen = set()
        for f in c.fields:
            if not NAME_RE.match(f.name):
                raise TableError(f"line {c.line}: bad field name {f.name}")
            if f.name in seen:
                raise TableError(f"line {c.line}: field {f.name} twice in {c.name}")
            seen.add(f.name)
        if c.kind == "class" and not c.fields:
            raise TableError(f"line {c.line}: record class {c.name} has no fields")
        key = c.key
        if key is None:
            for a in t.chain(c):
                if a.key is not None:
                    key = a.key
                    break
        if c.kind == "class" and key is None:
            raise TableError(f"line {c.line}: record class {c.name} has no key")
        c.key_resolved = key or []
        sk = c.sk
        if sk is None:
            for a in t.chain(c):
                if a.sk is not None:
                    sk = a.sk
                    break
        c.sk_resolved = sk or []
        for n in c.key_resolved + c.sk_resolved:
            if not 0 <= n < len(c.fields):
                raise TableError(f"line {c.line}: key field {n} of {c.name} does not exist")
    for c in t.by_no.values():
        if c.kind != "class":
            continue
        seen = set()
        for r in c.refs:
            if r.no in seen:
                raise TableError(f"line {c.line}: reference {r.no} twice in {c.name}")
            seen.add(r.no)
            target = t.by_no.get(r.target)
            if target is None:
                raise TableError(f"line {c.line}: reference {r.no} of {c.name} names no class")
            if (r.kind == "Container") != target.container:
                raise TableError(f"line {c.line}: reference {r.no} of {c.name}: kind and target differ")
            if r.kind == "Reference":
                holder = c
            else:
                holder = t.by_no.get(target.item)
                if holder is None:
                    raise TableError(f"line {c.line}: container {target.name} has no item class")
            f = next((f for f in holder.fields if f.name == r.via), None)
            if f is None:
                raise TableError(f"line {c.line}: {holder.name} has no field {r.via}")
            r.via_no = f.no
    # Accessors: their fields exist (in the class or, for inherited use, the
    # class itself declares them), groups hold eight members.
    for c in t.order + list(t.by_no.values()):
        names_seen = set()
        for a in c.accessors:
            if a.cpp_name in names_seen:
                raise TableError(f"line {c.line}: accessor {a.cpp_name} twice in {c.name}")
            names_seen.add(a.cpp_name)
            if a.kind in ("Get", "Set", "GetIndexed", "SetIndexed"):
                f = next((f for f in c.fields if f.name == a.field), None)
                if f is None:
                    raise TableError(f"line {c.line}: {c.name} has no field {a.field}")
                a.field_no, a.value_kind = f.no, f.kind
                if a.int16 and f.kind != "Integer":
                    raise TableError(f"line {c.line}: int16 needs an Integer field")
                if a.kind.endswith("Indexed"):
                    group = c.fields[f.no:f.no + 8]
                    stem = re.sub(r"\d+$", "", a.field)
                    if len(group) != 8 or any(not g.name.startswith(stem) or g.kind != f.kind for g in group):
                        raise TableError(f"line {c.line}: group {a.field} of {c.name} needs 8 fields")
            elif a.kind in ("GetObject", "SetObject", "GetContainer"):
                target = t.by_no.get(a.target)
                if target is None or target.container != (a.kind == "GetContainer"):
                    raise TableError(f"line {c.line}: {a.cpp_name} of {c.name} names a wrong class")
                r = next((r for r in c.refs if r.no == a.ref_no), None)
                if r is not None and r.target != a.target:
                    raise TableError(f"line {c.line}: {a.cpp_name} and reference {r.no} differ")
            elif a.kind == "GetItem":
                if a.target != c.item:
                    raise TableError(f"line {c.line}: GetItem of {c.name} must give its item class")


def sort_key(name):
    # The underscore ranks below every letter and digit.
    return name.replace("_", " ")


def field_names(t):
    names = set()
    for c in t.order + list(t.by_no.values()):
        for f in c.own_fields:
            names.add(f.name)
        for f in c.fields:
            names.add(f.name)
    return sorted(names, key=sort_key)


def abstract_in_order(t):
    """Abstract bases, each after its own base."""
    out, done = [], set()

    def visit(a):
        if a.name in done:
            return
        if a.base not in ROOTS:
            visit(t.abstracts[a.base])
        done.add(a.name)
        out.append(a)

    for a in t.order:
        visit(a)
    return out

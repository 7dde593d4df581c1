"""The class-table reader refuses tables that would give a wrong schema."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, sys.argv.pop(1) if len(sys.argv) > 1 else "records/classtable")
import classtable as ct  # noqa: E402

GOOD = """\
abstract AwABase : CRoRecord
  field 0 K_ID Int64
  key 0
  get K_ID
class 1 AwCThing : AwABase table=Thing
  field 1 NAME WString
  fieldgroup 2 F_X_0..7 Integer
  field 10 K_OTHER_ID Int64
  ref 0 Reference 3 via=K_OTHER_ID
  getset NAME
  getidx F_X F_X_0
  getobj 0 3
class 3 AwCOther : CRoRecord table=Other
  field 0 K_ID Int64
  field 1 K_THING_ID Int64
  key 0
container 2 AwCOthers of=3 kind=set
  item 3
"""


def table(text, skip=(1, 2, 3)):
    empties = "".join(f"empty {n}\n" for n in range(ct.CLASS_COUNT) if n not in skip)
    return text + empties


def parse(text):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(text)
    try:
        return ct.parse(f.name)
    finally:
        os.unlink(f.name)


class Reader(unittest.TestCase):
    def test_good_table_inherits_base_fields(self):
        t = parse(table(GOOD))
        thing = t.by_no[1]
        self.assertEqual([f.name for f in thing.fields][:2], ["K_ID", "NAME"])
        self.assertEqual(thing.key_resolved, [0])
        self.assertEqual(thing.refs[0].via_no, 10)
        self.assertEqual(len(t.empties), ct.CLASS_COUNT - 3)

    def test_broken_tables_are_refused(self):
        cases = [
            ("class number 1 given twice", GOOD + "empty 1\n"),
            ("class number 4 is missing", table(GOOD, skip=(1, 2, 3, 4))),
            ("must run 0..", GOOD.replace("field 10 K_OTHER_ID", "field 11 K_OTHER_ID")),
            ("unknown field kind", GOOD.replace("NAME WString", "NAME Text")),
            ("has no field NAMES", GOOD.replace("getset NAME", "getset NAMES")),
            ("has no field K_GONE", GOOD.replace("via=K_OTHER_ID", "via=K_GONE")),
            ("needs 8 fields", GOOD.replace("F_X_0..7", "F_X_0..6").replace("field 10 K_OTHER", "field 9 K_OTHER")),
            ("names a wrong class", GOOD.replace("getobj 0 3", "getobj 0 2")),
            ("kind and target differ", GOOD.replace("ref 0 Reference 3", "ref 0 Reference 2")),
            ("has no key", GOOD.replace("  key 0\n  get K_ID", "  get K_ID")),
            ("GetItem of AwCOthers", GOOD.replace("  item 3", "  item 1")),
            ("run in a circle", GOOD.replace("abstract AwABase : CRoRecord", "abstract AwABase : AwABase")),
        ]
        for phrase, text in cases:
            with self.subTest(phrase=phrase):
                if not text.endswith("empty 567\n"):
                    text = table(text)
                with self.assertRaises(ct.TableError) as e:
                    parse(text)
                self.assertIn(phrase, str(e.exception))

    def test_field_names_sort_underscore_first(self):
        self.assertEqual(sorted(["CID", "C_WORK_STEP", "EDBL_I_KEY", "E_MAIL"], key=ct.sort_key),
                         ["C_WORK_STEP", "CID", "E_MAIL", "EDBL_I_KEY"])


if __name__ == "__main__":
    unittest.main()

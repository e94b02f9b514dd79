#!/usr/bin/env python3
"""Boundary documents through both doors: the shipped JSON Schema (python3-jsonschema, draft 2020-12)
and korvan-cli import run on the file. Each case edits a new configuration's document and says
whether it is a configuration; the schema and the import must both say so. Patches go through the
schema and korvan-cli apply --dry-run over a new configuration in the same way.

Usage: schema_agrees_with_import.py KORVAN_CLI SCHEMA
"""
import json
import os
import subprocess
import sys
import tempfile

import jsonschema


def link_time(text):
    def edit(doc):
        doc["links"][0]["closeTime"][1] = text
    return edit


def unmapped(key, value):
    def edit(doc):
        doc["unmappedBytes"][key] = value
    return edit


def targets(sensor_type, value):
    def edit(doc):
        doc["rfInputs"][2]["sensorType"] = sensor_type
        doc["rfInputs"][2]["targets"] = value
    return edit


# (what, edit, a configuration?)
CASES = [
    ("time 23:59:59", link_time("23:59:59"), True),
    ("time 09:05:00 with a leading zero", link_time("09:05:00"), True),
    ("time 24:00:00", link_time("24:00:00"), False),
    ("time 99:59:59", link_time("99:59:59"), False),
    ("time 0:60:00", link_time("0:60:00"), False),
    ("time 100:00:00", link_time("100:00:00"), False),
    ("shown 2026-02-28", link_time("0:00:05 (shown 2026-02-28)"), True),
    ("shown 2026-02-29", link_time("0:00:05 (shown 2026-02-29)"), False),
    ("shown 2028-02-29", link_time("0:00:05 (shown 2028-02-29)"), True),
    ("shown 2026-02-30", link_time("0:00:05 (shown 2026-02-30)"), False),
    ("shown 2000-02-29 (divisible by 400)", link_time("0:00:05 (shown 2000-02-29)"), True),
    ("shown 2100-02-29 (divisible by 100)", link_time("0:00:05 (shown 2100-02-29)"), False),
    ("shown 0004-02-29", link_time("0:00:05 (shown 0004-02-29)"), True),
    ("shown 0000-01-01 (no year 0)", link_time("0:00:05 (shown 0000-01-01)"), False),
    ("shown 9999-12-31", link_time("0:00:05 (shown 9999-12-31)"), True),
    ("shown 2026-04-30", link_time("0:00:05 (shown 2026-04-30)"), True),
    ("shown 2026-04-31", link_time("0:00:05 (shown 2026-04-31)"), False),
    ("shown 2026-12-31", link_time("0:00:05 (shown 2026-12-31)"), True),
    ("shown 2026-13-01", link_time("0:00:05 (shown 2026-13-01)"), False),
    ("shown 2026-01-00", link_time("0:00:05 (shown 2026-01-00)"), False),
    ("unmapped run of one byte", unmapped("9000", "01"), True),
    ("empty unmapped run", unmapped("9000", ""), False),
    ("unmapped run at the last offset", unmapped("12287", "01"), True),
    ("unmapped run past the image", unmapped("12288", "01"), False),
    ("unmapped range to the last offset", unmapped("12286-12287", "0102"), True),
    ("unmapped offset with a leading zero", unmapped("09000", "01"), True),
    ("fob's targets a zone", targets("Fobrix ARM/DISARM", "zone 3"), True),
    ("fob's targets a list", targets("Fobrix ARM/DISARM", [1]), False),
    ("sensor's targets a list", targets("NT-31", [1, 6]), True),
    ("sensor's targets a zone", targets("NT-31", "zone 1"), False),
    ("sensor's targets the stored number", targets("NT-31", 3), True),
]


def patch(**sections):
    doc = {"format": "korvan-configuration-patch", "formatVersion": 2}
    doc.update(sections)
    return doc


# (what, patch, a patch?)
PATCH_CASES = [
    ("no sections", patch(), True),
    ("one field of the last RF input", patch(rfInputs={"9": {"name": "GARAGE"}}), True),
    ("an RF input beyond the last", patch(rfInputs={"10": {"name": "GARAGE"}}), False),
    ("an index with a leading zero", patch(rfInputs={"03": {"name": "GARAGE"}}), False),
    ("records as a list", patch(zones=[{"zoneName": "HOUSE"}]), False),
    ("an unknown field", patch(zones={"0": {"colour": "red"}}), False),
    ("an unknown section", patch(rfSensors={}), False),
    ("one field of the service settings", patch(serviceSettings={"creditCode": "*101#"}), True),
    ("a fob and its zone", patch(rfInputs={"2": {"sensorType": "Fobrix ARM/DISARM", "targets": "zone 3"}}), True),
    ("a sensor given a zone", patch(rfInputs={"2": {"sensorType": "NT-31", "targets": "zone 3"}}), False),
    ("time 24:00:00", patch(links={"0": {"closeTime": ["24:00:00", "0:00:00", "0:00:00"]}}), False),
    ("an unmapped run", patch(unmappedBytes={"9000": "01"}), True),
    ("format version 1", dict(patch(), formatVersion=1), False),
]


def check_patches(cli, validator, folder, new):
    failed = False
    for what, doc, expected in PATCH_CASES:
        path = os.path.join(folder, "patch.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(doc, f)
        schema_says = validator.is_valid(doc)
        result = subprocess.run([cli, "apply", path, new, "--dry-run"], capture_output=True, text=True)
        apply_says = result.returncode == 0
        if result.returncode not in (0, 3):
            failed = True
            print("patch, %s: apply ended with status %d: %s" % (what, result.returncode, result.stderr.strip()))
        if schema_says != expected or apply_says != expected:
            failed = True
            print("patch, %s: expected %s; the schema says %s, apply %s %s" %
                  (what, "valid" if expected else "refused", "valid" if schema_says else "refused",
                   "took it" if apply_says else "refused it:", result.stderr.strip()))
        else:
            print("patch, %s: %s by both" % (what, "valid" if expected else "refused"))
    return failed


def main():
    cli, schema_path = sys.argv[1:3]
    with open(schema_path, encoding="utf-8") as f:
        validator = jsonschema.Draft202012Validator(json.load(f))
    failed = False
    with tempfile.TemporaryDirectory() as folder:
        new = os.path.join(folder, "new.json")
        subprocess.run([cli, "new", "-o", new], check=True)
        with open(new, encoding="utf-8") as f:
            base = json.load(f)
        for what, edit, expected in CASES:
            doc = json.loads(json.dumps(base))
            edit(doc)
            path = os.path.join(folder, "case.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(doc, f)
            schema_says = validator.is_valid(doc)
            result = subprocess.run([cli, "import", path, "-o", os.path.join(folder, "case.gsm")],
                                    capture_output=True, text=True)
            import_says = result.returncode == 0
            if result.returncode not in (0, 3):
                failed = True
                print("%s: import ended with status %d: %s" % (what, result.returncode, result.stderr.strip()))
            if schema_says != expected or import_says != expected:
                failed = True
                print("%s: expected %s; the schema says %s, the import %s %s" %
                      (what, "valid" if expected else "refused", "valid" if schema_says else "refused",
                       "took it" if import_says else "refused it:", result.stderr.strip()))
            else:
                print("%s: %s by both" % (what, "valid" if expected else "refused"))
        failed = check_patches(cli, validator, folder, new) or failed
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

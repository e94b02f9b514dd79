#!/usr/bin/env python3
"""Exports configurations with korvan-cli and validates each document against the shipped JSON Schema
with a real validator (python3-jsonschema, draft 2020-12): a new configuration, the fixtures, and
images of random bytes, whose values mostly have no name. A document with a value the schema does
not allow must fail, so the check itself is seen to work.

Usage: validate_exports.py KORVAN_CLI SCHEMA FIXTURES_DIR
"""
import json
import os
import random
import subprocess
import sys
import tempfile

import jsonschema


def export(cli, image, folder, name):
    out = os.path.join(folder, name + ".json")
    subprocess.run([cli, "export", image, "-o", out], check=True)
    with open(out, encoding="utf-8") as f:
        return json.load(f)


def main():
    cli, schema_path, fixtures = sys.argv[1:4]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    validator_class = jsonschema.Draft202012Validator
    validator_class.check_schema(schema)
    validator = validator_class(schema)

    documents = {}
    with tempfile.TemporaryDirectory() as folder:
        new = os.path.join(folder, "new.json")
        subprocess.run([cli, "new", "-o", new], check=True)
        with open(new, encoding="utf-8") as f:
            documents["a new configuration"] = json.load(f)
        for fixture in ("opened.gsm", "arbitrary.gsm"):
            documents[fixture] = export(cli, os.path.join(fixtures, fixture), folder, fixture)
        for seed in (1, 2, 3):
            rng = random.Random(seed)
            image = os.path.join(folder, "random-%d.gsm" % seed)
            with open(image, "wb") as f:
                f.write(bytes(rng.randrange(256) for _ in range(12288)))
            documents["random image %d" % seed] = export(cli, image, folder, "random-%d" % seed)

    failed = False
    for name, document in documents.items():
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))
        for error in errors[:5]:
            failed = True
            print("%s: %s: %s" % (name, "/".join(map(str, error.absolute_path)), error.message))
        if not errors:
            print("%s: valid" % name)

    wrong = json.loads(json.dumps(documents["a new configuration"]))
    wrong["rfOutputs"][3]["ringAction"] = "switch"
    wrong["zones"][0]["memberMask"] = ["IN5"]
    wrong["links"][0]["closeTime"][1] = "0:60:00"
    found = {"/".join(map(str, e.absolute_path)) for e in validator.iter_errors(wrong)}
    expected = {"rfOutputs/3/ringAction", "zones/0/memberMask", "links/0/closeTime/1"}
    if found != expected:
        failed = True
        print("a document with three wrong values: the schema found %s, expected %s" % (sorted(found), sorted(expected)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

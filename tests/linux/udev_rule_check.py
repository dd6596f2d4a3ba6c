#!/usr/bin/env python3
"""Parses a udev rules file the way udev reads it (where udevadm has no
"verify"), and checks that it opens both personalities of the device to
the logged-in user. With --self-test, checks that broken rules are caught."""
import re
import sys

MATCH_KEYS = {"ACTION", "DEVPATH", "KERNEL", "KERNELS", "NAME", "SYMLINK", "SUBSYSTEM", "SUBSYSTEMS",
              "DRIVER", "DRIVERS", "TAG", "TAGS", "TEST", "PROGRAM", "RESULT", "CONST"}
MATCH_ATTR_KEYS = {"ATTR", "ATTRS", "SYSCTL", "ENV", "TEST", "CONST"}
ASSIGN_KEYS = {"NAME", "SYMLINK", "OWNER", "GROUP", "MODE", "TAG", "OPTIONS", "RUN", "IMPORT", "GOTO",
               "LABEL", "SECLABEL", "RUN"}
ASSIGN_ATTR_KEYS = {"ATTR", "SYSCTL", "ENV", "RUN", "IMPORT", "SECLABEL"}
PAIR = re.compile(r'\s*([A-Z]+)(?:\{([^}]+)\})?\s*(==|!=|\+=|-=|:=|=)\s*"((?:[^"\\]|\\.)*)"\s*(,|$)')


def parse_line(line):
    """The (key, attribute, operator, value) pairs of one rule; raises ValueError."""
    pairs, at = [], 0
    while at < len(line):
        m = PAIR.match(line, at)
        if not m:
            raise ValueError(f"unreadable at column {at + 1}: {line[at:]!r}")
        key, attr, op, value, sep = m.groups()
        matching = op in ("==", "!=")
        keys, attr_keys = (MATCH_KEYS, MATCH_ATTR_KEYS) if matching else (ASSIGN_KEYS, ASSIGN_ATTR_KEYS)
        if attr is None and key not in keys or attr is not None and key not in attr_keys:
            raise ValueError(f"{key}{'{' + attr + '}' if attr else ''} can't take {op}")
        pairs.append((key, attr, op, value))
        at = m.end()
        if sep == "" and at < len(line):
            raise ValueError(f"missing comma before column {at + 1}")
    if not any(op in ("==", "!=") for _, _, op, _ in pairs):
        raise ValueError("a rule without a match applies to every device")
    return pairs


def parse(text):
    rules = []
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        try:
            rules.append(parse_line(line))
        except ValueError as error:
            raise ValueError(f"line {number}: {error}") from None
    return rules


def grants(rules, subsystem, product):
    """Whether some rule tags uaccess on `subsystem` nodes of 1de1:product."""
    for pairs in rules:
        have = {(k, a, op, v) for k, a, op, v in pairs}
        ids = ("ATTR" if subsystem == "usb" else "ATTRS")
        if (("SUBSYSTEM", None, "==", subsystem) in have and (ids, "idVendor", "==", "1de1") in have
                and (ids, "idProduct", "==", product) in have and ("TAG", None, "+=", "uaccess") in have):
            return True
    return False


def check(text):
    rules = parse(text)
    for subsystem, product in (("usb", "5501"), ("block", "1101"), ("scsi_generic", "1101")):
        if not grants(rules, subsystem, product):
            raise ValueError(f"no uaccess for {subsystem} nodes of 1de1:{product}")


BROKEN = [
    'SUBSYSTEM=="usb", ATTR{idVendor}=="1de1" TAG+="uaccess"',          # missing comma
    'SUBSYSTEM=="usb", ATTR{idVendor}=="1de1, TAG+="uaccess"',          # unclosed quote
    'SUBSYSTEM=="usb", ATTR{idVendor}="1de1", TAG+="uaccess"',          # assignment for a match
    'SUBSYSTEM=="usb", MODE=="0666"',                                   # MODE can't be matched
    'TAG+="uaccess"',                                                   # matches everything
    'SUBSYSTEM=="usb", ATTR{idVendor}=="1de1", ATTR{idProduct}=="5501", TAG+="uaccess"',  # disk missing
]


def self_test():
    for text in BROKEN:
        try:
            check(text)
        except ValueError:
            continue
        print(f"not caught: {text}")
        return 1
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    try:
        with open(argv[1], encoding="utf-8") as rule_file:
            check(rule_file.read())
    except ValueError as error:
        print(f"{argv[1]}: {error}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

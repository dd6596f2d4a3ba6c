#!/usr/bin/env python3
"""Checks the tray program's image and resources without running it, so both
Windows builds are covered: the image kind (PE32 or PE32+, a GUI program),
the manifest, the version
resource, the resource ids, the dialog templates' headers, the About string,
and the icons (the drawn files, 16 colours, the idle one the active one plus
a red cross at the lower right).

usage: check_vexadisplay_resources.py IMAGE BITS(32|64) ICON_DIR
"""

import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

from pe_resources import PE32_MAGIC, PE32_PLUS_MAGIC, PeError, PeImage

IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
RT_ICON, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 5, 6, 14, 16, 24

BUILDS = {
    32: {"magic": PE32_MAGIC, "machine": 0x14C, "architecture": "x86"},
    64: {"magic": PE32_PLUS_MAGIC, "machine": 0x8664, "architecture": "amd64"},
}

WS_POPUP, WS_VISIBLE, WS_CAPTION = 0x80000000, 0x10000000, 0x00C00000
WS_SYSMENU, WS_MINIMIZEBOX = 0x00080000, 0x00020000
DS_SETFONT, DS_MODALFRAME, DS_CENTER = 0x40, 0x80, 0x800
WS_EX_APPWINDOW = 0x40000
GB2312_CHARSET = 134

DIALOGS = {
    102: {"extended": True, "caption": "Vexa Display", "size": (131, 190), "controls": 4,
          "style": WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER | DS_MODALFRAME
          | DS_SETFONT,
          "ex_style": WS_EX_APPWINDOW, "font": (9, "\u5B8B\u4F53"), "charset": GB2312_CHARSET},
    100: {"extended": False, "caption": "About Vexa Display", "size": (235, 55), "controls": 4,
          "style": WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
          "ex_style": 0, "font": (9, "\u5B8B\u4F53")},
    132: {"extended": False, "caption": "Install wizard", "size": (231, 64), "controls": 3,
          "style": WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME | DS_SETFONT,
          "ex_style": 0, "font": (12, "System")},
}

# Icon group -> (drawn file, sizes it holds, largest first).
ICONS = {128: ("mainframe.ico", [32, 16]), 129: ("tray_idle.ico", [32]), 130: ("tray_active.ico", [32])}
RED = 9  # index in the 16-colour palette

VERSION = "1.4.0.1"
VERSION_STRINGS = {"ProductName": "Vexa Display Application", "InternalName": "Vexa Display",
                   "FileVersion": VERSION, "ProductVersion": VERSION}


class Checks:
    def __init__(self):
        self.failures = 0

    def check(self, ok, what):
        print(f"{'ok' if ok else 'FAILED'}: {what}")
        self.failures += not ok


def utf16z(data, at):
    """A zero-terminated UTF-16 text at `at`, and the offset after it."""
    end = at
    while end + 1 < len(data) and data[end:end + 2] != b"\0\0":
        end += 2
    if end + 1 >= len(data):
        raise PeError(f"unterminated text at {at}")
    return data[at:end].decode("utf-16-le"), end + 2


def sz_or_ord(data, at):
    """A template's menu, class or title field: an ordinal or a text."""
    (first,) = struct.unpack_from("<H", data, at)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    return utf16z(data, at)


def dialog_header(data):
    if struct.unpack_from("<HH", data, 0) == (1, 0xFFFF):
        _, _, _, ex_style, style, count, x, y, cx, cy = struct.unpack_from("<HHIIIHhhhh", data, 0)
        at, extended = 26, True
    else:
        style, ex_style, count, x, y, cx, cy = struct.unpack_from("<IIHhhhh", data, 0)
        at, extended = 18, False
    header = {"extended": extended, "style": style, "ex_style": ex_style, "controls": count,
              "origin": (x, y), "size": (cx, cy)}
    _, at = sz_or_ord(data, at)  # menu
    _, at = sz_or_ord(data, at)  # window class
    header["caption"], at = sz_or_ord(data, at)
    if style & DS_SETFONT:
        (points,) = struct.unpack_from("<H", data, at)
        if extended:
            _, _, header["charset"] = struct.unpack_from("<HBB", data, at + 2)
            at += 4
        face, _ = utf16z(data, at + 2)
        header["font"] = (points, face)
    return header


def check_dialogs(checks, image):
    dialogs = image.by_type(RT_DIALOG)
    checks.check(sorted(dialogs) == sorted(DIALOGS), f"dialog templates {sorted(dialogs)}")
    for dialog_id, expected in DIALOGS.items():
        if dialog_id not in dialogs:
            continue
        header = dialog_header(dialogs[dialog_id])
        for field, value in expected.items():
            shown = f"{header.get(field):#x}" if "style" in field else repr(header.get(field))
            checks.check(header.get(field) == value, f"dialog {dialog_id}: {field} {shown}")
        checks.check(header["origin"] == (0, 0), f"dialog {dialog_id}: placed by its style, not at a fixed point")


def check_string(checks, image):
    blocks = image.by_type(RT_STRING)
    # String 101 is the sixth of block 7 (ids 96 to 111).
    checks.check(sorted(blocks) == [101 // 16 + 1], f"string table blocks {sorted(blocks)}")
    data = blocks.get(101 // 16 + 1, b"")
    texts, at = [], 0
    while at + 2 <= len(data) and len(texts) < 16:
        (length,) = struct.unpack_from("<H", data, at)
        texts.append(data[at + 2:at + 2 + 2 * length].decode("utf-16-le"))
        at += 2 + 2 * length
    checks.check(len(texts) == 16 and texts[101 % 16] == "About Vexa Display",
                 f"string 101 {texts[101 % 16] if len(texts) == 16 else None!r}")
    checks.check(len(texts) == 16 and not any(t for i, t in enumerate(texts) if i != 101 % 16),
                 "no other string in its block")


def ico_images(path):
    with open(path, "rb") as ico:
        data = ico.read()
    (count,) = struct.unpack_from("<H", data, 4)
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append(data[offset:offset + size])
    return images


def pixels(image):
    """Rows of palette indices, None where the mask lets the background through."""
    _, width, height, _, bits = struct.unpack_from("<IiiHH", image, 0)
    height //= 2
    colours = 40 + 16 * 4
    colour_stride = (width * bits + 31) // 32 * 4
    masks = colours + colour_stride * height
    mask_stride = (width + 31) // 32 * 4
    rows = []
    for y in range(height):
        row = height - 1 - y
        line = []
        for x in range(width):
            byte = image[colours + row * colour_stride + x // 2]
            transparent = image[masks + row * mask_stride + x // 8] >> (7 - x % 8) & 1
            line.append(None if transparent else (byte >> 4 if x % 2 == 0 else byte & 15))
        rows.append(line)
    return rows


def check_icons(checks, image, icon_dir):
    groups = image.by_type(RT_GROUP_ICON)
    icons = image.by_type(RT_ICON)
    checks.check(sorted(groups) == sorted(ICONS), f"icon groups {sorted(groups)}")
    largest = {}
    for group_id, (file_name, sizes) in ICONS.items():
        group = groups.get(group_id, b"\0" * 6)
        _, kind, count = struct.unpack_from("<HHH", group, 0)
        entries = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i) for i in range(count)]
        checks.check(kind == 1 and [e[0] for e in entries] == sizes, f"icon {group_id}: sizes {[e[0] for e in entries]}")
        checks.check(all(e[1] == e[0] and e[2] == 16 and e[5] == 4 for e in entries), f"icon {group_id}: 16 colours")
        linked = [icons.get(e[7]) for e in entries]
        drawn = ico_images(os.path.join(icon_dir, file_name))
        checks.check(linked == drawn, f"icon {group_id}: the images drawn in {file_name}")
        if linked and linked[0]:
            largest[group_id] = pixels(linked[0])
    if len(largest) != len(ICONS):
        return
    checks.check(largest[128] == largest[130], "icons 128 and 130: the same monitor")
    changed = [(x, y) for y in range(32) for x in range(32) if largest[129][y][x] != largest[130][y][x]]
    checks.check(bool(changed) and all(x >= 12 and y >= 12 for x, y in changed),
                 "icon 129: differs from 130 only at the lower right")
    checks.check(any(largest[129][y][x] == RED for x, y in changed), "icon 129: the difference is a red cross")


def version_node(data, at):
    """(key, value bytes, children) of a VS_VERSIONINFO node."""
    length, value_length, text = struct.unpack_from("<HHH", data, at)
    key, value_at = utf16z(data, at + 6)
    value_at = (value_at + 3) & ~3
    value_size = value_length * 2 if text else value_length
    children, child = [], (value_at + value_size + 3) & ~3
    while child < at + length:
        node, child_end = version_node(data, child)
        children.append(node)
        child = (child_end + 3) & ~3
    return (key, data[value_at:value_at + value_size], children), at + length


def check_version(checks, image):
    versions = image.by_type(RT_VERSION)
    checks.check(sorted(versions) == [1], f"version resources {sorted(versions)}")
    (key, fixed, children), _ = version_node(versions.get(1, b"\0" * 6), 0)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed.ljust(24, b"\0"), 0)
    numbers = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    checks.check(key == "VS_VERSION_INFO" and signature == 0xFEEF04BD, "version: fixed part")
    checks.check(numbers(file_ms, file_ls) == VERSION, f"version: file version {numbers(file_ms, file_ls)}")
    checks.check(numbers(product_ms, product_ls) == VERSION,
                 f"version: product version {numbers(product_ms, product_ls)}")
    strings = {}
    for name, _, tables in children:
        if name == "StringFileInfo":
            for _, _, values in tables:
                strings.update({k: v.decode("utf-16-le").rstrip("\0") for k, v, _ in values})
    for name, value in VERSION_STRINGS.items():
        checks.check(strings.get(name) == value, f"version: {name} {strings.get(name)!r}")


def check_manifest(checks, image, architecture):
    manifests = image.by_type(RT_MANIFEST)
    checks.check(sorted(manifests) == [1], f"manifests {sorted(manifests)} (1: the one the loader reads)")
    root = ElementTree.fromstring(manifests.get(1, b"<none/>"))
    v1, v3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
    identity = root.find(f"{v1}assemblyIdentity")
    level = root.find(f"{v3}trustInfo/{v3}security/{v3}requestedPrivileges/{v3}requestedExecutionLevel")
    checks.check(identity is not None and identity.get("processorArchitecture") == architecture,
                 f"manifest: processor architecture {architecture}")
    checks.check(identity is not None and identity.get("version") == VERSION, "manifest: version")
    checks.check(level is not None and level.get("level") == "requireAdministrator"
                 and level.get("uiAccess") == "false", "manifest: requireAdministrator")


def check_image(checks, image, build, icon_dir):
    checks.check(image.magic == build["magic"], f"image kind {'PE32+' if image.magic == PE32_PLUS_MAGIC else 'PE32'}")
    checks.check(image.machine == build["machine"], f"machine {image.machine:#x}")
    checks.check(image.subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI, f"subsystem {image.subsystem} (2: Windows GUI)")
    checks.check(sorted({kind for kind, _, _ in image.resources}) ==
                 sorted([RT_ICON, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST]),
                 "resource types: icons, dialogs, strings, version, manifest and nothing else")
    check_manifest(checks, image, build["architecture"])
    check_version(checks, image)
    check_dialogs(checks, image)
    check_string(checks, image)
    check_icons(checks, image, icon_dir)


def main(argv):
    if len(argv) != 4 or argv[2] not in ("32", "64"):
        sys.stderr.write(__doc__)
        return 2
    build = BUILDS[int(argv[2])]
    checks = Checks()
    try:
        with open(argv[1], "rb") as image_file:
            image = PeImage(image_file.read())
        check_image(checks, image, build, argv[3])
    except (PeError, struct.error, ElementTree.ParseError) as error:
        checks.check(False, f"readable resources: {error}")
    print(f"{checks.failures} failed")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

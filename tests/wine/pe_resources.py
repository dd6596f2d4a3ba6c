"""Reads the resources of a PE image (PE32 or PE32+) without running it.

Every offset comes from the file, so each read is bounds-checked and a
malformed image raises PeError instead of reading past the bytes.
"""

import struct

PE32_MAGIC = 0x10B
PE32_PLUS_MAGIC = 0x20B
RESOURCE_DIRECTORY = 2
MAX_DEPTH_ENTRIES = 4096


class PeError(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data

    def unpack(self, fmt, offset):
        size = struct.calcsize(fmt)
        if offset < 0 or offset + size > len(self.data):
            raise PeError(f"read of {size} bytes at {offset} outside {len(self.data)}")
        return struct.unpack_from(fmt, self.data, offset)

    def bytes(self, offset, size):
        if offset < 0 or size < 0 or offset + size > len(self.data):
            raise PeError(f"block of {size} bytes at {offset} outside {len(self.data)}")
        return self.data[offset:offset + size]


class PeImage:
    """machine, magic, subsystem, and resources: {(type, name, language): bytes} with
    numeric ids as ints and named entries as str."""

    def __init__(self, data):
        self.file = Reader(data)
        (pe_offset,) = self.file.unpack("<I", 0x3C)
        if self.file.bytes(0, 2) != b"MZ" or self.file.bytes(pe_offset, 4) != b"PE\0\0":
            raise PeError("not a PE image")
        self.machine, sections, _, _, _, optional_size, _ = self.file.unpack("<HHIIIHH", pe_offset + 4)
        optional = pe_offset + 24
        (self.magic,) = self.file.unpack("<H", optional)
        # At the same offset in both optional header layouts.
        (self.subsystem,) = self.file.unpack("<H", optional + 68)
        if self.magic == PE32_MAGIC:
            directories_at = optional + 96
        elif self.magic == PE32_PLUS_MAGIC:
            directories_at = optional + 112
        else:
            raise PeError(f"unknown optional header magic {self.magic:#x}")
        (directory_count,) = self.file.unpack("<I", directories_at - 4)
        if directory_count <= RESOURCE_DIRECTORY or directories_at + 8 * directory_count > optional + optional_size:
            raise PeError("no resource directory entry")
        self.sections = [self.file.unpack("<8sIIII", optional + optional_size + 40 * i)
                         for i in range(sections)]
        rva, size = self.file.unpack("<II", directories_at + 8 * RESOURCE_DIRECTORY)
        self.resources = {}
        if size:
            self.root = self.file_offset(rva)
            self.read_directory(self.root, ())

    def file_offset(self, rva):
        for _, virtual_size, virtual_address, raw_size, raw_offset in self.sections:
            if virtual_address <= rva < virtual_address + min(virtual_size, raw_size):
                return raw_offset + rva - virtual_address
        raise PeError(f"address {rva:#x} in no section's file data")

    def entry_name(self, name):
        if not name & 0x80000000:
            return name
        at = self.root + (name & 0x7FFFFFFF)
        (length,) = self.file.unpack("<H", at)
        return self.file.bytes(at + 2, 2 * length).decode("utf-16-le")

    def read_directory(self, at, path):
        if len(path) == 3:
            data_rva, size, _, _ = self.file.unpack("<IIII", at)
            self.resources[path] = self.file.bytes(self.file_offset(data_rva), size)
            return
        _, _, _, _, named, numbered = self.file.unpack("<IIHHHH", at)
        if named + numbered > MAX_DEPTH_ENTRIES:
            raise PeError(f"directory at {at:#x} claims {named + numbered} entries")
        for i in range(named + numbered):
            name, target = self.file.unpack("<II", at + 16 + 8 * i)
            is_directory = bool(target & 0x80000000)
            if is_directory != (len(path) < 2):
                raise PeError(f"resource tree of the wrong depth at {at:#x}")
            self.read_directory(self.root + (target & 0x7FFFFFFF), path + (self.entry_name(name),))

    def by_type(self, resource_type):
        """{name: bytes} of one type, whatever the language."""
        return {name: data for (kind, name, _), data in self.resources.items() if kind == resource_type}

/*
 * Opens a file for shared read and write, maps all of it and hands out a read-only view; the calls
 * run OpenShared, CreateMapping and MapView, then UnmapView and CloseHandle on the mapping and the
 * file.
 */
#include "platform/win32/win32_file_mapping.h"

#include <windows.h>

namespace vexa::win32 {

OsHandle Win32FileMapping::OpenShared(const char* path) {
  // OPEN_ALWAYS creates the file when it is missing.
  HANDLE file = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? kInvalidHandle : reinterpret_cast<OsHandle>(file);
}

OsHandle Win32FileMapping::CreateMapping(OsHandle file) {
  // A size of 0 maps the file's whole current length; for an empty file this fails and gives
  // kInvalidHandle.
  HANDLE mapping = ::CreateFileMappingA(reinterpret_cast<HANDLE>(file), nullptr, PAGE_READWRITE, 0, 0, nullptr);
  return mapping == nullptr ? kInvalidHandle : reinterpret_cast<OsHandle>(mapping);
}

const uint8_t* Win32FileMapping::MapView(OsHandle mapping, uint64_t& viewSize) {
  viewSize = 0;
  void* view = ::MapViewOfFile(reinterpret_cast<HANDLE>(mapping), FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) return nullptr;
  MEMORY_BASIC_INFORMATION info;
  // The region size is counted in whole pages, so it can exceed the file's length; it stays 0 when
  // the query fails.
  if (::VirtualQuery(view, &info, sizeof(info)) == sizeof(info)) viewSize = info.RegionSize;
  return static_cast<const uint8_t*>(view);
}

void Win32FileMapping::UnmapView(const uint8_t* view) { ::UnmapViewOfFile(view); }

bool Win32FileMapping::CloseHandle(OsHandle handle) { return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) != FALSE; }

}  // namespace vexa::win32

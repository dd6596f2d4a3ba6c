/*
 * Gives the in-process loader memory that can be read, written and run, released with VirtualFree
 * when its owner is destroyed, and finds the folder of the running test program so the driver file
 * can be located beside it.
 */
#include "executable_memory.h"

#include <windows.h>

std::unique_ptr<ExecutableMemory> ExecutableMemory::Allocate(size_t size) {
  void* base = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
  if (base == nullptr) return nullptr;
  return std::unique_ptr<ExecutableMemory>(new ExecutableMemory(static_cast<uint8_t*>(base), size));
}

ExecutableMemory::~ExecutableMemory() { VirtualFree(base_, 0, MEM_RELEASE); }

void ExecutableMemory::FlushInstructions() const { FlushInstructionCache(GetCurrentProcess(), base_, size_); }

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A length of zero means the call failed, and MAX_PATH means the path was cut short; both return
  // an empty folder. Otherwise everything after the last slash or backslash is dropped, so
  // C:\t\check.exe gives C:\t\.
  if (length == 0 || length >= MAX_PATH) return {};
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

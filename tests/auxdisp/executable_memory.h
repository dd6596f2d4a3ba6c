#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// Memory the test process may write code into and run, owned until dropped.
class ExecutableMemory {
 public:
  static std::unique_ptr<ExecutableMemory> Allocate(size_t size);
  ~ExecutableMemory();
  ExecutableMemory(const ExecutableMemory&) = delete;
  ExecutableMemory& operator=(const ExecutableMemory&) = delete;

  std::span<uint8_t> Bytes() const { return {base_, size_}; }
  uint64_t Address() const { return reinterpret_cast<uintptr_t>(base_); }
  // Call after writing code and before running it.
  void FlushInstructions() const;

 private:
  ExecutableMemory(uint8_t* base, size_t size) : base_(base), size_(size) {}
  uint8_t* base_;
  size_t size_;
};

// The folder of the running program, with a trailing separator.
std::string ProgramFolder();

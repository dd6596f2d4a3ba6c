#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/file_mapping.h"
#include "platform/file_system.h"
#include "platform/files.h"

namespace vexa::sim {

// The disks of the simulated PC, in memory. Paths compare without regard to
// case. Another writer (the mirror display driver) fills files with
// WriteContents; a mapped view sees its bytes in place. A writer of
// CreateForWrite must not outlive the file system.
class SimFileSystem final : public FileMapping, public Files, public FileSystem {
 public:
  OsHandle OpenShared(const char* path) override;
  OsHandle CreateMapping(OsHandle file) override;
  const uint8_t* MapView(OsHandle mapping, uint64_t& viewSize) override;
  void UnmapView(const uint8_t* view) override;
  bool CloseHandle(OsHandle handle) override;
  std::unique_ptr<WritableFile> CreateForWrite(const char* name) override;
  bool Exists(const char* path) override { return Exists(std::string(path)); }
  // A mapped file can't be deleted.
  bool Delete(const char* path) override;
  bool SetNormalAttributes(const char* path) override;
  bool Copy(const char* from, const char* to) override;

  // False when the file is mapped and the new contents have another size:
  // a mapping's size is fixed while it exists.
  bool WriteContents(const std::string& path, const std::vector<uint8_t>& bytes);
  bool Exists(const std::string& path) const;
  std::vector<uint8_t> Contents(const std::string& path) const;
  size_t OpenHandleCount() const;
  size_t MappedViewCount() const;
  // Every path a delete was asked for, and every path given normal attributes, in order.
  std::vector<std::string> DeleteRequests() const;
  std::vector<std::string> NormalAttributeRequests() const;

  // Faults: opening this path fails (until told false); creating mappings or views fails.
  void FailOpen(const std::string& path, bool fail = true);
  void FailMappings(bool fail);
  void FailViews(bool fail);

 private:
  using Storage = std::shared_ptr<std::vector<uint8_t>>;
  struct Handle {
    Storage storage;
    bool mapping = false;
  };
  class Writer;
  Storage StorageFor(const std::string& path);
  // Whether a mapping or a view of the file exists; the caller holds mutex_.
  bool IsMapped(const Storage& storage) const;

  mutable std::mutex mutex_;
  std::map<std::string, Storage> files_;
  std::map<OsHandle, Handle> handles_;
  std::multimap<const uint8_t*, Storage> views_;
  std::set<std::string> failedOpens_;
  bool failMappings_ = false;
  bool failViews_ = false;
  std::vector<std::string> deleteRequests_;
  std::vector<std::string> normalAttributeRequests_;
  OsHandle nextHandle_ = 0x1000;
};

}  // namespace vexa::sim

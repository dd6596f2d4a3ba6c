/*
 * Keeps each simulated file as one shared byte vector, keyed by its case-folded path, and hands
 * out numbered handles that point at it. OpenShared gives a file handle, CreateMapping makes a
 * mapping handle over the same vector, and MapView returns the vector's data pointer and records
 * it until UnmapView. Every call that would resize, truncate, replace or delete a file first asks
 * IsMapped and refuses while it is true, so a returned view keeps pointing at live bytes. One
 * mutex guards all of it, the Writer's appends included.
 */
#include "platform/sim/sim_file_system.h"

#include <algorithm>

#include "platform/sim/windows_names.h"

namespace vexa::sim {

class SimFileSystem::Writer final : public WritableFile {
 public:
  Writer(SimFileSystem& files, Storage storage) : files_(files), storage_(std::move(storage)) {}
  // Refused once the file is mapped: growing it would move the bytes a view shows.
  bool Write(const uint8_t* data, size_t size) override {
    std::lock_guard<std::mutex> lock(files_.mutex_);
    if (files_.IsMapped(storage_)) return false;
    storage_->insert(storage_->end(), data, data + size);
    return true;
  }

 private:
  SimFileSystem& files_;
  Storage storage_;
};

SimFileSystem::Storage SimFileSystem::StorageFor(const std::string& path) {
  // operator[] adds an empty slot for an unknown path, so StorageFor creates the file as a side
  // effect; every handle of one path then shares this one vector.
  Storage& storage = files_[FoldCase(path)];
  if (storage == nullptr) storage = std::make_shared<std::vector<uint8_t>>();
  return storage;
}

bool SimFileSystem::IsMapped(const Storage& storage) const {
  // A mapping handle counts even with no view, and a view counts after its mapping handle is
  // closed, since views_ keeps its own share of the storage.
  return std::any_of(handles_.begin(), handles_.end(),
                     [&](const auto& h) { return h.second.mapping && h.second.storage == storage; }) ||
         std::any_of(views_.begin(), views_.end(), [&](const auto& v) { return v.second == storage; });
}

OsHandle SimFileSystem::OpenShared(const char* path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failedOpens_.contains(FoldCase(path))) return kInvalidHandle;
  const OsHandle handle = nextHandle_++;
  handles_[handle] = {StorageFor(path), false};
  return handle;
}

OsHandle SimFileSystem::CreateMapping(OsHandle file) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = handles_.find(file);
  // An empty file can't be mapped at its current size.
  if (failMappings_ || found == handles_.end() || found->second.mapping || found->second.storage->empty()) {
    return kInvalidHandle;
  }
  const OsHandle handle = nextHandle_++;
  handles_[handle] = {found->second.storage, true};
  return handle;
}

const uint8_t* SimFileSystem::MapView(OsHandle mapping, uint64_t& viewSize) {
  std::lock_guard<std::mutex> lock(mutex_);
  viewSize = 0;
  const auto found = handles_.find(mapping);
  if (failViews_ || found == handles_.end() || !found->second.mapping) return nullptr;
  const uint8_t* view = found->second.storage->data();
  // A multimap because two views of one file get the same pointer; each view is its own entry,
  // UnmapView removes one, and the file stays mapped until all are gone.
  views_.emplace(view, found->second.storage);
  viewSize = found->second.storage->size();
  return view;
}

void SimFileSystem::UnmapView(const uint8_t* view) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = views_.find(view);
  if (found != views_.end()) views_.erase(found);
}

bool SimFileSystem::CloseHandle(OsHandle handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  return handles_.erase(handle) == 1;
}

std::unique_ptr<WritableFile> SimFileSystem::CreateForWrite(const char* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failedOpens_.contains(FoldCase(name))) return nullptr;
  Storage storage = StorageFor(name);
  // Windows refuses to truncate a file while a mapping of it exists.
  if (IsMapped(storage)) return nullptr;
  storage->clear();
  return std::make_unique<Writer>(*this, storage);
}

bool SimFileSystem::WriteContents(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  Storage storage = StorageFor(path);
  // A mapped 8-byte file takes 8 new bytes but refuses 7 or 9; an unmapped one takes any size, and
  // a missing path is created.
  if (IsMapped(storage) && bytes.size() != storage->size()) return false;
  // In place, so a view stays valid and sees the new bytes.
  storage->resize(bytes.size());
  std::copy(bytes.begin(), bytes.end(), storage->begin());
  return true;
}

bool SimFileSystem::Delete(const char* path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Recorded before any check, so failed deletes are listed too.
  deleteRequests_.emplace_back(path);
  const auto found = files_.find(FoldCase(path));
  if (found == files_.end() || IsMapped(found->second)) return false;
  files_.erase(found);
  return true;
}

bool SimFileSystem::SetNormalAttributes(const char* path) {
  std::lock_guard<std::mutex> lock(mutex_);
  normalAttributeRequests_.emplace_back(path);
  return files_.contains(FoldCase(path));
}

bool SimFileSystem::Copy(const char* from, const char* to) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto source = files_.find(FoldCase(from));
  if (source == files_.end() || failedOpens_.contains(FoldCase(to))) return false;
  const Storage target = StorageFor(to);
  if (IsMapped(target)) return false;
  *target = *source->second;
  return true;
}

std::vector<std::string> SimFileSystem::DeleteRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return deleteRequests_;
}

std::vector<std::string> SimFileSystem::NormalAttributeRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return normalAttributeRequests_;
}

bool SimFileSystem::Exists(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_.contains(FoldCase(path));
}

std::vector<uint8_t> SimFileSystem::Contents(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = files_.find(FoldCase(path));
  return found == files_.end() ? std::vector<uint8_t>{} : *found->second;
}

size_t SimFileSystem::OpenHandleCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handles_.size();
}

size_t SimFileSystem::MappedViewCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return views_.size();
}

void SimFileSystem::FailOpen(const std::string& path, bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fail) {
    // Folded, so the fault covers every spelling of the path; it blocks OpenShared, CreateForWrite
    // and copies onto it, not Contents or WriteContents.
    failedOpens_.insert(FoldCase(path));
  } else {
    failedOpens_.erase(FoldCase(path));
  }
}

void SimFileSystem::FailMappings(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  failMappings_ = fail;
}

void SimFileSystem::FailViews(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  failViews_ = fail;
}

}  // namespace vexa::sim

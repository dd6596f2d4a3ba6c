#include "engine/codec_api.h"

#include <string>

namespace vexa {

namespace {

// "C:\..." or "\\server\..." on Windows; "/..." on the Linux build.
bool IsFullPath(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
  return path.rfind("\\\\", 0) == 0 || path.rfind("/", 0) == 0;
}

template <class Entry>
bool Bind(LoadedLibrary& module, const char* name, Entry& entry) {
  void* address = module.Symbol(name);
  if (address == nullptr) return false;
  entry = reinterpret_cast<Entry>(address);
  return true;
}

}  // namespace

bool CodecLibrary::BindExports() {
  LoadedLibrary& module = *module_;
  // In table order: the first missing name ends the binding.
  if (!ForEachExport(api_, [&module](const char* name, auto& entry) { return Bind(module, name, entry); }))
    return false;
  ForEachOptionalExport(api_, [&module](const char* name, auto& entry) {
    Bind(module, name, entry);
    return true;
  });
  return true;
}

int CodecLibrary::LoadCodecLibrary(int64_t& clockEpoch) {
  if (module_ != nullptr) return 0;
  // From the program's own folder by full path only: a bare name would let a
  // library of that name in the current directory or on PATH into this
  // elevated process.
  std::string directory;
  if (!loader_.ProgramDirectory(directory) || !IsFullPath(directory)) return -1;
  module_ = loader_.Load((directory + kCodecLibraryName).c_str());
  if (module_ == nullptr) return -1;
  if (!BindExports() || api_.ImgLibInitStatic() == 0) {
    UnloadCodecLibrary();
    return -1;
  }
  clockEpoch = clock_.PerformanceCounter();
  return 0;
}

int CodecLibrary::UnloadCodecLibrary() {
  if (module_ != nullptr) {
    module_.reset();
    api_ = CodecApi{};
  }
  return 0;
}

}  // namespace vexa

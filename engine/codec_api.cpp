#include "engine/codec_api.h"

namespace vexa {

namespace {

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
  return ForEachExport(api_, [&module](const char* name, auto& entry) { return Bind(module, name, entry); });
}

int CodecLibrary::LoadCodecLibrary(int64_t& clockEpoch) {
  if (module_ != nullptr) return 0;
  module_ = loader_.Load(kCodecLibraryName);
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

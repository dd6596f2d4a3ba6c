/*
 * Opens files for writing through the C library and hands each stream to a StdioFile, whose
 * destructor closes it, so the returned unique_ptr owns the stream.
 */
#include "platform/stdio_files.h"

#include <cstdio>

namespace vexa {
namespace {

class StdioFile final : public WritableFile {
 public:
  explicit StdioFile(std::FILE* file) : file_(file) {}
  ~StdioFile() override { std::fclose(file_); }
  StdioFile(const StdioFile&) = delete;
  StdioFile& operator=(const StdioFile&) = delete;

  // Succeeds only when fwrite took every byte; a short write reports false.
  bool Write(const uint8_t* data, size_t size) override { return std::fwrite(data, 1, size, file_) == size; }

 private:
  std::FILE* file_;
};

}  // namespace

std::unique_ptr<WritableFile> StdioFiles::CreateForWrite(const char* name) {
  std::FILE* file = std::fopen(name, "wb");
  // A name fopen cannot open yields null rather than an object.
  if (file == nullptr) return nullptr;
  return std::make_unique<StdioFile>(file);
}

}  // namespace vexa

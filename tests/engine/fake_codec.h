#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/codec_api.h"

namespace vexa::test {

// A stand-in codec library whose entry points record their calls: simple
// pixel moves where the engine's arguments matter, and an encoder whose
// stream length is a function of the quality the test chooses.
struct CodecCall {
  std::string name;
  std::vector<int64_t> args;  // the integer arguments in order
};

class FakeCodec {
 public:
  FakeCodec();
  ~FakeCodec();

  CodecApi Api() const;
  // The export table (the optional exports too), optionally without one
  // name, for the library loader.
  std::map<std::string, void*> Symbols(const std::string& omitted = "") const;

  std::vector<CodecCall> Calls() const;
  std::vector<CodecCall> CallsTo(const std::string& name) const;
  void Record(CodecCall call);

  // Encoded length for a quality; bytes written are a marker pattern.
  std::function<int32_t(int32_t quality)> jpegLength = [](int32_t) { return 1000; };
  int32_t initResult = 1;        // ImgLibInitStatic's result
  int32_t failJpegInitAtQuality = -1;  // JpegEncInit fails at this quality

 private:
  mutable std::mutex mutex_;
  std::vector<CodecCall> calls_;
};

// The fake whose entry points are live (one at a time).
FakeCodec& ActiveFakeCodec();
// The names the engine binds, in its order.
std::vector<std::string> CodecExportNames();
// The names it binds when the library has them.
std::vector<std::string> OptionalCodecExportNames();

}  // namespace vexa::test

// Settings and language files are outside input: whatever bytes they hold,
// reading them stays inside its buffers and gives bounded texts and sane
// settings. The file is read as the simulated PC reads profile files.
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/sim/profile_text.h"
#include "shell/configuration.h"
#include "shell/profile_value.h"

namespace {

using namespace vexa;

// Every path names the one fuzzed file.
class OneFile final : public ProfileFiles, public ProcessEnvironment {
 public:
  explicit OneFile(std::string_view text) : text_(text) {}
  uint32_t ReadString(const char* section, const char* key, const char* defaultText, char* buffer, uint32_t size,
                      const char*) override {
    return sim::CopyProfileText(sim::FindProfileValue(text_, section, key), defaultText, buffer, size);
  }
  bool CurrentDirectory(char* buffer, size_t size) override {
    std::strncpy(buffer, "C:\\Vexa", size);
    return true;
  }
  bool FileExists(const char*) override { return true; }
  uint16_t UserDefaultLangId() override { return 0x0407; }

 private:
  std::string_view text_;
};

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string_view> value = sim::FindProfileValue(text, "OSD_STR", "exit");
  if (value) Require(value->data() >= text.data() && value->data() + value->size() <= text.data() + text.size());
  // Buffers of exactly their size, so a write past one is caught.
  for (uint32_t bufferSize : {0u, 1u, 2u, 9u}) {
    std::vector<char> buffer(bufferSize);
    const uint32_t copied = sim::CopyProfileText(value, "E&xit", buffer.data(), bufferSize);
    Require(bufferSize == 0 ? copied == 0 : copied < bufferSize && buffer[copied] == '\0');
  }

  OneFile file(text);
  std::string workDir;
  AppSettings settings;
  LanguageStrings strings;
  const int loaded = LoadConfiguration({file, file}, workDir, settings, strings);
  Require(loaded == 1);
  Require(settings.settingsValid == 0 ? settings == AppSettings{} : settings.chipIndex >= 0 && settings.chipIndex <= 2);
  for (const auto& owned : strings.texts) Require(owned != nullptr && std::strlen(owned.get()) < kProfileTextSize);
  return 0;
}

/*
 * Turns the command line into an Options value. Each argument is split into a name and an optional
 * value, and the value is checked by ParseFps, ParseRegion or a fixed list of words. The first
 * mistake stops parsing and leaves its message in error. ReadNumber is the shared tokenizer: it
 * moves a position through the text field by field. An option given twice keeps its last value.
 */
#include "options.h"

#include <charconv>

namespace vexa::linux_app {
namespace {

// X coordinates and sizes are 16-bit on the wire.
constexpr int32_t kMaxCoordinate = 32767;

// A decimal number at text[pos...] up to one of the stop characters (or
// the end); pos moves past it.
std::optional<int32_t> ReadNumber(const std::string& text, size_t& pos, char stop) {
  // With stop '\0' the field runs to the end of the text; otherwise it runs to the next stop
  // character at or after pos. A missing separator (npos) or an empty field (end == pos) fails.
  const size_t end = stop == '\0' ? text.size() : text.find(stop, pos);
  if (end == std::string::npos || end == pos) return std::nullopt;
  int32_t value = 0;
  // from_chars must consume the whole field, so "3.5" or "4a" fail, and a value too big for
  // int32_t fails too. A leading '-' would parse here: ParseFps rejects it with its range check
  // and ParseRegion with its character filter.
  const auto [last, error] = std::from_chars(text.data() + pos, text.data() + end, value);
  if (error != std::errc() || last != text.data() + end) return std::nullopt;
  // Steps over the separator so the next read starts on the next field; at the end of the text pos
  // stays at text.size().
  pos = end + (stop == '\0' ? 0 : 1);
  return value;
}

// "30" gives 30; "0", "121", "-5", "3.5" and "" give nothing.
std::optional<int32_t> ParseFps(const std::string& text) {
  size_t pos = 0;
  const std::optional<int32_t> fps = ReadNumber(text, pos, '\0');
  if (!fps || *fps < 1 || *fps > kMaxFps) return std::nullopt;
  return fps;
}

}  // namespace

std::optional<ScreenRegion> ParseRegion(const std::string& text) {
  // Signs belong to the separators only.
  if (text.empty() || text.find_first_not_of("0123456789x+") != std::string::npos) return std::nullopt;
  size_t pos = 0;
  // Each read runs only if the one before it succeeded. For "800x480+0+0": width ends at 'x' (800,
  // pos 4), height at the first '+' (480, pos 8), x at the next '+' (0, pos 10), and y takes the
  // rest (0).
  const std::optional<int32_t> width = ReadNumber(text, pos, 'x');
  const std::optional<int32_t> height = width ? ReadNumber(text, pos, '+') : std::nullopt;
  const std::optional<int32_t> x = height ? ReadNumber(text, pos, '+') : std::nullopt;
  // A trailing extra field such as "800x480+0+0+0" fails here, because from_chars stops at the '+'
  // before the field's end.
  const std::optional<int32_t> y = x ? ReadNumber(text, pos, '\0') : std::nullopt;
  if (!y) return std::nullopt;
  // The braces list x, y, width, height, which is not the order of the text.
  const ScreenRegion region{*x, *y, *width, *height};
  // Offsets cannot be negative after the character filter. Whether the region fits the real screen
  // is left to the caller.
  if (region.width < 1 || region.height < 1 || region.width > kMaxCoordinate || region.height > kMaxCoordinate ||
      region.x > kMaxCoordinate || region.y > kMaxCoordinate) {
    return std::nullopt;
  }
  return region;
}

std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error) {
  Options options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Options with a value take it as the next argument or after '='.
    std::string name = argument;
    std::optional<std::string> value;
    const size_t equals = argument.find('=');
    // Only arguments starting with "--" are split at '='. So "-h=x" stays whole and fails below as
    // an unknown option.
    if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    // A value taken from the next argument is used even if it looks like an option: "--region
    // --list" hands "--list" to ParseRegion, which rejects it.
    const bool takesValue = name == "--fps" || name == "--format" || name == "--region";
    if (takesValue && !value) {
      if (i + 1 >= arguments.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      value = arguments[++i];
    } else if (!takesValue && value) {
      error = name + " takes no value";
      return std::nullopt;
    }
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--list") {
      options.list = true;
    } else if (name == "--print-fps") {
      options.printFps = true;
    } else if (name == "--wait") {
      options.wait = true;
    } else if (name == "--verbose") {
      options.verbose = true;
    } else if (name == "--fps") {
      const std::optional<int32_t> fps = ParseFps(*value);
      if (!fps) {
        error = "--fps must be a whole number from 1 to " + std::to_string(kMaxFps) + ", not '" + *value + "'";
        return std::nullopt;
      }
      options.fps = *fps;
    } else if (name == "--format") {
      if (*value != "jpeg" && *value != "yuv") {
        error = "--format must be jpeg or yuv, not '" + *value + "'";
        return std::nullopt;
      }
      options.jpeg = *value == "jpeg";
    } else if (name == "--region") {
      const std::optional<ScreenRegion> region = ParseRegion(*value);
      if (!region) {
        error = "--region must be WxH+X+Y, for example 800x480+0+0, not '" + *value + "'";
        return std::nullopt;
      }
      options.region = *region;
    } else {
      // The message quotes the whole argument as typed, including any "=value".
      error = "unknown option '" + argument + "'";
      return std::nullopt;
    }
  }
  return options;
}

// The fps range and the exit codes are written out literally in this text, so they must be kept in
// step with kMaxFps and ExitCode by hand.
std::string Usage() {
  return "Usage: vexadisplay [options]\n"
         "Shows the X screen on a USB photo frame used as a mini-monitor: switches the\n"
         "frame from mass storage into its display mode, streams the screen to it and,\n"
         "on Ctrl-C or SIGTERM, sends it back to mass storage. When the frame is\n"
         "unplugged or the machine sleeps, waits for it and streams again.\n"
         "\n"
         "  --region WxH+X+Y   stream this part of the screen (default: all of it)\n"
         "  --fps N            frames a second, 1 to 120 (default 30)\n"
         "  --format jpeg|yuv  JPEG frames (default) or raw YCbCr\n"
         "  --print-fps        print the frame rate and bytes a second, once a second\n"
         "  --wait             wait for the frame to be plugged in instead of failing\n"
         "  --list             list the frames plugged in, in either mode, and exit\n"
         "  --verbose          print the engine's diagnostic lines on standard error\n"
         "  --help             show this text\n"
         "\n"
         "Exit codes: 0 stopped by a signal, 1 bad option, 2 no device, 3 no permission,\n"
         "4 no X server, 5 the device or the codec library failed.\n";
}

}  // namespace vexa::linux_app

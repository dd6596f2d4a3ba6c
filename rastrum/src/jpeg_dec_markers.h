// The marker parser shared by JpegDecGetImageInfo and JpegDecDecode.
#pragma once

#include <cstdint>

#include "jpeg_dec_context.h"

namespace rastrum {

// Parses the headers up to and including the scan header and binds each frame
// component's tables. Returns 0 with the context's cursor on the first byte of
// entropy-coded data, or -2, -3, -4.
int32_t ParseJpegHeaders(JpegDecContext& context, const uint8_t* data, int32_t length);

}  // namespace rastrum

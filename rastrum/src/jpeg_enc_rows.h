// The coded MCU rows an encoder keeps between frames (JpegEncRows), and the
// moving of a row's bits between bit writers.
#pragma once

#include <cstdint>
#include <vector>

#include "jpeg_enc_context.h"

struct JpegEncRows {
  // One MCU row's bits as coded, before byte stuffing, and the DC values of
  // Y, Cb and Cr it started from and ended with.
  struct Row {
    std::vector<uint8_t> bits;  // most significant first
    int64_t bitCount = 0;
    int startDc[3] = {};
    int endDc[3] = {};
  };
  // What the rows were coded for; valid only after a whole stream was made.
  bool valid = false;
  int32_t width = 0, height = 0;
  uint8_t lumaTable[64] = {}, chromaTable[64] = {};
  std::vector<Row> rows;
  std::vector<uint8_t> scratch;  // a row's stuffed bytes as it is coded
};

namespace rastrum {

// Whether rows were coded for the context's size and tables.
bool RowsMatch(const JpegEncRows& rows, const JpegEncContext& context);
void MarkRowsFor(JpegEncRows& rows, const JpegEncContext& context);

// The bits a writer started on `begin` has taken, unstuffed, as row's bits.
void TakeRowBits(const BitWriter& writer, const uint8_t* begin, JpegEncRows::Row& row);
// Appends row's bits to a writer, stuffing as it goes.
void PutRowBits(BitWriter& writer, const JpegEncRows::Row& row);

}  // namespace rastrum

// Builds small GIF files in memory, for tests of frames and delays.
#pragma once

#include <QByteArray>

#include <vector>

namespace gifbuilder {

// A width x height GIF (both below 256) with one frame per delay (hundredths of a second); frame i is
// filled with palette colour i % 2 (black, white, unless two other RGB colours are given: 0xRRGGBB).
inline QByteArray Animated(const std::vector<int>& delays, int width = 1, int height = 1, unsigned first = 0x000000,
                           unsigned second = 0xFFFFFF) {
  QByteArray g("GIF89a");
  auto u16 = [&](int v) { g.append(char(v & 0xff)); g.append(char((v >> 8) & 0xff)); };
  u16(width);
  u16(height);
  g.append(char(0x80));  // global colour table of 2 entries
  g.append(char(0));
  g.append(char(0));
  for (unsigned colour : {first, second})
    for (int shift : {16, 8, 0}) g.append(char((colour >> shift) & 0xff));
  g.append(QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19));  // loop for ever
  for (size_t i = 0; i < delays.size(); ++i) {
    g.append(QByteArray("\x21\xf9\x04\x00", 4));
    u16(delays[i]);
    g.append(QByteArray("\x00\x00", 2));
    g.append(char(0x2c));
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    g.append(char(0));
    // LZW, minimum code size 2: clear, then the colour index for every pixel, then end. With at most
    // a few pixels the codes stay 3 bits wide.
    const int index = int(i % 2);
    std::vector<int> codes{4};
    for (int p = 0; p < width * height; ++p) codes.push_back(index);
    codes.push_back(5);
    QByteArray data;
    int acc = 0, bits = 0;
    for (int c : codes) {
      acc |= c << bits;
      bits += 3;
      while (bits >= 8) { data.append(char(acc & 0xff)); acc >>= 8; bits -= 8; }
    }
    if (bits > 0) data.append(char(acc & 0xff));
    g.append(char(2));
    g.append(char(data.size()));
    g.append(data);
    g.append(char(0));
  }
  g.append(char(0x3b));
  return g;
}

}  // namespace gifbuilder

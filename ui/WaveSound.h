// RIFF WAVE sounds as the game keeps them: the format chunk read, the samples of PCM
// sounds found in place, and a waveform of them made for a picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::ui {

struct WaveSound {
  int formatTag = 0;  // 1 PCM, 2 Microsoft ADPCM, 0x11 IMA ADPCM, ...
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  int blockAlign = 0;
  uint32_t byteRate = 0;
  size_t dataOffset = 0;  // of the samples in the bytes
  size_t dataSize = 0;    // whole blocks only, within the bytes
  bool cutShort = false;  // the data chunk claims more bytes than there are
  std::string error;      // empty when the sound was understood

  // 8- or 16-bit PCM: the samples can be drawn and played.
  bool decodable() const { return formatTag == 1 && (bitsPerSample == 8 || bitsPerSample == 16); }
  // Sample frames (one sample of each channel): data blocks for PCM.
  uint64_t frameCount() const;
  double seconds() const;
  // "PCM, 16-bit, stereo, 22050 Hz, 8.75 s", "IMA ADPCM, 4-bit, mono, 11025 Hz, 2.00 s".
  std::string Describe() const;
};

// Reads the chunks of a RIFF WAVE file. Never reads outside bytes: a header that is not
// RIFF WAVE, a format chunk missing or too short, no data chunk, zero channels, rate or
// block size give an error text; a data chunk longer than the bytes is cut to them.
WaveSound ReadWave(std::string_view bytes);

// The lowest and highest sample, from -1 to 1, of each of columns stretches of the
// sound, channel after channel: peaks[channel][column]. A stretch shorter than one frame
// repeats the sample it falls on. Empty for a sound that cannot be decoded.
struct Peak {
  float low = 0;
  float high = 0;
};
std::vector<std::vector<Peak>> WaveformPeaks(const WaveSound& sound, std::string_view bytes,
                                             int columns);

}  // namespace quarvel::ui

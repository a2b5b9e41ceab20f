// Reads RIFF WAVE sounds as the game keeps them: the format chunk, where the samples of a PCM sound
// lie, and a waveform of them for a picture.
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
  size_t dataOffset = 0;  // where the samples start in the bytes
  size_t dataSize = 0;    // whole blocks only, within the bytes
  bool cutShort = false;  // the data chunk claims more bytes than there are
  std::string error;      // empty when the sound was understood

  // True for 8- or 16-bit PCM, whose samples can be drawn and played.
  bool Decodable() const { return formatTag == 1 && (bitsPerSample == 8 || bitsPerSample == 16); }
  // The number of sample frames (one sample of each channel), which is the number of data
  // blocks; 0 for a sound that cannot be decoded.
  uint64_t FrameCount() const;
  double Seconds() const;
  // "PCM, 16-bit, stereo, 22050 Hz, 8.75 s", "IMA ADPCM, 4-bit, mono, 11025 Hz, 2.00 s".
  std::string Describe() const;
};

// Reads the chunks of a RIFF WAVE file and never reads outside bytes. A header that is not RIFF
// WAVE, a format chunk that is missing or too short, a missing data chunk, or zero channels, rate
// or block size give an error text. A data chunk longer than the bytes is cut to them.
WaveSound ReadWave(std::string_view bytes);

// Splits the sound into columns stretches and gives the lowest and highest sample of each, from -1
// to 1, for each channel, as peaks[channel][column]. A stretch shorter than one frame repeats the
// sample it falls on. The result is empty for a sound that cannot be decoded.
struct Peak {
  float low = 0;
  float high = 0;
};
std::vector<std::vector<Peak>> WaveformPeaks(const WaveSound& sound, std::string_view bytes,
                                             int columns);

}  // namespace quarvel::ui

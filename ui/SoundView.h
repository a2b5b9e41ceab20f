// Shows a sound entry: its format and length, a waveform picture of each channel, and Play and Stop
// through the system's audio output where there is one.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "ui/WaveSound.h"

class QAudioSink;
class QBuffer;
class QLabel;
class QPushButton;

namespace quarvel::ui {

// The waveform of a sound drawn from its peaks, one lane per channel.
class WaveformView : public QWidget {
  Q_OBJECT

 public:
  WaveformView(std::vector<std::vector<Peak>> peaks, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::vector<Peak>> peaks_;
};

class SoundView : public QWidget {
  Q_OBJECT

 public:
  SoundView(std::shared_ptr<const std::vector<uint8_t>> bytes, QWidget* parent = nullptr);
  ~SoundView() override;

  const WaveSound& Sound() const { return sound_; }

 private:
  void Play();
  void Stop();
  // Empty when the sound can be played here; otherwise the reason why not.
  QString WhyNotPlayable() const;

  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  WaveSound sound_;
  QLabel* format_ = nullptr;
  QLabel* playback_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* stop_ = nullptr;
  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QAudioSink> sink_;
};

// The number of columns the waveform picture is made of.
inline constexpr int kWaveformColumns = 1024;

}  // namespace quarvel::ui

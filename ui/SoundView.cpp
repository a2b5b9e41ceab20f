/*
 * Reads a sound's bytes once, when the page is made, and builds the description, the waveform and
 * the playback controls from the result. The waveform widget keeps a fixed set of peaks and scales
 * them to its size at every paint. For playback, an audio sink reads a buffer laid over the page's
 * own bytes; Play makes the two together and Stop gives them up together, whether a button, a new
 * Play or the end of the sound calls it. After a read error only the format label exists, and the
 * other child pointers stay null.
 */
#include "ui/SoundView.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <string_view>

#include "ui/PaletteColours.h"

namespace quarvel::ui {

namespace {

std::string_view View(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Any depth but 8 is described as 16-bit samples, so WhyNotPlayable checks Decodable before it
// asks for a format.
QAudioFormat FormatOf(const WaveSound& sound) {
  QAudioFormat format;
  format.setSampleRate(sound.sampleRate);
  format.setChannelCount(sound.channels);
  format.setSampleFormat(sound.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
  return format;
}

// A block with padding beyond its samples cannot go to the output as it stands.
bool IsPacked(const WaveSound& sound) {
  // 16-bit stereo is packed at 2 * (16 / 8) = 4 bytes a block; at 6, the output would play the
  // padding as samples.
  return sound.blockAlign == sound.channels * (sound.bitsPerSample / 8);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The waveform
// ---------------------------------------------------------------------------------------

WaveformView::WaveformView(std::vector<std::vector<Peak>> peaks, QWidget* parent)
    : QWidget(parent), peaks_(std::move(peaks)) {
  setObjectName(QStringLiteral("Waveform"));
  setMinimumHeight(60);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize WaveformView::sizeHint() const {
  // A sound without lanes still asks for the height of one, 120 pixels.
  return {600, 120 * static_cast<int>(std::max<size_t>(1, peaks_.size()))};
}

void WaveformView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), WaveBackground(palette()));
  if (peaks_.empty()) return;
  const int lanes = static_cast<int>(peaks_.size());
  const double laneHeight = static_cast<double>(height()) / lanes;
  for (int lane = 0; lane < lanes; ++lane) {
    const std::vector<Peak>& peaks = peaks_[static_cast<size_t>(lane)];
    // With two lanes in 240 pixels, laneHeight is 120, the middles lie at 60 and 180, and half is
    // 54.
    const double middle = laneHeight * (lane + 0.5);
    const double half = laneHeight * 0.45;
    painter.setPen(WaveMiddleLine(palette()));
    painter.drawLine(0, static_cast<int>(middle), width(), static_cast<int>(middle));
    painter.setPen(WaveColour(palette()));
    for (int x = 0; x < width(); ++x) {
      // Rounds down: 1024 columns over 600 pixels give column 1022 at x = 599. As x is below
      // width(), the index stays below the column count.
      const size_t column = static_cast<size_t>(x) * peaks.size() / static_cast<size_t>(width());
      const Peak& p = peaks[column];
      painter.drawLine(x, static_cast<int>(middle - p.high * half), x,
                       static_cast<int>(middle - p.low * half));
    }
  }
}

// ---------------------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------------------

SoundView::SoundView(std::shared_ptr<const std::vector<uint8_t>> bytes, QWidget* parent)
    : QWidget(parent), bytes_(std::move(bytes)), sound_(ReadWave(View(*bytes_))) {
  // sound_ is read through bytes_, since the parameter has been moved from; this needs bytes_
  // declared before sound_.
  setObjectName(QStringLiteral("SoundView"));
  auto* layout = new QVBoxLayout(this);
  format_ = new QLabel(this);
  format_->setObjectName(QStringLiteral("SoundFormat"));
  format_->setTextFormat(Qt::PlainText);
  layout->addWidget(format_);

  if (!sound_.error.empty()) {
    format_->setText(QString::fromStdString(sound_.error) + QLatin1Char('.'));
    layout->addStretch(1);
    return;
  }
  QString description = QString::fromStdString(sound_.Describe());
  if (sound_.cutShort) description += tr(" (the data is cut short)");
  if (!sound_.Decodable()) description += tr(" (not decoded)");
  format_->setText(description);

  layout->addWidget(new WaveformView(WaveformPeaks(sound_, View(*bytes_), kWaveformColumns), this),
                    1);
  auto* controls = new QHBoxLayout;
  play_ = new QPushButton(tr("Play"), this);
  play_->setObjectName(QStringLiteral("PlayButton"));
  stop_ = new QPushButton(tr("Stop"), this);
  stop_->setObjectName(QStringLiteral("StopButton"));
  playback_ = new QLabel(this);
  playback_->setObjectName(QStringLiteral("PlaybackText"));
  controls->addWidget(play_);
  controls->addWidget(stop_);
  controls->addWidget(playback_, 1);
  layout->addLayout(controls);

  connect(play_, &QPushButton::clicked, this, &SoundView::Play);
  connect(stop_, &QPushButton::clicked, this, &SoundView::Stop);
  stop_->setEnabled(false);
  const QString why = WhyNotPlayable();
  play_->setEnabled(why.isEmpty());
  playback_->setText(why);
}

SoundView::~SoundView() {
  // Stops the sink while its buffer still exists; the members then go in reverse order, sink_
  // before buffer_ before bytes_.
  if (sink_) sink_->stop();
}

// The sound's own limits come first, so an undecodable sound gets the same reason with or without
// an audio device.
QString SoundView::WhyNotPlayable() const {
  if (!sound_.Decodable()) return tr("Only 8- and 16-bit PCM sounds can be played.");
  if (!IsPacked(sound_)) return tr("This sound's block layout cannot be played.");
  const QAudioDevice output = QMediaDevices::defaultAudioOutput();
  if (output.isNull()) return tr("No audio output is available: the sound cannot be played here.");
  if (!output.isFormatSupported(FormatOf(sound_)))
    return tr("The audio output cannot play this format.");
  return {};
}

void SoundView::Play() {
  // A sink that is still playing is given up first, so pressing Play again starts the sound from
  // its beginning.
  Stop();
  // The default output is asked for anew, as it may have changed or gone since the constructor
  // looked.
  const QAudioDevice output = QMediaDevices::defaultAudioOutput();
  if (output.isNull()) {
    playback_->setText(WhyNotPlayable());
    return;
  }
  // The buffer reads the bytes in place instead of copying them; the bytes outlive the buffer.
  buffer_ = std::make_unique<QBuffer>();
  buffer_->setData(
      QByteArray::fromRawData(reinterpret_cast<const char*>(bytes_->data() + sound_.dataOffset),
                              static_cast<qsizetype>(sound_.dataSize)));
  buffer_->open(QIODevice::ReadOnly);
  sink_ = std::make_unique<QAudioSink>(output, FormatOf(sound_));
  // The sink turns idle when the buffer has no more bytes, which is how the end of the sound is
  // noticed.
  connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
    if (state == QAudio::IdleState) Stop();
  });
  sink_->start(buffer_.get());
  stop_->setEnabled(true);
  playback_->setText(tr("Playing"));
}

void SoundView::Stop() {
  if (sink_) {
    // At the end of the sound, Stop runs inside the sink's own signal. So the sink is deleted only
    // after that signal has returned, and its buffer with it.
    QAudioSink* sink = sink_.release();
    // Disconnected before stop(), so that the state change stop() causes cannot call back into
    // this view.
    sink->disconnect(this);
    sink->stop();
    if (buffer_) buffer_.release()->setParent(sink);
    sink->deleteLater();
  }
  buffer_.reset();
  if (stop_) stop_->setEnabled(false);
  // A reason why the sound cannot be played is left standing; only the text of a playable sound is
  // cleared.
  if (playback_ && WhyNotPlayable().isEmpty()) playback_->setText(QString());
}

}  // namespace quarvel::ui

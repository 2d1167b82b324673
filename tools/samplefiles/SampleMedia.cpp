/*
 * Draws and encodes two short films and builds a WAV sound, all computed from formulas and fixed
 * random seeds. For a film, each picture is painted with QPainter as a function of time, converted
 * to YUV, encoded and handed to the muxer; the rain film also computes its sound sample by sample
 * from the same list of drops, so that notes and landings coincide. The FFmpeg steps depend on
 * their order: the encoder is opened before its parameters are copied to the stream, the header is
 * written before the first packet, and the encoders are drained before the trailer. The WAV
 * functions need no FFmpeg and return the file's bytes.
 */
#include "SampleMedia.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFps = 25;
constexpr int kSeconds = 8;
constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// A small fixed random sequence: the same film on every build.
class TRandom {
 public:
  explicit TRandom(uint32_t seed) : FState(seed) {}
  // A linear congruential step; the unsigned overflow is the intended modulo 2^32.
  uint32_t Next() {
    FState = FState * 1664525u + 1013904223u;
    return FState;
  }
  // Takes the upper 24 bits, since the low bits of such a generator repeat in short cycles. The
  // result is at least 0 and below 1.
  double Unit() { return (Next() >> 8) / double(1u << 24); }

 private:
  uint32_t FState;
};

struct TDrop {
  double x;
  double start;  // seconds: when it leaves the cloud
};

// The fixed seed gives the same drops each time. Starts are 0.12 to 0.22 seconds apart and stay
// below 7.2, so with a fall of 0.7 seconds the last drop lands before 7.9, inside the 8-second
// film. Changing the number or order of the Unit calls changes all later drops.
std::vector<TDrop> Drops() {
  TRandom random(26);
  std::vector<TDrop> drops;
  for (double t = 0.3; t < kSeconds - 0.8; t += 0.12 + 0.1 * random.Unit()) drops.push_back({70 + 170 * random.Unit(), t});
  return drops;
}

// Used by the picture and by TRainSound, which keeps the landing and its note at the same moment.
constexpr double kFallSeconds = 0.7;
constexpr double kCloudBottom = 80;
constexpr double kGround = 200;

// The picture at time t.
QImage Frame(double t, const std::vector<TDrop>& drops) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kGround);
  sky.setColorAt(0, QColor(120, 150, 190));
  sky.setColorAt(1, QColor(205, 220, 235));
  p.fillRect(QRectF(0, 0, kWidth, kGround), sky);
  p.fillRect(QRectF(0, kGround, kWidth, kHeight - kGround), QColor(110, 85, 55));
  // The puddle grows with the rain that fell.
  const double grown = std::min(1.0, t / (kSeconds - 1.0));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(70, 120, 190));
  p.drawEllipse(QPointF(160, kGround + 12), 30 + 80 * grown, 5 + 9 * grown);
  // The drops, and a ring where one has just landed.
  for (const TDrop& d : drops) {
    // Age of the drop in units of its fall: below 0 it has not started, from 0 to 1 it is in the
    // air, and from 1 to 1.6 (0.42 seconds) its ring spreads. At 0.5 the drop is at y = 80 + 0.5 *
    // 120 = 140.
    const double fall = (t - d.start) / kFallSeconds;
    if (fall < 0) continue;
    if (fall < 1) {
      const double y = kCloudBottom + fall * (kGround - kCloudBottom);
      QPainterPath drop;
      drop.moveTo(d.x, y - 9);
      drop.cubicTo(d.x + 5, y - 2, d.x + 4, y + 3, d.x, y + 3);
      drop.cubicTo(d.x - 4, y + 3, d.x - 5, y - 2, d.x, y - 9);
      p.setBrush(QColor(60, 110, 200));
      p.drawPath(drop);
    } else if (fall < 1.6) {
      // Runs from 0 to 1 while the ring widens from 4 to 18 and its alpha falls from 255 to 0. The
      // pen is switched off again afterwards because the drops and the cloud are drawn without
      // outlines.
      const double ring = (fall - 1) / 0.6;
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(200, 225, 255, int(255 * (1 - ring))), 1.5));
      p.drawEllipse(QPointF(d.x, kGround + 8), 4 + 14 * ring, 1.5 + 3 * ring);
      p.setPen(Qt::NoPen);
    }
  }
  // The cloud drifts across the sky.
  const double cx = 110 + 12 * t;
  p.setBrush(QColor(235, 238, 242));
  for (const auto& [dx, dy, r] : {std::tuple{-50.0, 10.0, 26.0}, {-18, -6, 34}, {20, 0, 30}, {52, 12, 22}, {0, 18, 28}})
    p.drawEllipse(QPointF(cx + dx, 48 + dy), r, r * 0.8);
  // Closes the painter first, so that the image is returned with no painting active on it.
  p.end();
  return image;
}

constexpr int kMeltSeconds = 5;
constexpr double kTable = 185;

// The melting film's picture at time t: an ice cube in the sun melts into a puddle (the first half), and the
// puddle dries up as vapour rises from it (the second half).
QImage MeltFrame(double t) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kTable);
  sky.setColorAt(0, QColor(140, 190, 235));
  sky.setColorAt(1, QColor(225, 238, 248));
  p.fillRect(QRectF(0, 0, kWidth, kTable), sky);
  p.fillRect(QRectF(0, kTable, kWidth, kHeight - kTable), QColor(150, 110, 70));
  p.setPen(Qt::NoPen);
  // The sun, warming more as the film goes on.
  const double half = kMeltSeconds / 2.0;
  p.setBrush(QColor(255, 200 + int(40 * std::min(1.0, t / kMeltSeconds)), 60));
  p.drawEllipse(QPointF(270, 45), 26, 26);
  // The puddle grows while the ice melts, then shrinks as it dries.
  const double melted = std::clamp((t - 0.4) / (half - 0.4), 0.0, 1.0);
  const double dried = std::clamp((t - half) / half, 0.0, 1.0);
  const double water = melted * (1 - dried);
  if (water > 0) {
    p.setBrush(QColor(70, 130, 200));
    p.drawEllipse(QPointF(160, kTable + 14), 20 + 70 * water, 3 + 9 * water);
  }
  // The cube, smaller and rounder as it melts.
  const double side = 70 * (1 - melted);
  if (side > 1) {
    // The bottom edge stays at kTable + 10 whatever the side, so the cube shrinks down onto the
    // table and towards x = 160.
    const QRectF cube(160 - side / 2, kTable + 10 - side, side, side);
    p.setPen(QPen(QColor(110, 160, 210), 2));
    p.setBrush(QColor(185, 220, 245));
    p.drawRoundedRect(cube, 4 + 10 * melted, 4 + 10 * melted);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 190));
    p.drawRoundedRect(QRectF(cube.left() + side * 0.15, cube.top() + side * 0.12, side * 0.25, side * 0.5), 3, 3);
  }
  // Vapour: wisps that rise from the drying puddle and fade away.
  if (t > half) {
    for (int i = 0; i < 5; ++i) {
      // Five wisps a fifth of a cycle apart; each rises for about 1.1 seconds and starts again at
      // the puddle when fmod wraps. Alpha reaches 0 at the end of a cycle, which hides the jump
      // back.
      const double age = std::fmod((t - half) * 0.9 + i * 0.2, 1.0);
      const double x = 110 + i * 25 + 8 * std::sin(6 * age + i);
      const double y = kTable - 5 - 110 * age;
      p.setBrush(QColor(250, 252, 255, int(220 * (1 - age) * (1 - 0.5 * dried))));
      p.drawEllipse(QPointF(x, y), 7 + 8 * age, 5 + 6 * age);
    }
  }
  p.end();
  return image;
}

// The sound at sample n: soft rain (filtered noise) and a short rising note for every drop that lands.
class TRainSound {
 public:
  explicit TRainSound(const std::vector<TDrop>& drops) : FDrops(drops), FRandom(7) {}
  int16_t Sample(int64_t n) {
    const double t = double(n) / kSampleRate;
    const double noise = FRandom.Unit() * 2 - 1;
    // A one-pole low-pass filter: each step moves 8 % of the way to the new noise value, which
    // takes the hiss out of it.
    FLow += 0.08 * (noise - FLow);
    double v = 0.25 * FLow;
    for (const TDrop& d : FDrops) {
      const double age = t - (d.start + kFallSeconds);
      if (age < 0 || age > 0.12) continue;
      // Since f itself grows with age, the phase grows quadratically and the pitch heard rises
      // twice as fast, from 900 Hz to 900 + 5000 * 0.12 = 1500 Hz. By then the envelope is down to
      // about 1.5 %, so cutting the note there makes no click.
      const double f = 900 + 2500 * age;
      v += 0.18 * std::exp(-age * 35) * std::sin(2 * kPi * f * age);
    }
    // Clamping before scaling keeps the result within 30000 either way, inside the 16-bit range.
    return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 30000));
  }

 private:
  const std::vector<TDrop>& FDrops;
  TRandom FRandom;
  double FLow = 0;
};

// Freeing the context does not close its file, so pb is closed first. It is still null when a step
// before avio_open failed.
struct TFormatCloser {
  void operator()(AVFormatContext* c) const {
    if (c == nullptr) return;
    if (c->pb != nullptr) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
struct TCodecCloser {
  // FFmpeg's free functions take the address of a pointer in order to clear it; here that is the
  // deleter's own copy.
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct TFrameCloser {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct TPacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct TScaleCloser {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// Its result is false in all cases, so a caller can report and leave in one statement. With error
// 0 the step is printed without FFmpeg's text.
bool Fail(const char* step, int error = 0) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (error < 0) av_strerror(error, text, sizeof(text));
  std::fprintf(stderr, "samplefiles: the film: %s %s\n", step, text);
  return false;
}

// Sends a frame (null: the end) and writes every packet the encoder gives back.
bool Encode(AVFormatContext* out, AVCodecContext* codec, AVStream* stream, AVFrame* frame, AVPacket* packet) {
  int error = avcodec_send_frame(codec, frame);
  if (error < 0) return Fail("encoding", error);
  for (;;) {
    error = avcodec_receive_packet(codec, packet);
    // EAGAIN means the encoder wants another frame before it can give more, EOF that it is drained
    // after the null frame. Both are the normal end of this loop.
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return true;
    if (error < 0) return Fail("encoding", error);
    // The encoder counts in its own time base, while the muxer may have chosen another for the
    // stream when the header was written. In a stream of 1/1000 units, picture 25 of a 1/25
    // encoder becomes 1000.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // Takes over the packet's data and leaves the packet blank, so the same one serves for the
    // next receive.
    error = av_interleaved_write_frame(out, packet);
    if (error < 0) return Fail("writing", error);
  }
}

// The picture encoder's settings of both films: 320 × 240 at 25 pictures a second, a key picture every 12,
// no B pictures, the same bytes on every build.
void SetPictureFormat(AVCodecContext* video, int64_t bitRate) {
  video->width = kWidth;
  video->height = kHeight;
  // One tick is one picture, so a picture's number is also its pts.
  video->time_base = AVRational{1, kFps};
  video->framerate = AVRational{kFps, 1};
  video->pix_fmt = AV_PIX_FMT_YUV420P;
  video->gop_size = 12;
  video->max_b_frames = 0;
  video->bit_rate = bitRate;
  video->flags |= AV_CODEC_FLAG_BITEXACT;
}

// A picture frame of the films' size, and the converter from the drawn pictures to it.
struct TPictureFrames {
  std::unique_ptr<AVFrame, TFrameCloser> frame;
  std::unique_ptr<SwsContext, TScaleCloser> scale;
};
bool MakePictureFrames(TPictureFrames& frames) {
  frames.frame.reset(av_frame_alloc());
  if (!frames.frame) return false;
  // Format and size must be set before av_frame_get_buffer, which works out the planes from them.
  frames.frame->format = AV_PIX_FMT_YUV420P;
  frames.frame->width = kWidth;
  frames.frame->height = kHeight;
  if (av_frame_get_buffer(frames.frame.get(), 0) < 0) return false;
  // Format_RGB32 keeps a pixel as a 32-bit 0xffRRGGBB, which lies in memory as B, G, R, A on a
  // little-endian machine; hence BGRA as the source.
  frames.scale.reset(sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                    SWS_BICUBIC | SWS_BITEXACT, nullptr, nullptr, nullptr));
  return frames.scale != nullptr;
}
// The drawn picture into the frame, with its time.
bool FillPictureFrame(TPictureFrames& frames, const QImage& image, int64_t pts) {
  // The encoder may still hold the buffer of the previous picture; in that case the frame gets a
  // buffer of its own instead of overwriting it.
  if (av_frame_make_writable(frames.frame.get()) < 0) return false;
  const uint8_t* source[1] = {image.constBits()};
  const int stride[1] = {static_cast<int>(image.bytesPerLine())};
  sws_scale(frames.scale.get(), source, stride, 0, kHeight, frames.frame->data, frames.frame->linesize);
  frames.frame->pts = pts;
  return true;
}

}  // namespace

// A false result means that the file at path is not a complete film. The smart pointers release
// the encoders and close the file on each way out.
bool WriteRainFilm(const QString& path) {
  const QByteArray file = path.toLocal8Bit();
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, "mpeg", file.constData()) < 0) return Fail("no MPEG muxer");
  std::unique_ptr<AVFormatContext, TFormatCloser> out(raw);
  out->flags |= AVFMT_FLAG_BITEXACT;

  const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
  if (videoCodec == nullptr || audioCodec == nullptr) return Fail("no MPEG-1 or MP2 encoder");
  AVStream* videoStream = avformat_new_stream(out.get(), nullptr);
  AVStream* audioStream = avformat_new_stream(out.get(), nullptr);
  std::unique_ptr<AVCodecContext, TCodecCloser> video(avcodec_alloc_context3(videoCodec));
  std::unique_ptr<AVCodecContext, TCodecCloser> audio(avcodec_alloc_context3(audioCodec));
  if (videoStream == nullptr || audioStream == nullptr || !video || !audio) return Fail("out of memory");

  SetPictureFormat(video.get(), 900000);
  audio->sample_fmt = AV_SAMPLE_FMT_S16;
  audio->sample_rate = kSampleRate;
  av_channel_layout_default(&audio->ch_layout, 1);
  audio->bit_rate = 96000;
  audio->time_base = AVRational{1, kSampleRate};
  audio->flags |= AV_CODEC_FLAG_BITEXACT;
  int error = avcodec_open2(video.get(), videoCodec, nullptr);
  if (error < 0) return Fail("opening the picture encoder", error);
  error = avcodec_open2(audio.get(), audioCodec, nullptr);
  if (error < 0) return Fail("opening the sound encoder", error);
  // Copied after avcodec_open2, because opening an encoder can fill in parameters that the muxer
  // needs for its header.
  avcodec_parameters_from_context(videoStream->codecpar, video.get());
  avcodec_parameters_from_context(audioStream->codecpar, audio.get());
  videoStream->time_base = video->time_base;
  audioStream->time_base = audio->time_base;

  error = avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE);
  if (error < 0) return Fail("opening the file", error);
  error = avformat_write_header(out.get(), nullptr);
  if (error < 0) return Fail("writing the header", error);

  TPictureFrames pictures;
  std::unique_ptr<AVFrame, TFrameCloser> sound(av_frame_alloc());
  std::unique_ptr<AVPacket, TPacketCloser> packet(av_packet_alloc());
  if (!MakePictureFrames(pictures) || !sound) return Fail("no frames");
  sound->format = AV_SAMPLE_FMT_S16;
  sound->sample_rate = kSampleRate;
  // The encoder sets frame_size when it is opened; for MP2 it is 1152 samples, about 26
  // milliseconds.
  sound->nb_samples = audio->frame_size;
  av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
  if (av_frame_get_buffer(sound.get(), 0) < 0) return Fail("no frames");

  const std::vector<TDrop> drops = Drops();
  TRainSound rain(drops);
  const int frames = kFps * kSeconds;
  const int64_t samples = int64_t(kSampleRate) * kSeconds;
  int frame = 0;
  // Picture and sound take turns by start time, and a tie goes to the picture. The run begins with
  // picture 0, then the sound blocks at 0 and 1152 (0.026 seconds), then picture 1 at 0.04,
  // because the next block starts at 0.052. Once one kind has run out, the other is taken until it
  // is finished too.
  int64_t sample = 0;
  // Pictures and sound in the order of their times.
  while (frame < frames || sample < samples) {
    const bool pictureFirst =
        sample >= samples ||
        (frame < frames && av_compare_ts(frame, video->time_base, sample, audio->time_base) <= 0);
    if (pictureFirst) {
      if (!FillPictureFrame(pictures, Frame(double(frame) / kFps, drops), frame)) return Fail("no frame");
      ++frame;
      if (!Encode(out.get(), video.get(), videoStream, pictures.frame.get(), packet.get())) return false;
    } else {
      if (av_frame_make_writable(sound.get()) < 0) return Fail("no frame");
      auto* data = reinterpret_cast<int16_t*>(sound->data[0]);
      for (int i = 0; i < sound->nb_samples; ++i) data[i] = rain.Sample(sample + i);
      sound->pts = sample;
      // Whole blocks are written: 352800 samples need 307 blocks of 1152, so the sound runs 864
      // samples past the last picture's end.
      sample += sound->nb_samples;
      if (!Encode(out.get(), audio.get(), audioStream, sound.get(), packet.get())) return false;
    }
  }
  // A null frame makes each encoder give up the packets it still holds; this has to happen before
  // the trailer closes the file.
  if (!Encode(out.get(), video.get(), videoStream, nullptr, packet.get()) ||
      !Encode(out.get(), audio.get(), audioStream, nullptr, packet.get()))
    return false;
  error = av_write_trailer(out.get());
  if (error < 0) return Fail("writing the end", error);
  return true;
}

// The same sequence of steps as WriteRainFilm with a single stream, so no interleaving is needed:
// 125 pictures, the last at 4.96 seconds.
bool WriteMeltFilm(const QString& path) {
  const QByteArray file = path.toLocal8Bit();
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, "flv", file.constData()) < 0) return Fail("no FLV muxer");
  std::unique_ptr<AVFormatContext, TFormatCloser> out(raw);
  out->flags |= AVFMT_FLAG_BITEXACT;
  const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_FLV1);
  if (videoCodec == nullptr) return Fail("no Flash video encoder");
  AVStream* videoStream = avformat_new_stream(out.get(), nullptr);
  std::unique_ptr<AVCodecContext, TCodecCloser> video(avcodec_alloc_context3(videoCodec));
  if (videoStream == nullptr || !video) return Fail("out of memory");
  SetPictureFormat(video.get(), 300000);
  int error = avcodec_open2(video.get(), videoCodec, nullptr);
  if (error < 0) return Fail("opening the picture encoder", error);
  avcodec_parameters_from_context(videoStream->codecpar, video.get());
  videoStream->time_base = video->time_base;
  error = avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE);
  if (error < 0) return Fail("opening the file", error);
  error = avformat_write_header(out.get(), nullptr);
  if (error < 0) return Fail("writing the header", error);
  TPictureFrames pictures;
  std::unique_ptr<AVPacket, TPacketCloser> packet(av_packet_alloc());
  if (!MakePictureFrames(pictures) || !packet) return Fail("no frames");
  for (int frame = 0; frame < kFps * kMeltSeconds; ++frame) {
    if (!FillPictureFrame(pictures, MeltFrame(double(frame) / kFps), frame)) return Fail("no frame");
    if (!Encode(out.get(), video.get(), videoStream, pictures.frame.get(), packet.get())) return false;
  }
  if (!Encode(out.get(), video.get(), videoStream, nullptr, packet.get())) return false;
  error = av_write_trailer(out.get());
  if (error < 0) return Fail("writing the end", error);
  return true;
}

QByteArray DropSoundWave() {
  constexpr int rate = 22050;
  // Multiplied before dividing to stay exact in integers: 22050 * 24 / 10 = 52920 samples, 2.4
  // seconds.
  constexpr int count = rate * 24 / 10;
  std::vector<int16_t> samples(count, 0);
  // Each drop: a falling click into the water, then a note that rises and dies away.
  const struct {
    double at, pitch;
  } drops[] = {{0.10, 700}, {0.85, 950}, {1.45, 820}};
  for (const auto& d : drops) {
    const int start = static_cast<int>(d.at * rate);
    // A drop sounds for half a second at most, when its envelope is below 0.1 %; the first
    // condition keeps a late drop inside the buffer.
    for (int i = 0; start + i < count && i < rate / 2; ++i) {
      const double age = double(i) / rate;
      const double f = d.pitch * (1 + 2.2 * age);
      // The first 4 milliseconds add a 3000 Hz click, exactly 12 cycles, so it ends near zero.
      const double v = std::exp(-age * 14) * std::sin(2 * kPi * f * age) * 0.55 +
                       (age < 0.004 ? 0.3 * std::sin(2 * kPi * 3000 * age) : 0);
      // Added to what is already there, so drops placed closer together would mix; the sum is
      // formed in int and clamped before it is narrowed.
      const int mixed = samples[size_t(start + i)] + static_cast<int>(std::lround(v * 30000));
      samples[size_t(start + i)] = static_cast<int16_t>(std::clamp(mixed, -32767, 32767));
    }
  }
  return MonoWave(samples, rate);
}

// Writes the 44-byte header and then the samples, converting each number to little-endian whatever
// the host's order.
QByteArray MonoWave(const std::vector<int16_t>& samples, int rate) {
  QByteArray wave;
  const auto u32 = [&](uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    wave.append(b, 4);
  };
  const auto u16 = [&](uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    wave.append(b, 2);
  };
  const auto bytes = static_cast<uint32_t>(samples.size() * 2);
  wave.append("RIFF", 4);
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
  // data chunk's header make 36. With 52920 samples, bytes is 105840 and this field 105876.
  u32(36 + bytes);
  wave.append("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<uint32_t>(rate));
  // Bytes per second, at 2 bytes a sample; below it come the bytes per sample frame and the bits
  // per sample.
  u32(static_cast<uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  wave.append("data", 4);
  u32(bytes);
  for (int16_t s : samples) u16(static_cast<uint16_t>(s));
  return wave;
}

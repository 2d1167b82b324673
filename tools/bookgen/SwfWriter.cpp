/*
 * Builds an uncompressed SWF movie in memory. Calls on TSwfWriter append tags to FTags in the
 * order they are made, so a shape must be defined before the button or placement that names its
 * id, and ShowFrame closes the frame made of the tags before it. Finish puts the header in front
 * last, because it holds the frame count and the total length. The swfaction functions return
 * stack-machine bytecode as byte arrays, which can be joined with + and handed to DoAction or
 * DefineButton.
 */
#include "SwfWriter.h"

#include <algorithm>

namespace {

constexpr int kTwips = 20;

// Tag codes.
constexpr int kTagEnd = 0;
constexpr int kTagShowFrame = 1;
constexpr int kTagDefineShape = 2;
constexpr int kTagDefineButton = 7;
constexpr int kTagSetBackgroundColor = 9;
constexpr int kTagDoAction = 12;
constexpr int kTagPlaceObject2 = 26;
constexpr int kTagFileAttributes = 69;

// Action codes.
constexpr char kActionEnd = 0x00;
constexpr char kActionStop = 0x07;
constexpr char kActionDivide = 0x0D;
constexpr char kActionPop = 0x17;
constexpr char kActionGetVariable = 0x1C;
constexpr char kActionReturn = 0x3E;
constexpr char kActionGetMember = 0x4E;
constexpr char kActionCallMethod = 0x52;
constexpr auto kActionGetUrl = static_cast<char>(0x83);
constexpr auto kActionPush = static_cast<char>(0x96);
constexpr auto kActionDefineFunction = static_cast<char>(0x9B);

// Push value types.
constexpr char kPushString = 0;
constexpr char kPushNull = 2;
constexpr char kPushInteger = 7;

void PutU16(QByteArray& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(QByteArray& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutRgb(QByteArray& out, uint32_t rgb) {
  out += static_cast<char>((rgb >> 16) & 0xFF);
  out += static_cast<char>((rgb >> 8) & 0xFF);
  out += static_cast<char>(rgb & 0xFF);
}

void PutString(QByteArray& out, const QString& text) {
  out += text.toUtf8();
  out += '\0';
}

// Fields packed most significant bit first; Bytes() pads the last byte with zeros.
class TBits {
 public:
  // A byte goes out as soon as eight bits have gathered, so a field may cross byte borders.
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      FByte = static_cast<uint8_t>((FByte << 1) | ((value >> i) & 1));
      if (++FCount == 8) Flush();
    }
  }
  // Keeps the low bits of the two's complement form: -3 in 4 bits is 1101. The shift in the mask
  // needs bits below 32.
  void PutSigned(int value, int bits) { Put(static_cast<uint32_t>(value) & ((1u << bits) - 1), bits); }
  QByteArray Bytes() {
    if (FCount > 0) {
      FByte = static_cast<uint8_t>(FByte << (8 - FCount));
      Flush();
    }
    return FOut;
  }

 private:
  void Flush() {
    FOut += static_cast<char>(FByte);
    FByte = 0;
    FCount = 0;
  }
  QByteArray FOut;
  uint8_t FByte = 0;
  int FCount = 0;
};

// Bits a signed field needs for every value given.
int SignedBits(std::initializer_list<int> values) {
  int bits = 1;
  for (int v : values) {
    int magnitude = v < 0 ? -(v + 1) : v;
    int n = 1;
    while (magnitude > 0) {
      magnitude >>= 1;
      ++n;
    }
    bits = std::max(bits, n);
  }
  return bits;
}

// A 5-bit field width, then four values of that width. For 320 by 240 pixels the largest value is
// 6400 twips and the width 14, so the record takes 5 + 4 * 14 = 61 bits, padded to 8 bytes.
QByteArray Rect(int xMin, int xMax, int yMin, int yMax) {
  TBits bits;
  const int n = SignedBits({xMin, xMax, yMin, yMax});
  bits.Put(static_cast<uint32_t>(n), 5);
  for (int v : {xMin, xMax, yMin, yMax}) bits.PutSigned(v, n);
  return bits.Bytes();
}

// Codes from 0x80 up carry a 16-bit length and a body; for lower codes the body is ignored.
// Without the cast, 0x96 in a signed char would be negative and fail the test.
QByteArray Action(char code, const QByteArray& body = QByteArray()) {
  QByteArray out(1, code);
  if (static_cast<unsigned char>(code) >= 0x80) {
    PutU16(out, static_cast<int>(body.size()));
    out += body;
  }
  return out;
}

// Gathers several values into one push action; the value added last ends on top of the stack.
struct TPush {
  QByteArray Body;
  TPush& String(const QString& text) {
    Body += kPushString;
    PutString(Body, text);
    return *this;
  }
  TPush& Integer(int value) {
    Body += kPushInteger;
    PutU32(Body, static_cast<uint32_t>(value));
    return *this;
  }
  TPush& Null() {
    Body += kPushNull;
    return *this;
  }
  QByteArray Done() const { return Action(kActionPush, Body); }
};

// Leaves flash.external.ExternalInterface on the stack.
QByteArray ExternalInterfaceObject() {
  // GetVariable replaces the name on the stack with its object; each GetMember takes a name and
  // the object below it and leaves that member.
  return TPush().String(QStringLiteral("flash")).Done() + Action(kActionGetVariable) +
         TPush().String(QStringLiteral("external")).Done() + Action(kActionGetMember) +
         TPush().String(QStringLiteral("ExternalInterface")).Done() + Action(kActionGetMember);
}

}  // namespace

TSwfWriter::TSwfWriter(int version, int width, int height, int framesPerSecond)
    : FVersion(version), FWidth(width), FHeight(height), FRate(framesPerSecond) {
  // Written in the constructor so that it comes before all other tags, where players expect it.
  if (FVersion >= 8) {
    QByteArray flags;
    PutU32(flags, 0);  // no network access, no script of the later kind, no metadata
    Tag(kTagFileAttributes, flags);
  }
}

// The low six bits of the header hold the length, and 63 there announces a 32-bit length, so a
// body of exactly 63 bytes already takes the long form. A background colour, code 9 with 3 bytes,
// gives 9 * 64 + 3 = 579, stored as 43 02.
void TSwfWriter::Tag(int code, const QByteArray& body) {
  if (body.size() < 63) {
    PutU16(FTags, (code << 6) | static_cast<int>(body.size()));
  } else {
    PutU16(FTags, (code << 6) | 0x3F);
    PutU32(FTags, static_cast<uint32_t>(body.size()));
  }
  FTags += body;
}

void TSwfWriter::SetBackgroundColor(uint32_t rgb) {
  QByteArray body;
  PutRgb(body, rgb);
  Tag(kTagSetBackgroundColor, body);
}

// The position is part of the shape itself, because PlaceObject writes no matrix that could move
// it.
void TSwfWriter::DefineRectangle(int id, int left, int top, int width, int height, uint32_t rgb) {
  const int x = left * kTwips, y = top * kTwips, w = width * kTwips, h = height * kTwips;
  QByteArray body;
  PutU16(body, id);
  body += Rect(x, x + w, y, y + h);
  body += '\x01';  // one fill style: solid
  body += '\x00';
  PutRgb(body, rgb);
  body += '\x00';  // no line styles
  TBits bits;
  bits.Put(1, 4);  // fill style index bits
  bits.Put(0, 4);  // line style index bits
  // Style change: move to the corner, fill style 1.
  const int move = SignedBits({x, y});
  bits.Put(0, 1);
  bits.Put(0b00101, 5);  // new styles 0, line 0, fill 1 on, fill 0 off, move on
  bits.Put(static_cast<uint32_t>(move), 5);
  bits.PutSigned(x, move);
  bits.PutSigned(y, move);
  bits.Put(1, 1);
  // Four straight edges, each horizontal or vertical.
  const int n = std::max(2, SignedBits({w, h, -w, -h}));
  auto edge = [&](bool vertical, int delta) {
    bits.Put(0b11, 2);  // edge, straight
    bits.Put(static_cast<uint32_t>(n - 2), 4);
    bits.Put(0, 1);  // not a general line
    bits.Put(vertical ? 1 : 0, 1);
    bits.PutSigned(delta, n);
  };
  // Right, down, left, up: the steps sum to zero, so the outline closes at its first corner.
  edge(false, w);
  edge(true, h);
  edge(false, -w);
  edge(true, -h);
  bits.Put(0, 6);  // end of shape
  body += bits.Bytes();
  Tag(kTagDefineShape, body);
}

void TSwfWriter::DefineButton(int id, int upShape, int overShape, const QByteArray& actions) {
  QByteArray body;
  PutU16(body, id);
  // In the states byte 1 is up, 2 over, 4 down and 8 hit test.
  auto record = [&body](int states, int shape) {
    body += static_cast<char>(states);
    PutU16(body, shape);
    PutU16(body, 1);  // depth
    body += '\x00';   // identity matrix
  };
  record(0b1001, upShape);    // hit test and up
  record(0b0110, overShape);  // down and over
  body += '\x00';             // end of the records
  body += actions;
  body += kActionEnd;
  Tag(kTagDefineButton, body);
}

void TSwfWriter::PlaceObject(int id, int depth) {
  QByteArray body;
  body += '\x02';  // a character, placed anew
  PutU16(body, depth);
  PutU16(body, id);
  Tag(kTagPlaceObject2, body);
}

void TSwfWriter::DoAction(const QByteArray& actions) { Tag(kTagDoAction, actions + kActionEnd); }

void TSwfWriter::ShowFrame() {
  Tag(kTagShowFrame, QByteArray());
  ++FFrames;
}

QByteArray TSwfWriter::Finish() const {
  QByteArray rest = Rect(0, FWidth * kTwips, 0, FHeight * kTwips);
  // The fraction byte comes first: 12 frames a second is 00 0C.
  rest += '\x00';  // frame rate, 8.8 fixed
  rest += static_cast<char>(FRate);
  PutU16(rest, std::max(FFrames, 1));
  rest += FTags;
  PutU16(rest, kTagEnd << 6);
  QByteArray file("FWS");
  file += static_cast<char>(FVersion);
  // The length covers the whole file, including these 8 bytes: signature 3, version 1, length 4.
  PutU32(file, static_cast<uint32_t>(8 + rest.size()));
  return file + rest;
}

namespace swfaction {

QByteArray FSCommand(const QString& command, const QString& arguments) {
  QByteArray body;
  PutString(body, QStringLiteral("FSCommand:") + command);
  PutString(body, arguments);
  return Action(kActionGetUrl, body);
}

QByteArray ExternalCall(const QString& name, const QStringList& arguments) {
  TPush push;
  // The call pops its first argument first, so they are pushed in reverse. For name f with a and b
  // the stack gets b, a, f, 3; the count includes the name.
  for (qsizetype i = arguments.size() - 1; i >= 0; --i) push.String(arguments[i]);
  push.String(name).Integer(static_cast<int>(arguments.size()) + 1);
  return push.Done() + ExternalInterfaceObject() + TPush().String(QStringLiteral("call")).Done() +
         Action(kActionCallMethod) + Action(kActionPop);
}

QByteArray AddCallbackReturningQuotient(const QString& name, int numerator, int denominator) {
  const QByteArray code =
      TPush().Integer(numerator).Integer(denominator).Done() + Action(kActionDivide) + Action(kActionReturn);
  QByteArray function;
  PutString(function, QString());  // no name: the function is left on the stack
  PutU16(function, 0);             // no parameters
  // The action's own length stops after this code size; the function's code follows the record and
  // is skipped when the function is defined. The function value then lies below null and name, as
  // the third argument of addCallback.
  PutU16(function, static_cast<int>(code.size()));
  return Action(kActionDefineFunction, function) + code + TPush().Null().String(name).Integer(3).Done() +
         ExternalInterfaceObject() + TPush().String(QStringLiteral("addCallback")).Done() +
         Action(kActionCallMethod) + Action(kActionPop);
}

QByteArray Stop() { return Action(kActionStop); }

}  // namespace swfaction

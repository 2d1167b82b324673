// Stored classes used by the tests of the object model, the project text and the container.
#pragma once

#include "common/CtrlFactory.h"
#include "common/ListObject.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace samples {

// One object that stores every kind of value and the three adapters, plus a list of geoboard lines.
class TSample : public TBaseObject {
 public:
  QString Text;
  int32_t Count = 0;
  int32_t Flags = 0;
  bool Visible = false;
  double Scale = 0.0;
  TPoint Origin;
  TSize Extent;
  TRect Bounds;
  TColor Color = clBlack;
  TFont Font;
  TStringList Items;
  TMemoryStream Data;
  TListObject Lines{32};

  TSample() { Lines.SetName(QStringLiteral("Lines")); }

  QString GetClassName() const override { return QStringLiteral("TSample"); }

  void WriteProperties(TProjectStream* w) override {
    TBaseObject::WriteProperties(w);
    w->WriteString(u"Text", Text);
    w->WriteInteger(u"Count", Count);
    w->WriteHex(u"Flags", Flags);
    w->WriteBool(u"Visible", Visible);
    w->WriteFloat(u"Scale", Scale);
    w->WritePoint(u"Origin", Origin);
    w->WriteSize(u"Extent", Extent);
    w->WriteRect(u"Bounds", Bounds);
    w->WriteColor(u"Color", Color);
    w->WriteFont(QStringLiteral("Font"), &Font);
    w->WriteStrings(QStringLiteral("Items"), &Items);
    WriteBufferObject(w, &Data, QStringLiteral("Data"));
    Lines.WriteBlock(w);
  }

  void ReadProperty(const QString& key, const QString& value) override {
    if (key == u"Text") Text = DecodeTextValue(value);
    else if (key == u"Count") Count = ParseIntValue(value);
    else if (key == u"Flags") Flags = ParseIntValue(value);
    else if (key == u"Visible") Visible = ParseBoolValue(value);
    else if (key == u"Scale") Scale = ParseFloatValue(value);
    else if (key == u"Origin") Origin = ParsePointValue(value);
    else if (key == u"Extent") Extent = ParseSizeValue(value);
    else if (key == u"Bounds") Bounds = ParseRectValue(value);
    else if (key == u"Color") Color = ParseColorValue(value);
    else TBaseObject::ReadProperty(key, value);
  }

  void ReadChild(TStream* stream, const QString& className, const QString& name) override {
    if (className == u"TFontObject" && name == u"Font") {
      ReadFontObject(stream, &Font);
    } else if (className == u"TStringsObject" && name == u"Items") {
      ReadStringsObject(stream, &Items);
    } else if (className == u"TBufferObject" && name == u"Data") {
      std::unique_ptr<TMemoryStream> bytes = ReadBufferObjectStream(stream);
      Data.Clear();
      Data.LoadFromStream(bytes.get());
    } else if (className == u"TListObject" && name == u"Lines") {
      Lines.Clear(true);
      Lines.ReadBlock(stream);
    } else {
      TBaseObject::ReadChild(stream, className, name);
    }
  }
};

// Records what the parser hands it. Children of class "TRecorder" are read as nested recorders; every
// other child is recorded and then skipped by the base. A key "Fail" raises, as a damaged value would.
class TRecorder : public TBaseObject {
 public:
  std::vector<std::pair<QString, QString>> Properties;
  std::vector<std::pair<QString, QString>> Children;  // class name, object name
  std::vector<std::unique_ptr<TRecorder>> Nested;

  QString GetClassName() const override { return QStringLiteral("TRecorder"); }

  void WriteProperties(TProjectStream* w) override {
    for (const auto& [key, value] : Properties) w->WriteString(key, value);
    for (const auto& child : Nested) child->WriteBlock(w);
  }

  void ReadProperty(const QString& key, const QString& value) override {
    if (key == u"Fail") throw EConvertError(QStringLiteral("damaged value"));
    Properties.emplace_back(key, value);
  }

  void ReadChild(TStream* stream, const QString& className, const QString& name) override {
    Children.emplace_back(className, name);
    if (className == u"TRecorder") {
      auto child = std::make_unique<TRecorder>();
      child->SetName(name);
      child->ReadBlock(stream);
      Nested.push_back(std::move(child));
    } else if (className == u"TBoom") {
      // A child reader that fails after consuming part of its block.
      QString line;
      ReadStreamLine(stream, line);
      throw EReadError(QStringLiteral("child reader failed"));
    } else {
      TBaseObject::ReadChild(stream, className, name);
    }
  }

  QString Value(const QString& key) const {
    for (const auto& [k, v] : Properties)
      if (k == key) return v;
    return QStringLiteral("<missing>");
  }
};

// Counts its own destruction, to check who frees what.
class TCounted : public TBaseObject {
 public:
  explicit TCounted(int* deaths, const QString& name = QString()) : FDeaths(deaths) { SetName(name); }
  ~TCounted() override { ++*FDeaths; }

 private:
  int* FDeaths;
};

// The UTF-16LE bytes of a text, as the project text stores it.
inline QByteArray Utf16Le(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size() * 2);
  for (QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  return bytes;
}

// A memory stream holding the bytes, positioned at 0.
inline std::unique_ptr<TMemoryStream> StreamOf(const QByteArray& bytes) {
  auto stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(bytes.constData(), bytes.size());
  stream->SetPosition(0);
  return stream;
}

inline QByteArray BytesOf(TMemoryStream& stream) {
  return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
}

}  // namespace samples

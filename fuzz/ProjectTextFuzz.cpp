// The compressed text container and the project-text parser on arbitrary bytes.
//
// The first byte picks the path: even reads the rest as a container (TProjectLoad), odd hands the rest to
// the parser as UTF-16 text directly (the container's zlib body would keep most inputs from reaching it).
// The text is read into a small tree: a list whose children may be geoboard lines (made by the class-name
// factory), nested lists, and the three adapters over a font, strings and a buffer. The tree is then
// written again and read back, so the writer sees whatever the parser accepted.
#include "FuzzSupport.h"

#include "common/CtrlFactory.h"
#include "common/ListObject.h"
#include "platform/rtl/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A list that also takes the adapters and nested lists as children; the adapters' targets live with it.
class TFuzzList : public TListObject {
 public:
  TFuzzList(int depth) : FDepth(depth) {}
  ~TFuzzList() override { Clear(true); }

  void ReadChild(TStream* stream, const QString& className, const QString& name) override {
    if (className == QLatin1String("TListObject") && FDepth < 8) {
      auto child = std::make_unique<TFuzzList>(FDepth + 1);
      child->SetName(name);
      child->ReadBlock(stream);
      Add(std::move(child));
    } else if (className == QLatin1String("TFontObject")) {
      auto font = std::make_unique<TFont>();
      auto child = std::make_unique<TFontObject>();
      child->SetFont(font.get());
      child->SetName(name);
      child->ReadBlock(stream);
      Add(std::move(child));
      FFonts.push_back(std::move(font));
    } else if (className == QLatin1String("TStringsObject")) {
      auto strings = std::make_unique<TStringList>();
      auto child = std::make_unique<TStringsObject>();
      child->SetStrings(strings.get());
      child->SetName(name);
      child->ReadBlock(stream);
      Add(std::move(child));
      FStrings.push_back(std::move(strings));
    } else if (className == QLatin1String("TBufferObject")) {
      auto buffer = std::make_unique<TMemoryStream>();
      auto child = std::make_unique<TBufferObject>();
      child->SetStream(buffer.get());
      child->SetName(name);
      child->ReadBlock(stream);
      Add(std::move(child));
      FBuffers.push_back(std::move(buffer));
    } else if (className == QLatin1String("Font")) {
      TFont font;
      ReadFontObject(stream, &font);
    } else if (className == QLatin1String("Strings")) {
      TStringList strings;
      ReadStringsObject(stream, &strings);
    } else if (className == QLatin1String("Buffer")) {
      (void)ReadBufferObjectStream(stream);
    } else {
      TListObject::ReadChild(stream, className, name);
    }
  }

 private:
  int FDepth;
  std::vector<std::unique_ptr<TFont>> FFonts;
  std::vector<std::unique_ptr<TStringList>> FStrings;
  std::vector<std::unique_ptr<TMemoryStream>> FBuffers;
};

// Header lines carry names as they stand, so names with a line break or a "]" cannot come back the same.
bool NamesFitHeaders(const TBaseObject* object) {
  const QString& name = object->Name();
  if (name.contains(u'\r') || name.contains(u'\n') || name.contains(u']')) return false;
  if (auto* list = dynamic_cast<const TListObject*>(object))
    for (int i = 0; i < list->Count(); ++i)
      if (!NamesFitHeaders(list->GetItem(i))) return false;
  return true;
}

void ReadText(TStream* text) {
  TFuzzList root(0);
  TLoadObject loader;
  loader.SetTarget(&root);
  loader.ReadBlock(text);

  // Write what was read, as a container, and read that back.
  TMemoryStream stored;
  root.SaveToStream(&stored);
  stored.SetPosition(0);
  TFuzzList again(0);
  again.LoadFromStream(&stored);
  // With FUZZ_ROUND_TRIP set, a tree written, read and written again must give the same text.
  // The loader never applies the top-level header's name, so only the children's names are compared.
  if (getenv("FUZZ_ROUND_TRIP") != nullptr && NamesFitHeaders(&root)) {
    root.SetName(QString());
    TProjectStream first, second;
    root.WriteBlock(&first);
    again.WriteBlock(&second);
    if (first.GetSize() != second.GetSize() ||
        memcmp(first.Memory(), second.Memory(), static_cast<size_t>(first.GetSize())) != 0) {
      auto text = [](TProjectStream& s) {
        return QString::fromUtf16(static_cast<const char16_t*>(s.Memory()), static_cast<qsizetype>(s.GetSize() / 2));
      };
      fprintf(stderr, "round trip differs:\n%s\n--- after writing and reading again:\n%s\n",
              qPrintable(text(first)), qPrintable(text(second)));
      abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool rawText = (data[0] & 1) != 0;
  auto input = fuzz::StreamOf(data + 1, size - 1);
  try {
    if (rawText) {
      ReadText(input.get());
    } else {
      std::unique_ptr<TProjectLoad> text = TProjectLoad::CreateFromStream(input.get(), false);
      ReadText(text.get());
    }
  } catch (const Exception&) {
    // A clear error is an accepted outcome; crashes, hangs and leaks are not.
  }
  return 0;
}

#include "platform/rtl/Collate.h"

#include <QCollator>
#include <QLocale>

#include <atomic>
#include <mutex>

namespace {

// Collators are costly to make, so each thread keeps one pair and remakes it when the locale changes.
std::mutex gLocaleMutex;
QString gLocaleName;  // empty: the system locale
std::atomic<int> gGeneration{0};

QLocale CollationLocale() {
  std::lock_guard lock(gLocaleMutex);
  if (!gLocaleName.isEmpty()) return QLocale(gLocaleName);
  QLocale system = QLocale::system();
  // The C locale has no collation of its own; use the neutral one, which sorts accents beside letters.
  if (system.language() == QLocale::C) return QLocale(QLocale::English, QLocale::UnitedStates);
  return system;
}

struct Collators {
  int generation = -1;
  QCollator insensitive;
  QCollator sensitive;

  void Refresh() {
    const int current = gGeneration.load();
    if (generation == current) return;
    const QLocale locale = CollationLocale();
    insensitive = QCollator(locale);
    insensitive.setCaseSensitivity(Qt::CaseInsensitive);
    sensitive = QCollator(locale);
    sensitive.setCaseSensitivity(Qt::CaseSensitive);
    generation = current;
  }
};

Collators& ThreadCollators() {
  thread_local Collators collators;
  collators.Refresh();
  return collators;
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

}  // namespace

void SetCollationLocale(const QString& name) {
  {
    std::lock_guard lock(gLocaleMutex);
    gLocaleName = name;
  }
  ++gGeneration;
}

int AnsiCompareText(const QString& a, const QString& b) {
  const int r = ThreadCollators().insensitive.compare(a, b);
  return Sign(r);
}

int AnsiCompareStr(const QString& a, const QString& b) {
  int r = ThreadCollators().sensitive.compare(a, b);
  // Texts the collation holds equal but that differ in code units are still different texts.
  if (r == 0 && a != b) r = CompareStr(a, b);
  return Sign(r);
}

bool AnsiSameText(const QString& a, const QString& b) { return AnsiCompareText(a, b) == 0; }
bool AnsiSameStr(const QString& a, const QString& b) { return a == b; }

int CompareStr(const QString& a, const QString& b) { return Sign(QString::compare(a, b, Qt::CaseSensitive)); }

int CompareText(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t x = FoldAscii(a[i].unicode());
    const char16_t y = FoldAscii(b[i].unicode());
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(const QString& a, const QString& b) { return CompareText(a, b) == 0; }

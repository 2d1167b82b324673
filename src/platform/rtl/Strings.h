// The class library's string lists.
//
// `TStrings` is the abstract list of texts with an associated pointer-sized object each, and the Name=Value
// access that settings use: the name is the text before the first NameValueSeparator, compared without
// letter case unless the list is case-sensitive; the value is everything after it. `TStringList` is the
// concrete list, optionally sorted. Indexes are 0-based; an index out of range raises EListError.
#pragma once

#include "platform/rtl/Classes.h"

#include <QString>
#include <QStringList>

#include <vector>

class TStrings {
 public:
  TStrings() = default;
  virtual ~TStrings();
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  virtual int Count() const = 0;
  virtual QString Get(int index) const = 0;
  virtual void Put(int index, const QString& text) = 0;
  virtual void* GetObject(int index) const = 0;
  virtual void PutObject(int index, void* object) = 0;
  virtual void Insert(int index, const QString& text) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual int IndexOf(const QString& text) const;
  virtual int Add(const QString& text);

  int AddObject(const QString& text, void* object);
  void InsertObject(int index, const QString& text, void* object);
  void Append(const QString& text) { Add(text); }
  void AddStrings(const TStrings& source);
  void Assign(const TStrings& source);
  void Exchange(int a, int b);
  void Move(int from, int to);
  int IndexOfObject(void* object) const;

  bool CaseSensitive() const { return FCaseSensitive; }
  virtual void SetCaseSensitive(bool value) { FCaseSensitive = value; }
  QChar NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(QChar c) { FNameValueSeparator = c; }

  // Name=Value access.
  QString Names(int index) const;           // the name of line index, empty when it has no separator
  QString ValueFromIndex(int index) const;  // the value of line index
  int IndexOfName(const QString& name) const;
  QString Values(const QString& name) const;  // empty when the name is missing
  // Replaces the value of an existing name, appends a new Name=Value line, and removes the line for an
  // empty value.
  void SetValue(const QString& name, const QString& value);

  // The whole list as text: every line followed by CR LF. Setting the text replaces the lines, split at
  // CR LF, CR or LF; a final line break does not make an empty last line.
  QString Text() const;
  void SetText(const QString& text);
  // Comma text: lines separated by commas, those with blanks, commas or quotes in double quotes.
  QString CommaText() const;

  QStringList ToStringList() const;

  // Files are read as UTF-8 when they start with its byte-order mark or are valid UTF-8, as UTF-16 with a
  // byte-order mark, and as ANSI otherwise; they are written as UTF-8 with CR LF.
  void LoadFromStream(TStream* stream);
  void SaveToStream(TStream* stream) const;
  void LoadFromFile(const QString& path);
  void SaveToFile(const QString& path) const;

 protected:
  int CompareStrings(const QString& a, const QString& b) const;

 private:
  bool FCaseSensitive = false;
  QChar FNameValueSeparator = u'=';
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
 public:
  TStringList() = default;
  ~TStringList() override;

  int Count() const override { return static_cast<int>(FItems.size()); }
  QString Get(int index) const override;
  void Put(int index, const QString& text) override;
  void* GetObject(int index) const override;
  void PutObject(int index, void* object) override;
  void Insert(int index, const QString& text) override;
  void Delete(int index) override;
  void Clear() override;
  int IndexOf(const QString& text) const override;
  int Add(const QString& text) override;
  void SetCaseSensitive(bool value) override;

  QString operator[](int index) const { return Get(index); }

  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  virtual void Sort();
  // Binary search of a sorted list: true and the index of the match, or false and the insertion index.
  bool Find(const QString& text, int& index) const;

 private:
  struct Item {
    QString text;
    void* object = nullptr;
  };
  void CheckIndex(int index) const;

  std::vector<Item> FItems;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
};

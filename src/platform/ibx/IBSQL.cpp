/*
 * Runs SQL statements through the Firebird client and moves values between Qt types and the
 * engine's message buffers. SetSQL collects the :name markers as parameters, Prepare has the
 * engine compile the text and describe its columns, BindParams writes the parameter values into
 * the input buffer, and ExecQuery then opens a cursor or executes at once. A field holds no value
 * of its own: it reads the current row in the statement's output buffer, so what it returns
 * changes with the next fetch. Preparing needs a connected database and an active transaction, and
 * both hold unowned pointers to the statement, which it must withdraw before it goes. Prepared
 * forms of replaced texts are kept for reuse until they are pushed out or freed.
 */
#include "platform/ibx/IBSQL.h"

#include "platform/ibx/FbClient.h"
#include "platform/ibx/IBBlob.h"
#include "platform/rtl/Classes.h"

#include <ibase.h>

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Firebird;

namespace {

// This is the Julian day number of the engine's day 0, so the offset converts both ways: 1 January
// 1970 is Julian day 2440588 and engine day 40587.
constexpr int kJulianDayOfEngineEpoch = 2400001;  // the engine counts days from 17 November 1858
// Engine times count ten-thousandths of a second since midnight, which makes one millisecond 10
// units.
constexpr int64_t kTimeUnitsPerSecond = 10000;

// A digit cannot start a name, so the colon in 12:30 is left alone by RewriteNamedParams; digits
// and $ are accepted from the second character on.
bool IsIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Gives 1 for zero or a negative n. The largest power that fits in 64 bits is 10^18.
int64_t Pow10(int n) {
  int64_t r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

// Raised by the layer itself, before a value is narrowed, with the SQL code the engine uses for
// arithmetic errors, so callers can handle both alike.
[[noreturn]] void Overflow() {
  throw EIBError(QStringLiteral("Arithmetic overflow or division by zero has occurred.\n"
                                "arithmetic exception, numeric overflow, or string truncation"),
                 -802, isc_arith_except);
}

// Carries the same codes as Overflow; just the last line of the message tells the two apart.
[[noreturn]] void Truncation() {
  throw EIBError(QStringLiteral("Arithmetic overflow or division by zero has occurred.\n"
                                "arithmetic exception, numeric overflow, or string truncation\n"
                                "string right truncation"),
                 -802, isc_arith_except);
}

// Covers both a value of a kind the column cannot take and a text that does not parse as a number
// or a date.
[[noreturn]] void BadConversion(const QString& name) {
  throw EIBError(QStringLiteral("Conversion error: the value of %1 does not fit its column").arg(name), -413,
                 isc_convert_error);
}

// Takes the date and the clock time as they stand in the value, without converting time zones.
// 2000-01-01 12:00:00.250 becomes day 2451545 - 2400001 = 51544 and time 43200250 * 10 =
// 432002500.
ISC_TIMESTAMP EncodeTimestamp(const QDateTime& value) {
  ISC_TIMESTAMP ts{};
  ts.timestamp_date = static_cast<ISC_DATE>(value.date().toJulianDay() - kJulianDayOfEngineEpoch);
  const QTime t = value.time();
  ts.timestamp_time = static_cast<ISC_TIME>(t.msecsSinceStartOfDay() * (kTimeUnitsPerSecond / 1000));
  return ts;
}

QDate DecodeDate(ISC_DATE date) { return QDate::fromJulianDay(static_cast<qint64>(date) + kJulianDayOfEngineEpoch); }
// The division drops what is finer than a millisecond: 432002507 gives 43200250 ms, the same as
// 432002500.
QTime DecodeTime(ISC_TIME time) {
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(time / (kTimeUnitsPerSecond / 1000)));
}

// A number given as text, for a numeric column: integer or decimal with "." or the locale's separator.
double ParseNumber(const QByteArray& utf8, const QString& name) {
  QString text = QString::fromUtf8(utf8).trimmed();
  bool ok = false;
  const double v = text.replace(FormatSettings().DecimalSeparator, u'.').toDouble(&ok);
  if (!ok) BadConversion(name);
  return v;
}

// Writes a scaled integer exactly, without going through a double. With scale -2, -12345 gives
// "-123.45" and -5 gives "-0.05", the fraction being padded with zeros on the left; with scale 2,
// 7 gives "700".
QString FormatScaled(int64_t value, int scale) {
  if (scale >= 0) return QString::number(value * Pow10(scale));
  const int64_t divisor = Pow10(-scale);
  const bool negative = value < 0;
  // The lowest 64-bit value has no positive counterpart, so one is added before the negation and
  // given back in unsigned arithmetic.
  const uint64_t magnitude = negative ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
  QString frac = QString::number(magnitude % static_cast<uint64_t>(divisor)).rightJustified(-scale, u'0');
  return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / static_cast<uint64_t>(divisor)) +
         FormatSettings().DecimalSeparator + frac;
}

}  // namespace

// ----- named parameters -----

QString RewriteNamedParams(const QString& sql, std::vector<QString>& names) {
  // One pass over the text puts a ? for each named marker and appends its name, repeats included,
  // so names[i] belongs to the i-th marker written. "a = :x or b = :X" becomes "a = ? or b = ?"
  // with the names x and X; SetParamNames merges them later.
  names.clear();
  QString out;
  out.reserve(sql.size());
  const qsizetype n = sql.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = sql[i];
    if (c == u'\'' || c == u'"') {
      // A quoted text or identifier; a doubled quote stays inside it.
      qsizetype j = i + 1;
      // In 'it''s :x' the doubled quote is stepped over as a pair, so the scan ends at the last
      // quote and :x remains text.
      while (j < n) {
        if (sql[j] == c) {
          if (j + 1 < n && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // Steps past the closing quote. An unclosed quote leaves j at n, and the limit keeps the
      // copy within the text, whose rest is then passed on unchanged.
      j = std::min(j + 1, n);
      out += QStringView(sql).mid(i, j - i);
      i = j;
    } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
      // The copy stops before the line break, which the next round copies as an ordinary
      // character, so the comment still ends where it did.
      qsizetype j = sql.indexOf(u'\n', i);
      if (j < 0) j = n;
      out += QStringView(sql).mid(i, j - i);
      i = j;
    } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
      qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
      j = j < 0 ? n : j + 2;
      out += QStringView(sql).mid(i, j - i);
      i = j;
    } else if (c == u':' && i + 1 < n && IsIdentStart(sql[i + 1])) {
      // A colon not followed by a letter or underscore does not get here and is copied as it is.
      qsizetype j = i + 1;
      while (j < n && IsIdentChar(sql[j])) ++j;
      names.push_back(sql.mid(i + 1, j - i - 1));
      out += u'?';
      i = j;
    } else {
      // A ? already in the text is copied here without adding a name, which makes the counts
      // differ in Prepare and raises there.
      out += c;
      ++i;
    }
  }
  return out;
}

// ----- TIBXSQLVAR -----

TIBXSQLVAR::TIBXSQLVAR(TIBSQL* owner, const QString& name) : FOwner(owner), FName(name) {}
TIBXSQLVAR::~TIBXSQLVAR() = default;

// ColumnIndex tells the two uses of this class apart: zero or above is an output field, negative
// is a parameter. A parameter takes its type from the prepared statement, so it gives 0 until
// there is one.
int TIBXSQLVAR::SqlType() const {
  if (ColumnIndex >= 0) return static_cast<int>(FOwner->ColumnInfo(ColumnIndex).Type);
  const TIBColumnInfo* info = FOwner->ParamInfoFor(this);
  return info ? static_cast<int>(info->Type) : 0;
}

int TIBXSQLVAR::SqlSubType() const {
  if (ColumnIndex >= 0) return FOwner->ColumnInfo(ColumnIndex).SubType;
  const TIBColumnInfo* info = FOwner->ParamInfoFor(this);
  return info ? info->SubType : 0;
}

// A field looks at the null flag of the current row, so asking without a current row raises
// instead of answering true.
bool TIBXSQLVAR::IsNull() const {
  if (ColumnIndex < 0) return FKind == TKind::Null;
  bool isNull = false;
  FOwner->ColumnData(ColumnIndex, isNull);
  return isNull;
}

// Null reads as 0, and so does a parameter of a kind that holds no number. Fractions are cut off
// toward zero, both from doubles and from scaled columns.
int64_t TIBXSQLVAR::AsInt64() const {
  if (ColumnIndex < 0) {
    switch (FKind) {
      case TKind::Int: return FInt;
      case TKind::Double: return static_cast<int64_t>(FDouble);
      case TKind::Text: return StrToInt64(QString::fromUtf8(FBytes).trimmed());
      default: return 0;
    }
  }
  bool isNull = false;
  const uint8_t* data = FOwner->ColumnData(ColumnIndex, isNull);
  if (isNull) return 0;
  const TIBColumnInfo& info = FOwner->ColumnInfo(ColumnIndex);
  int64_t raw = 0;
  switch (info.Type) {
    // The row is a plain byte buffer with the engine's offsets, so values are copied out by memcpy
    // instead of being read through a cast pointer, which would rely on alignment.
    case SQL_SHORT: { int16_t v; std::memcpy(&v, data, 2); raw = v; break; }
    case SQL_LONG: { int32_t v; std::memcpy(&v, data, 4); raw = v; break; }
    case SQL_INT64: { int64_t v; std::memcpy(&v, data, 8); raw = v; break; }
    case SQL_BOOLEAN: return data[0] ? 1 : 0;
    case SQL_FLOAT:
    case SQL_DOUBLE: return static_cast<int64_t>(AsDouble());
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB: return StrToInt64(AsString().trimmed());
    default: throw EConvertError(QStringLiteral("Cannot read %1 as a number").arg(FName));
  }
  // A negative scale counts the decimals: 12.99 in a NUMERIC(9,2) arrives as 1299 with scale -2
  // and gives 12; -12.99 gives -12.
  if (info.Scale < 0) return raw / Pow10(-info.Scale);
  return raw * Pow10(info.Scale);
}

// The range is tested on the 64-bit value, since after the cast an overflow could no longer be
// seen.
int32_t TIBXSQLVAR::AsInteger() const {
  const int64_t v = AsInt64();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) Overflow();
  return static_cast<int32_t>(v);
}

double TIBXSQLVAR::AsDouble() const {
  if (ColumnIndex < 0) {
    switch (FKind) {
      case TKind::Int: return static_cast<double>(FInt);
      case TKind::Double: return FDouble;
      case TKind::Text: return ParseNumber(FBytes, FName);
      default: return 0;
    }
  }
  bool isNull = false;
  const uint8_t* data = FOwner->ColumnData(ColumnIndex, isNull);
  if (isNull) return 0;
  const TIBColumnInfo& info = FOwner->ColumnInfo(ColumnIndex);
  switch (info.Type) {
    case SQL_FLOAT: { float v; std::memcpy(&v, data, 4); return v; }
    case SQL_DOUBLE: { double v; std::memcpy(&v, data, 8); return v; }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      int64_t raw = 0;
      if (info.Type == SQL_SHORT) { int16_t v; std::memcpy(&v, data, 2); raw = v; }
      else if (info.Type == SQL_LONG) { int32_t v; std::memcpy(&v, data, 4); raw = v; }
      else std::memcpy(&raw, data, 8);
      // 1299 with scale -2 gives about 12.99; the result is a binary approximation, whereas
      // AsString formats the same raw integer exactly.
      return static_cast<double>(raw) * std::pow(10.0, info.Scale);
    }
    case SQL_BOOLEAN: return data[0] ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB: return ParseNumber(AsString().toUtf8(), FName);
    default: throw EConvertError(QStringLiteral("Cannot read %1 as a number").arg(FName));
  }
}

// Null gives a null QString. Numbers follow the locale's decimal separator, while dates are
// written in a fixed year-first form.
QString TIBXSQLVAR::AsString() const {
  if (ColumnIndex < 0) {
    switch (FKind) {
      case TKind::Int: return QString::number(FInt);
      case TKind::Double: return FloatToStr(FDouble);
      case TKind::Text: return QString::fromUtf8(FBytes);
      case TKind::Bytes: return QString::fromUtf8(FBytes);
      case TKind::DateTime: return FDateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
      default: return QString();
    }
  }
  bool isNull = false;
  const uint8_t* data = FOwner->ColumnData(ColumnIndex, isNull);
  if (isNull) return QString();
  const TIBColumnInfo& info = FOwner->ColumnInfo(ColumnIndex);
  switch (info.Type) {
    case SQL_TEXT: {
      QString text =
          ibx_detail::DecodeText(reinterpret_cast<const char*>(data), static_cast<int>(info.Length), info.CharSet);
      // A UTF8 CHAR(n) comes padded to 4n bytes: keep its n characters.
      if ((info.CharSet & 0xFF) == 4) text.truncate(static_cast<qsizetype>(info.Length / 4));
      // For a CHAR(3) holding "é" the length is 12: two bytes of text and ten spaces decode to 11
      // characters, cut here to 3. The padding up to n stays, so callers that parse the text trim
      // it first.
      return text;
    }
    case SQL_VARYING: {
      // A VARCHAR starts with a two-byte count of the bytes in use; the Length of the column is
      // its capacity and would take in leftovers of earlier rows.
      uint16_t length;
      std::memcpy(&length, data, 2);
      return ibx_detail::DecodeText(reinterpret_cast<const char*>(data + 2), length, info.CharSet);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      int64_t raw = 0;
      if (info.Type == SQL_SHORT) { int16_t v; std::memcpy(&v, data, 2); raw = v; }
      else if (info.Type == SQL_LONG) { int32_t v; std::memcpy(&v, data, 4); raw = v; }
      else std::memcpy(&raw, data, 8);
      return FormatScaled(raw, info.Scale);
    }
    case SQL_FLOAT:
    case SQL_DOUBLE: return FloatToStr(AsDouble());
    case SQL_BOOLEAN: return data[0] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: {
      const QDateTime dt = AsDateTime();
      if (info.Type == SQL_TYPE_DATE) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
      if (info.Type == SQL_TYPE_TIME) return dt.time().toString(QStringLiteral("hh:mm:ss.zzz"));
      return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    }
    // Subtype 1 is a text blob and is decoded by its own character set. Other blobs are read as
    // UTF-8, which is character set 4.
    case SQL_BLOB: {
      const QByteArray bytes = AsBytes();
      return ibx_detail::DecodeText(bytes.constData(), static_cast<int>(bytes.size()),
                                    info.SubType == 1 ? info.CharSet : 4);
    }
    default: throw EConvertError(QStringLiteral("Cannot read %1 as text").arg(FName));
  }
}

// A parameter gives a date just when one was assigned as such; its text is not parsed here. Null
// gives an invalid QDateTime.
QDateTime TIBXSQLVAR::AsDateTime() const {
  if (ColumnIndex < 0) return FKind == TKind::DateTime ? FDateTime : QDateTime();
  bool isNull = false;
  const uint8_t* data = FOwner->ColumnData(ColumnIndex, isNull);
  if (isNull) return QDateTime();
  const TIBColumnInfo& info = FOwner->ColumnInfo(ColumnIndex);
  switch (info.Type) {
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP ts;
      std::memcpy(&ts, data, sizeof ts);
      return QDateTime(DecodeDate(ts.timestamp_date), DecodeTime(ts.timestamp_time));
    }
    case SQL_TYPE_DATE: {
      ISC_DATE d;
      std::memcpy(&d, data, sizeof d);
      return QDateTime(DecodeDate(d), QTime(0, 0));
    }
    case SQL_TYPE_TIME: {
      ISC_TIME t;
      std::memcpy(&t, data, sizeof t);
      // A time column has no date, so a fixed day, the zero day of Delphi dates, fills the gap;
      // AsString drops it again.
      return QDateTime(QDate(1899, 12, 30), DecodeTime(t));
    }
    case SQL_TEXT:
    case SQL_VARYING: {
      // CHAR columns come padded with spaces, which the ISO parser would reject.
      const QDateTime dt = QDateTime::fromString(AsString().trimmed(), Qt::ISODateWithMs);
      if (!dt.isValid()) throw EConvertError(QStringLiteral("Cannot read %1 as a date").arg(FName));
      return dt;
    }
    default: throw EConvertError(QStringLiteral("Cannot read %1 as a date").arg(FName));
  }
}

// The row holds the eight-byte id of a blob, not its content. Null, or a parameter of another
// kind, gives a default id without an error.
TISCQuad TIBXSQLVAR::AsQuad() const {
  if (ColumnIndex < 0) return FKind == TKind::Quad ? FQuad : TISCQuad{};
  bool isNull = false;
  const uint8_t* data = FOwner->ColumnData(ColumnIndex, isNull);
  if (isNull) return {};
  const TIBColumnInfo& info = FOwner->ColumnInfo(ColumnIndex);
  if (info.Type != SQL_BLOB) IBClientError(QStringLiteral("Column %1 is not a blob").arg(FName));
  ISC_QUAD q;
  std::memcpy(&q, data, sizeof q);
  return TISCQuad{static_cast<uint32_t>(q.gds_quad_high), q.gds_quad_low};
}

QByteArray TIBXSQLVAR::AsBytes() const {
  if (ColumnIndex < 0) return FBytes;
  bool isNull = false;
  const uint8_t* data = FOwner->ColumnData(ColumnIndex, isNull);
  if (isNull) return {};
  const TIBColumnInfo& info = FOwner->ColumnInfo(ColumnIndex);
  if (info.Type == SQL_BLOB) {
    // The content is fetched through a temporary stream in the statement's transaction. The size
    // is known once the id is set, so the buffer is allocated once and the blob is read whole into
    // memory.
    TIBBlobStream blob;
    blob.SetMode(bmRead);
    blob.SetDatabase(FOwner->Database());
    blob.SetTransaction(FOwner->Transaction());
    blob.SetBlobID(AsQuad());
    QByteArray bytes(static_cast<qsizetype>(blob.GetSize()), Qt::Uninitialized);
    blob.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
  }
  if (info.Type == SQL_VARYING) {
    uint16_t length;
    std::memcpy(&length, data, 2);
    return QByteArray(reinterpret_cast<const char*>(data + 2), length);
  }
  if (info.Type == SQL_TEXT) return QByteArray(reinterpret_cast<const char*>(data), info.Length);
  // The remaining types go through their text form, so an integer 42 gives the two bytes "42".
  return AsString().toUtf8();
}

// Each setter calls this first, because a field is a view of the fetched row and has nowhere to
// store a value.
void TIBXSQLVAR::CheckParam() const {
  if (ColumnIndex >= 0) IBClientError(QStringLiteral("Column %1 cannot be assigned").arg(FName));
}

void TIBXSQLVAR::SetAsInteger(int32_t value) { SetAsInt64(value); }

// Setters just record the kind and the value. Conversion to the column's type waits for
// BindParams, so a value that does not fit raises in ExecQuery, not here.
void TIBXSQLVAR::SetAsInt64(int64_t value) {
  CheckParam();
  FKind = TKind::Int;
  FInt = value;
}

void TIBXSQLVAR::SetAsDouble(double value) {
  CheckParam();
  FKind = TKind::Double;
  FDouble = value;
}

void TIBXSQLVAR::SetAsString(const QString& value) {
  CheckParam();
  FKind = TKind::Text;
  FBytes = value.toUtf8();
}

void TIBXSQLVAR::SetAsDateTime(const QDateTime& value) {
  CheckParam();
  // An invalid date is stored as null; kept as a date it would fail the conversion when bound.
  if (!value.isValid()) {
    Clear();
    return;
  }
  FKind = TKind::DateTime;
  FDateTime = value;
}

void TIBXSQLVAR::SetAsBytes(const QByteArray& value) {
  CheckParam();
  FKind = TKind::Bytes;
  FBytes = value;
}

void TIBXSQLVAR::SetAsQuad(TISCQuad value) {
  CheckParam();
  FKind = TKind::Quad;
  FQuad = value;
}

// Takes the bytes from the stream's current position to its end. No stream, or one already at its
// end, assigns an empty value, which is not null.
void TIBXSQLVAR::LoadFromStream(TStream* stream) {
  CheckParam();
  QByteArray bytes;
  if (stream) {
    const int64_t remaining = std::max<int64_t>(0, stream->GetSize() - stream->GetPosition());
    bytes.resize(static_cast<qsizetype>(remaining));
    if (remaining > 0) stream->ReadBuffer(bytes.data(), remaining);
  }
  SetAsBytes(bytes);
}

void TIBXSQLVAR::Clear() {
  CheckParam();
  FKind = TKind::Null;
  FBytes.clear();
}

// ----- TIBSQL -----

TIBSQL::TIBSQL() = default;

// The engine handles are freed first, while the database is still linked. Withdrawing from the
// transaction and the database then matters because both hold plain pointers and would later call
// a dead object.
TIBSQL::~TIBSQL() {
  Unprepare();
  FreeKeptForms();
  if (FTransaction) FTransaction->RemoveRef(this);
  if (FDatabase) FDatabase->RemoveStatement(this);
}

void TIBSQL::SetDatabase(TIBDatabase* database) {
  if (database == FDatabase) return;
  // Prepared forms belong to the old attachment and cannot run on another. The text and the
  // parameter values stay, and the next run prepares anew.
  Unprepare();
  FreeKeptForms();
  if (FDatabase) FDatabase->RemoveStatement(this);
  FDatabase = database;
  if (FDatabase) FDatabase->AddStatement(this);
}

// The default transaction is looked up at each call, so a statement without its own follows a
// later change of the database's default.
TIBTransaction* TIBSQL::Transaction() const {
  if (FTransaction) return FTransaction;
  return FDatabase ? FDatabase->DefaultTransaction() : nullptr;
}

void TIBSQL::SetTransaction(TIBTransaction* transaction) {
  if (transaction == FTransaction) return;
  // The open cursor belongs to the old transaction and must end with the switch; the prepared
  // statement is kept.
  Close();
  if (FTransaction) FTransaction->RemoveRef(this);
  FTransaction = transaction;
  if (FTransaction) FTransaction->AddRef(this);
}

void TIBSQL::SetSQL(const QString& text) {
  // The cursor has to be closed before the handle is put away below, since Close reaches it
  // through FHandle.
  ForceClose();
  if (FHandle) {
    // The prepared form waits for the text to come back; the oldest kept form makes room.
    TKeptForm kept;
    kept.Text = FSQL;
    // Stores the setting under which the old text was set; ParamCheck itself is public to callers'
    // changes and may differ by now.
    kept.ParamCheck = FTextParamCheck;
    kept.Handle = FHandle;
    kept.Fields = std::move(FFields);
    kept.ParamNames = std::move(FParamNames);
    FHandle = nullptr;
    FFields.clear();
    // Forms are appended at the back, so the front is the oldest. Making room before adding keeps
    // the list within kKeptForms.
    if (FKept.size() >= kKeptForms) {
      FreeHandle(FKept.front().Handle);
      FKept.erase(FKept.begin());
    }
    FKept.push_back(std::move(kept));
  }
  FSQL = text;
  // Parameters are built anew even when the same text is set again: their values are lost, and
  // pointers obtained from ParamByName before this call are dead.
  FParams.clear();
  FParamPlaces.clear();
  FParamNames.clear();
  FTextParamCheck = ParamCheck;
  // Both must match, because the same text with ParamCheck off reaches the engine with its :name
  // markers unreplaced. The comparison is exact, so another spacing or case is another form.
  const auto found = std::find_if(FKept.begin(), FKept.end(), [&](const TKeptForm& k) {
    return k.ParamCheck == ParamCheck && k.Text == text;
  });
  if (found != FKept.end()) {
    FHandle = found->Handle;
    FFields = std::move(found->Fields);
    // The names are moved out before the entry is erased, which ends the life of what found refers
    // to. Erasing it leaves the handle with one owner; otherwise it would be freed twice.
    std::vector<QString> names = std::move(found->ParamNames);
    FKept.erase(found);
    SetParamNames(names);
    return;
  }
  // Without ParamCheck the statement has no parameters to bind, and Prepare refuses it if the
  // engine reports some.
  if (!ParamCheck) return;
  std::vector<QString> names;
  // Just the names are wanted here, so that parameters can be set before preparing; Prepare does
  // the rewriting again for the engine's text.
  RewriteNamedParams(FSQL, names);
  SetParamNames(names);
}

// Makes one parameter per distinct name, ignoring case, and notes for each marker which one it
// uses. The names a, B, A give the parameters a and B and the places 0, 1, 0, so a single
// assignment to a fills the first and third markers.
void TIBSQL::SetParamNames(const std::vector<QString>& names) {
  FParamNames = names;
  for (const QString& name : names) {
    auto it = std::find_if(FParams.begin(), FParams.end(), [&](const std::unique_ptr<TIBXSQLVAR>& p) {
      return p->Name().compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it == FParams.end()) {
      FParams.push_back(std::make_unique<TIBXSQLVAR>(this, name));
      it = FParams.end() - 1;
    }
    FParamPlaces.push_back(static_cast<int>(it - FParams.begin()));
  }
}

void TIBSQL::FreeKeptForms() {
  // The list is taken over and left empty before any handle is freed. The form in current use is
  // in FHandle and is not touched.
  std::vector<TKeptForm> kept = std::move(FKept);
  FKept.clear();
  for (TKeptForm& k : kept) FreeHandle(k.Handle);
}

// Goes through SetSQL at each call, which resets the parameters, so values must be assigned after
// the last line is added.
void TIBSQL::AddSQL(const QString& line) { SetSQL(FSQL.isEmpty() ? line : FSQL + u'\n' + line); }

void TIBSQL::CheckDatabase() const {
  if (!FDatabase) IBClientError(QStringLiteral("Database not assigned"));
  FDatabase->CheckConnected();
}

// Calling it on a prepared statement does nothing. FHandle is set after the engine calls have
// succeeded, so a failing text leaves the statement unprepared.
void TIBSQL::Prepare() {
  if (Prepared()) return;
  CheckDatabase();
  if (FSQL.trimmed().isEmpty()) IBClientError(QStringLiteral("Empty query"));
  TIBTransaction* transaction = Transaction();
  if (!transaction) IBClientError(QStringLiteral("Transaction not assigned"));
  transaction->CheckInTransaction();
  std::vector<QString> names;
  const QString text = ParamCheck ? RewriteNamedParams(FSQL, names) : FSQL;
  const QByteArray utf8 = text.toUtf8();
  auto handle = std::make_unique<TIBStatementHandle>();
  ibx_detail::Guard([&] {
    ibx_detail::TStatus status;
    handle->Statement = FDatabase->Handle()->Attachment->prepare(
        &status, transaction->Handle()->Transaction, 0, utf8.constData(), SQL_DIALECT_V6,
        IStatement::PREPARE_PREFETCH_METADATA);
    handle->Type = handle->Statement->getType(&status);
    handle->InMeta = handle->Statement->getInputMetadata(&status);
    handle->OutMeta = handle->Statement->getOutputMetadata(&status);
    auto describe = [&](IMessageMetadata* meta, std::vector<TIBColumnInfo>& cols) {
      const unsigned count = meta->getCount(&status);
      cols.resize(count);
      for (unsigned i = 0; i < count; ++i) {
        TIBColumnInfo& c = cols[i];
        c.Alias = QString::fromUtf8(meta->getAlias(&status, i));
        // The lowest bit of an engine type says whether the column may be null; clearing it lets
        // the switches compare with the plain SQL_ constants. Nullness is taken from the null flag
        // of each row.
        c.Type = meta->getType(&status, i) & ~1u;
        c.SubType = meta->getSubType(&status, i);
        c.Length = meta->getLength(&status, i);
        c.Scale = meta->getScale(&status, i);
        c.CharSet = meta->getCharSet(&status, i);
        c.Offset = meta->getOffset(&status, i);
        c.NullOffset = meta->getNullOffset(&status, i);
      }
      return meta->getMessageLength(&status);
    };
    // One zeroed message per direction is allocated here and reused for each run; the offsets
    // stored by describe count from its start.
    handle->InBuffer.fill(0, static_cast<qsizetype>(describe(handle->InMeta, handle->InCols)));
    handle->OutBuffer.fill(0, static_cast<qsizetype>(describe(handle->OutMeta, handle->OutCols)));
  });
  if (handle->InCols.size() != FParamPlaces.size()) {
    // The engine counted markers the names do not match (a "?" in the text, or ParamCheck off with
    // parameters): the statement cannot be bound by name.
    TIBStatementHandle* h = handle.release();
    // Handing the handle to the statement first lets Unprepare release the engine objects in it.
    // "id = ?" ends here with one engine parameter and no name.
    FHandle = h;
    Unprepare();
    IBClientError(QStringLiteral("The statement's parameters cannot be bound by name"));
  }
  FHandle = handle.release();
  FFields.clear();
  for (size_t i = 0; i < FHandle->OutCols.size(); ++i) {
    auto field = std::make_unique<TIBXSQLVAR>(this, FHandle->OutCols[i].Alias);
    // The index turns the object into a field and selects its column in OutCols, which has the
    // same order.
    field->ColumnIndex = static_cast<int>(i);
    FFields.push_back(std::move(field));
  }
}

// Closes the cursor before the statement it came from. Pointers to fields are dead afterwards,
// while the text, the parameters and the kept forms remain.
void TIBSQL::Unprepare() {
  ForceClose();
  if (!FHandle) return;
  TIBStatementHandle* h = FHandle;
  FHandle = nullptr;
  FFields.clear();
  FreeHandle(h);
}

// A successful free also releases the interface, so the pointer is cleared and the release below
// is skipped; after a failure the pointer is still set and is released by hand. The metadata
// objects are released in both cases.
void TIBSQL::FreeHandle(TIBStatementHandle* h) {
  if (!h) return;
  try {
    ibx_detail::TStatus status;
    if (h->Statement) h->Statement->free(&status);
    h->Statement = nullptr;
  } catch (const FbException&) {
    // Freeing fails when the attachment is gone; the handle is released below.
  }
  if (h->Statement) h->Statement->release();
  if (h->InMeta) h->InMeta->release();
  if (h->OutMeta) h->OutMeta->release();
  delete h;
}

// Fills the input buffer marker by marker, choosing the conversion by the engine's column type and
// then by the kind of value. A name used twice is converted separately for each place, so it may
// serve columns of different types.
void TIBSQL::BindParams(TIBTransaction* transaction) {
  uint8_t* buffer = reinterpret_cast<uint8_t*>(FHandle->InBuffer.data());
  for (size_t i = 0; i < FParamPlaces.size(); ++i) {
    const TIBColumnInfo& col = FHandle->InCols[i];
    const TIBXSQLVAR& p = *FParams[static_cast<size_t>(FParamPlaces[i])];
    int16_t nullFlag = p.Kind() == TIBXSQLVAR::TKind::Null ? -1 : 0;
    // The engine looks at this flag first: -1 means null, and the data bytes may then keep what an
    // earlier run left.
    std::memcpy(buffer + col.NullOffset, &nullFlag, 2);
    if (nullFlag) continue;
    uint8_t* data = buffer + col.Offset;
    using K = TIBXSQLVAR::TKind;
    switch (col.Type) {
      case SQL_SHORT:
      case SQL_LONG:
      case SQL_INT64: {
        // A column with scale -2 stores hundredths, so the factor is 100 and 12.3456 is bound as
        // 1235.
        const int64_t factor = Pow10(-col.Scale);
        double scaled = 0;
        int64_t value = 0;
        // Integers for unscaled columns skip the double, which could not hold values above 2^53
        // exactly.
        if (p.Kind() == K::Int && col.Scale == 0) {
          value = p.IntValue();
        } else {
          if (p.Kind() == K::Int) scaled = static_cast<double>(p.IntValue()) * static_cast<double>(factor);
          else if (p.Kind() == K::Double) scaled = p.DoubleValue() * static_cast<double>(factor);
          else if (p.Kind() == K::Text) scaled = ParseNumber(p.TextValue(), p.Name()) * static_cast<double>(factor);
          else BadConversion(p.Name());
          // The limit lies just under 2^63, so the rounding below cannot overflow. Written as a
          // negation, the test also catches NaN, for which each comparison is false.
          if (!(std::fabs(scaled) < 9.2e18)) Overflow();
          // Rounds to the nearest unit, halves away from zero, unlike AsInt64, which cuts off when
          // reading.
          value = static_cast<int64_t>(std::llround(scaled));
        }
        if (col.Type == SQL_SHORT) {
          // The range applies to the scaled value: a two-byte column with scale -2 takes at most
          // 327.67.
          if (value < INT16_MIN || value > INT16_MAX) Overflow();
          const int16_t v = static_cast<int16_t>(value);
          std::memcpy(data, &v, 2);
        } else if (col.Type == SQL_LONG) {
          if (value < INT32_MIN || value > INT32_MAX) Overflow();
          const int32_t v = static_cast<int32_t>(value);
          std::memcpy(data, &v, 4);
        } else {
          std::memcpy(data, &value, 8);
        }
        break;
      }
      case SQL_FLOAT:
      case SQL_DOUBLE: {
        double v = 0;
        if (p.Kind() == K::Int) v = static_cast<double>(p.IntValue());
        else if (p.Kind() == K::Double) v = p.DoubleValue();
        else if (p.Kind() == K::Text) v = ParseNumber(p.TextValue(), p.Name());
        else BadConversion(p.Name());
        if (col.Type == SQL_FLOAT) {
          const float f = static_cast<float>(v);
          std::memcpy(data, &f, 4);
        } else {
          std::memcpy(data, &v, 8);
        }
        break;
      }
      case SQL_BOOLEAN: {
        // Text such as "TRUE" is not accepted; a boolean is bound as an integer, where anything
        // but zero is true.
        if (p.Kind() != K::Int) BadConversion(p.Name());
        data[0] = p.IntValue() ? 1 : 0;
        break;
      }
      case SQL_TEXT:
      case SQL_VARYING: {
        QByteArray bytes;
        // Numbers are written without regard to the locale, and doubles with 17 significant
        // digits, enough to read back the same value.
        if (p.Kind() == K::Text || p.Kind() == K::Bytes) bytes = p.TextValue();
        else if (p.Kind() == K::Int) bytes = QByteArray::number(static_cast<qlonglong>(p.IntValue()));
        else if (p.Kind() == K::Double) bytes = QString::number(p.DoubleValue(), 'g', 17).toUtf8();
        else if (p.Kind() == K::DateTime)
          bytes = p.DateTimeValue().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
        else BadConversion(p.Name());
        // Both sides count bytes, not characters: a UTF8 CHAR(2) has room for 8. Text that is too
        // long raises instead of being cut.
        if (static_cast<unsigned>(bytes.size()) > col.Length) Truncation();
        if (col.Type == SQL_VARYING) {
          const uint16_t length = static_cast<uint16_t>(bytes.size());
          std::memcpy(data, &length, 2);
          std::memcpy(data + 2, bytes.constData(), static_cast<size_t>(bytes.size()));
        } else {
          // A CHAR has no length prefix, so the rest of its fixed width must be spaces and not the
          // bytes of an earlier value.
          std::memset(data, ' ', col.Length);
          std::memcpy(data, bytes.constData(), static_cast<size_t>(bytes.size()));
        }
        break;
      }
      case SQL_TIMESTAMP:
      case SQL_TYPE_DATE:
      case SQL_TYPE_TIME: {
        QDateTime dt;
        // Text must be in ISO form. Other kinds leave dt invalid and so end in the conversion
        // error below.
        if (p.Kind() == K::DateTime) dt = p.DateTimeValue();
        else if (p.Kind() == K::Text) dt = QDateTime::fromString(QString::fromUtf8(p.TextValue()).trimmed(), Qt::ISODateWithMs);
        if (!dt.isValid()) BadConversion(p.Name());
        // All three types share one encoding: a date column takes the day part of it and a time
        // column the time part.
        const ISC_TIMESTAMP ts = EncodeTimestamp(dt);
        if (col.Type == SQL_TIMESTAMP) std::memcpy(data, &ts, sizeof ts);
        else if (col.Type == SQL_TYPE_DATE) std::memcpy(data, &ts.timestamp_date, sizeof ts.timestamp_date);
        else std::memcpy(data, &ts.timestamp_time, sizeof ts.timestamp_time);
        break;
      }
      case SQL_BLOB: {
        TISCQuad id;
        // An id assigned by the caller is bound as it is. Any other accepted value is first
        // written as a new blob in the transaction that runs the statement.
        if (p.Kind() == K::Quad) {
          id = p.QuadValue();
        } else {
          QByteArray bytes;
          if (p.Kind() == K::Text || p.Kind() == K::Bytes) bytes = p.TextValue();
          else if (p.Kind() == K::Int) bytes = QByteArray::number(static_cast<qlonglong>(p.IntValue()));
          else BadConversion(p.Name());
          TIBBlobStream blob;
          blob.SetMode(bmWrite);
          blob.SetDatabase(FDatabase);
          blob.SetTransaction(transaction);
          if (!bytes.isEmpty()) blob.WriteBuffer(bytes.constData(), bytes.size());
          // Needed for an empty value too, since the id exists just after this call; it gives an
          // empty blob rather than null.
          blob.Finalize();
          id = blob.BlobID();
        }
        ISC_QUAD q;
        q.gds_quad_high = static_cast<ISC_LONG>(id.High);
        q.gds_quad_low = id.Low;
        std::memcpy(data, &q, sizeof q);
        break;
      }
      // Such a parameter, as in "? IS NULL", carries nothing but its null flag, which is already
      // written.
      case SQL_NULL:
        break;
      default:
        BadConversion(p.Name());
    }
  }
}

void TIBSQL::ExecQuery() {
  CheckDatabase();
  TIBTransaction* transaction = Transaction();
  if (!transaction) IBClientError(QStringLiteral("Transaction not assigned"));
  transaction->CheckInTransaction();
  // Closing after the checks means that a missing or inactive transaction raises while an earlier
  // cursor is still open. The prepared form survives, so running again just binds new values.
  Close();
  Prepare();
  // Kept forms of this database's statements may hold the tables a schema change alters.
  if (FHandle->Type == isc_info_sql_stmt_ddl) FDatabase->FreeKeptStatementForms();
  BindParams(transaction);
  // Stays 0 for a select.
  FRowsAffected = 0;
  ibx_detail::Guard([&] {
    ibx_detail::TStatus status;
    ITransaction* tra = transaction->Handle()->Transaction;
    void* in = FHandle->InBuffer.data();
    if (FHandle->Type == isc_info_sql_stmt_select || FHandle->Type == isc_info_sql_stmt_select_for_upd) {
      FHandle->Cursor = FHandle->Statement->openCursor(&status, tra, FHandle->InMeta, in, FHandle->OutMeta, 0);
      // The cursor is recorded and registered before the first fetch, so that if the fetch fails,
      // Close or the end of the transaction can still find and close it.
      FCursorOpen = true;
      FCursorTransaction = transaction;
      transaction->AddUser(this);
      // The first row is fetched at once, so a caller can test for the end before calling Next.
      Fetch();
    } else {
      // A statement with output but no cursor, such as INSERT ... RETURNING, delivers its single
      // row straight into the output buffer. The row is read like any other, but Next raises
      // because no cursor is open.
      const bool hasOutput = !FHandle->OutCols.empty();
      FHandle->Statement->execute(&status, tra, FHandle->InMeta, in, hasOutput ? FHandle->OutMeta : nullptr,
                                  hasOutput ? FHandle->OutBuffer.data() : nullptr);
      FHasRow = hasOutput;
      FEof = !hasOutput;
      FRowsAffected = static_cast<int>(FHandle->Statement->getAffectedRecords(&status));
    }
  });
}

// Overwrites the output buffer with the next row. Engine errors leave as FbException, so callers
// must run it inside Guard to have them turned into EIBError.
void TIBSQL::Fetch() {
  ibx_detail::TStatus status;
  const int result = FHandle->Cursor->fetchNext(&status, FHandle->OutBuffer.data());
  FHasRow = result == IStatus::RESULT_OK;
  FEof = !FHasRow;
}

void TIBSQL::Next() {
  if (!FCursorOpen) IBClientError(QStringLiteral("The statement has no open cursor"));
  // Moving on past the last row is harmless and leaves the end state as it is.
  if (FEof) return;
  ibx_detail::Guard([&] { Fetch(); });
}

// The state is cleared before the engine is called, so the statement counts as closed even if that
// call fails; the cursor is then released by hand and the error passed on. Calling it without an
// open cursor is allowed.
void TIBSQL::Close() {
  FHasRow = false;
  FEof = true;
  if (!FCursorOpen) return;
  FCursorOpen = false;
  if (FCursorTransaction) FCursorTransaction->RemoveUser(this);
  FCursorTransaction = nullptr;
  IResultSet* cursor = FHandle ? FHandle->Cursor : nullptr;
  if (!cursor) return;
  FHandle->Cursor = nullptr;
  try {
    ibx_detail::Guard([&] {
      ibx_detail::TStatus status;
      cursor->close(&status);  // releases the interface on success
    });
  } catch (const EIBError&) {
    cursor->release();
    throw;
  }
}

// Used where an ending must not be stopped by a cursor error. The transaction calls it over a copy
// of its list, because Close takes this statement out of that list.
void TIBSQL::ForceClose() {
  try {
    Close();
  } catch (const EIBError&) {
    // The transaction or the attachment is ending; the cursor goes with it.
  }
}

// Clearing the pointer last keeps the destructor from calling a database that no longer exists.
void TIBSQL::DatabaseFreed() {
  Unprepare();
  FreeKeptForms();
  FDatabase = nullptr;
}

// The cursor may run in the database's default transaction while FTransaction is null, so the two
// are tested separately.
void TIBSQL::TransactionFreed(TIBTransaction* transaction) {
  if (FCursorTransaction == transaction) ForceClose();
  if (FTransaction == transaction) FTransaction = nullptr;
}

TIBXSQLVAR* TIBSQL::FindParam(const QString& name) {
  for (auto& p : FParams)
    if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
  return nullptr;
}

TIBXSQLVAR* TIBSQL::ParamByName(const QString& name) {
  if (TIBXSQLVAR* p = FindParam(name)) return p;
  IBClientError(QStringLiteral("Parameter %1 not found").arg(name));
}

namespace {

// Whether two names are equal ignoring case; names of different lengths are told apart at once, and
// ASCII letters without a call to the case tables.
bool SameName(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  const char16_t* p = reinterpret_cast<const char16_t*>(a.constData());
  const char16_t* q = reinterpret_cast<const char16_t*>(b.constData());
  for (qsizetype i = 0, n = a.size(); i < n; ++i) {
    const char16_t x = p[i], y = q[i];
    if (x == y) continue;
    // Past ASCII the simple rule of adding 32 does not hold, so Qt compares the whole names and
    // its answer is final.
    if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
    const char16_t lx = (x >= u'A' && x <= u'Z') ? char16_t(x + 32) : x;
    const char16_t ly = (y >= u'A' && y <= u'Z') ? char16_t(y + 32) : y;
    if (lx != ly) return false;
  }
  return true;
}

}  // namespace

// With several columns of the same name the first one wins; the others can be reached by index.
int TIBSQL::FieldIndex(const QString& name) const {
  for (size_t i = 0; i < FFields.size(); ++i)
    if (SameName(FFields[i]->Name(), name)) return static_cast<int>(i);
  return -1;
}

TIBXSQLVAR* TIBSQL::FieldByName(const QString& name) {
  const int index = FieldIndex(name);
  if (index < 0) IBClientError(QStringLiteral("Field %1 not found").arg(name));
  return FFields[static_cast<size_t>(index)].get();
}

TIBXSQLVAR* TIBSQL::Fields(int index) {
  if (index < 0 || index >= FieldCount()) IBClientError(QStringLiteral("Field index %1 out of range").arg(index));
  return FFields[static_cast<size_t>(index)].get();
}

// The bounds test also stops a field whose statement has no prepared form any more.
const TIBColumnInfo& TIBSQL::ColumnInfo(int index) const {
  if (!FHandle || index < 0 || static_cast<size_t>(index) >= FHandle->OutCols.size())
    IBClientError(QStringLiteral("Field index %1 out of range").arg(index));
  return FHandle->OutCols[static_cast<size_t>(index)];
}

// The shared way to the current row for all field reads. The pointer leads into the output buffer
// and its content changes with the next fetch; it is returned for null columns too, so callers
// test isNull before reading it.
const uint8_t* TIBSQL::ColumnData(int index, bool& isNull) const {
  const TIBColumnInfo& info = ColumnInfo(index);
  if (!FHasRow) IBClientError(QStringLiteral("No current row (end of the result)"));
  const uint8_t* buffer = reinterpret_cast<const uint8_t*>(FHandle->OutBuffer.constData());
  int16_t nullFlag;
  std::memcpy(&nullFlag, buffer + info.NullOffset, 2);
  isNull = nullFlag != 0;
  return buffer + info.Offset;
}

// A parameter used at several places is described by the first. InCols can be indexed by the place
// because Prepare has checked that both have the same length.
const TIBColumnInfo* TIBSQL::ParamInfoFor(const TIBXSQLVAR* param) const {
  if (!FHandle) return nullptr;
  for (size_t i = 0; i < FParamPlaces.size(); ++i)
    if (FParams[static_cast<size_t>(FParamPlaces[i])].get() == param) return &FHandle->InCols[i];
  return nullptr;
}

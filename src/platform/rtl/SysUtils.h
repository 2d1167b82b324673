// Exceptions and text/number conversions of the class library.
//
// Exceptions: `Exception` carries a message; the library's own failures raise the subclasses below, whose
// messages are the library's English texts. Callers catch them where a user action starts and show them.
// Conversions: numbers are written and read with the decimal separator of the current locale (see
// `FormatSettings`); a text that is not a number raises `EConvertError`.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(const QString& message);
  ~Exception() override;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  const QString& Message() const { return FMessage; }
  void SetMessage(const QString& message);
  const char* what() const noexcept override { return FUtf8.constData(); }

 private:
  QString FMessage;
  QByteArray FUtf8;  // the message as UTF-8, for what()
};

// Silent exception: aborts an operation without a message.
class EAbort : public Exception { using Exception::Exception; };
class EConvertError : public Exception { using Exception::Exception; };
class EOutOfMemory : public Exception { using Exception::Exception; };
class EInvalidOperation : public Exception { using Exception::Exception; };
class EListError : public Exception { using Exception::Exception; };
class EInOutError : public Exception { using Exception::Exception; };

// An operating-system call failed; ErrorCode is the errno value.
class EOSError : public Exception {
 public:
  EOSError(const QString& message, int code) : Exception(message), ErrorCode(code) {}
  int ErrorCode;
};

class EStreamError : public Exception { using Exception::Exception; };
class EFileStreamError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EFileStreamError { using EFileStreamError::EFileStreamError; };
class EFOpenError : public EFileStreamError { using EFileStreamError::EFileStreamError; };
class EFilerError : public EStreamError { using EStreamError::EStreamError; };
class EReadError : public EFilerError { using EFilerError::EFilerError; };
class EWriteError : public EFilerError { using EFilerError::EFilerError; };

// Raises the error of the last failed system call (errno), with its system text.
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(int code);
// The system's text for an errno value.
QString SysErrorMessage(int code);

// Locale settings used by the conversions below. Filled from the system locale on first use; tests and
// the program may change them (the decimal separator in particular).
struct TFormatSettings {
  QChar DecimalSeparator = u'.';
  QChar ThousandSeparator = u',';
  // The locale's short date and long time formats, in the notation of QDateTime::toString.
  QString ShortDateFormat = QStringLiteral("dd/MM/yyyy");
  QString LongTimeFormat = QStringLiteral("HH:mm:ss");
};
TFormatSettings& FormatSettings();

// Integers. StrToInt accepts leading blanks, an optional sign, decimal digits or a hexadecimal number after
// "$", "0x" or "x"; nothing may follow. Out-of-range values and other texts raise EConvertError.
QString IntToStr(int64_t value);
QString IntToHex(int64_t value, int digits);  // upper-case, at least `digits` digits
int StrToInt(const QString& text);
int64_t StrToInt64(const QString& text);
int StrToIntDef(const QString& text, int fallback);
bool TryStrToInt(const QString& text, int& value);
bool TryStrToInt64(const QString& text, int64_t& value);

// Floating point, with FormatSettings().DecimalSeparator. FloatToStr writes the shortest general form with
// 15 significant digits ("3,5", "1E20", "1E-5"); StrToFloat reads a decimal number with that separator and
// an optional exponent, allowing leading and trailing blanks.
QString FloatToStr(double value);
double StrToFloat(const QString& text);
bool TryStrToFloat(const QString& text, double& value);
double StrToFloatDef(const QString& text, double fallback);
// ffFixed: `digits` decimals ("7,50"), or the exponent form when the value has more than `precision` digits
// before the separator; ffGeneral: the shortest form with `precision` significant digits.
enum class TFloatFormat { ffGeneral, ffFixed };
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);

// Dates and times in the formats of FormatSettings.
QString DateToStr(const QDateTime& value);
QString TimeToStr(const QDateTime& value);

// The name of this computer on the network (its host name).
QString GetComputerName();

// Texts.
QString Trim(const QString& text);       // removes characters up to and including blank (<= U+0020)
QString TrimLeft(const QString& text);
QString TrimRight(const QString& text);
QString AnsiUpperCase(const QString& text);
QString AnsiLowerCase(const QString& text);
QString UpperCase(const QString& text);  // ASCII letters only
QString LowerCase(const QString& text);  // ASCII letters only

// A copy of the text on the C heap (length + 1 UTF-16 units, NUL-terminated); the receiver frees it with
// free(). Null for a null text.
char16_t* WideStrDup(const char16_t* text);

// The running thread's last system error (errno).
int GetLastError();

// A stream over one blob of the database.
//
// In read mode the stream reads the blob of a given id in the given transaction: the size is known at
// once and bytes are fetched from the engine as the reader moves forward, so a seek backwards costs nothing
// and only what was reached is held in memory. In write mode the bytes are collected and `Finalize` writes
// them as a new blob, whose id (`BlobID`) can then be bound to a parameter. A stream left open when its
// transaction ends or its database closes is closed; reading it further raises EIBError.
#pragma once

#include "platform/ibx/IBSQL.h"
#include "platform/rtl/Classes.h"

#include <QByteArray>

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

struct TIBBlobHandle;

class TIBBlobStream : public TStream {
 public:
  TIBBlobStream();
  ~TIBBlobStream() override;

  void SetMode(TBlobStreamMode mode) { FMode = mode; }
  TBlobStreamMode Mode() const { return FMode; }
  void SetDatabase(TIBDatabase* database) { FDatabase = database; }
  TIBDatabase* Database() const { return FDatabase; }
  void SetTransaction(TIBTransaction* transaction) { FTransaction = transaction; }
  TIBTransaction* Transaction() const { return FTransaction; }
  // Read mode: opens the blob (the transaction must be active). A zero id is an empty blob.
  void SetBlobID(TISCQuad id);
  TISCQuad BlobID() const { return FBlobID; }

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override;
  void SetSize(int64_t size) override;

  // Write mode: writes the collected bytes as a new blob and sets BlobID.
  void Finalize();
  // Called by the transaction when it ends.
  void ForceClose();

 private:
  void EnsureRead(int64_t upTo);
  void CloseHandle();

  TBlobStreamMode FMode = bmRead;
  TIBDatabase* FDatabase = nullptr;
  TIBTransaction* FTransaction = nullptr;
  TIBTransaction* FRegistered = nullptr;
  TISCQuad FBlobID;
  TIBBlobHandle* FHandle = nullptr;
  QByteArray FData;  // read: the bytes fetched so far; write: the bytes written
  int64_t FSize = 0;
  int64_t FPosition = 0;
  bool FClosedByTransaction = false;
};

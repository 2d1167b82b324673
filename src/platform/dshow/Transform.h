// CTransformFilter: one input pin "Input" and one output pin "Output"; each input sample becomes zero or
// more output samples (a decoder). A subclass says which types it takes and gives, how big its output
// buffers are, and what it does with a sample; the kit passes stream control downstream and seeking
// upstream.
//
// Threads: Receive runs on the upstream filter's streaming thread under the receive lock; flushes and
// state changes come on other threads.
#pragma once

#include "platform/dshow/BaseClasses.h"

#include <memory>

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
 public:
  CTransformInputPin(CTransformFilter* filter, HRESULT* hr, const char16_t* name);

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT SetMediaType(const CMediaType* mt) override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

 private:
  CTransformFilter* FTransform;
};

class CTransformOutputPin : public CBaseOutputPin {
 public:
  CTransformOutputPin(CTransformFilter* filter, HRESULT* hr, const char16_t* name);
  ~CTransformOutputPin() override;

  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT SetMediaType(const CMediaType* mt) override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

 private:
  CTransformFilter* FTransform;
  CPosPassThru* FPosition = nullptr;  // with a reference, made on first ask
};

class CTransformFilter : public CBaseFilter {
 public:
  CTransformFilter(const char16_t* name, IUnknown* outer, const CLSID& clsid);
  ~CTransformFilter() override;

  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int index) override;
  HRESULT Stop() override;
  HRESULT Pause() override;

  // What a transform decides.
  virtual HRESULT CheckInputType(const CMediaType* mt) = 0;
  virtual HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) = 0;
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  // The output types it offers for the connected input type.
  virtual HRESULT GetMediaType(int position, CMediaType* mt) = 0;
  // One input sample: deliver what it gives through OutputPin().
  virtual HRESULT Receive(IMediaSample* sample) = 0;

  virtual HRESULT StartStreaming();
  virtual HRESULT StopStreaming();
  virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* mt);
  virtual HRESULT CheckConnect(PIN_DIRECTION direction, IPin* pin);
  virtual HRESULT BreakConnect(PIN_DIRECTION direction);
  virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receivePin);
  // Stream control: the defaults pass it downstream.
  virtual HRESULT EndOfStream();
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();
  virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  CTransformInputPin* InputPin();
  CTransformOutputPin* OutputPin();

 protected:
  friend class CTransformInputPin;
  CCritSec m_csFilter;
  CCritSec m_csReceive;
  bool m_bEOSDelivered = false;

 private:
  std::unique_ptr<CTransformInputPin> FInput;
  std::unique_ptr<CTransformOutputPin> FOutput;
};

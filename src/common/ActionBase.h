// Command records: what a user action carries on its way to the window that carries it out. A record names
// its sender, a command code and up to two numbers; the subclasses add a text and an anchor rectangle for
// the commands that place a pop-up next to what raised them.
//
// Records live on the heap. A record handed to a window (dispatched at once, or posted through the window's
// message queue) belongs to that window from then on, and the window that dispatches it deletes it exactly
// once, also when a handler raises (see TWndBase::DispatchCommand). Handlers never keep a pointer to a
// record; one that needs the text copies it.
#pragma once

#include "platform/rtl/Types.h"

#include <QString>

#include <cstdint>

// Command codes raised by the shell's own windows and controls (the book window's dispatcher knows 100 to
// 406; these are the ones the records below are made for).
constexpr int32_t cmdInputClose = 100;
constexpr int32_t cmdInputAccept = 101;
constexpr int32_t cmdInputCancel = 102;
constexpr int32_t cmdGotoPage = 111;
constexpr int32_t cmdDictionaryEntry = 112;
constexpr int32_t cmdOpenExam = 113;
constexpr int32_t cmdOpenQuestion = 114;
constexpr int32_t cmdOpenMedia = 115;
constexpr int32_t cmdDictionaryWord = 116;
constexpr int32_t cmdPageShown = 123;
constexpr int32_t cmdVertScroll = 129;
constexpr int32_t cmdHorzScroll = 130;
constexpr int32_t cmdToolTip = 132;
constexpr int32_t cmdToolImage = 133;
constexpr int32_t cmdToolButton = 134;
constexpr int32_t cmdLinkUrl = 145;

// The plain record: {sender, code, parameter, value}. The destructor is virtual so that deleting a
// subclass record through the base frees its text.
struct TActionBase {
  TActionBase(void* sender, int32_t code) : Sender(sender), Code(code) {}
  TActionBase(void* sender, int32_t code, intptr_t param) : Sender(sender), Code(code), Param(param) {}
  TActionBase(void* sender, int32_t code, intptr_t param, int32_t value)
      : Sender(sender), Code(code), Param(param), Value(value) {}
  virtual ~TActionBase() = default;
  TActionBase(const TActionBase&) = delete;
  TActionBase& operator=(const TActionBase&) = delete;

  // The window, drawn control or paragraph node that raised the command; handlers place tool windows by it.
  void* Sender = nullptr;
  int32_t Code = 0;
  // As a rule the code of a page, element, exam, question or dictionary entry; for some codes the pressed
  // button control or the address of a text that stays valid while the command is handled.
  intptr_t Param = 0;
  // As a rule 0; a scroll position, a size, or 1 for a button press reported before its release.
  int32_t Value = 0;
};

// A link to a web address (code 145).
struct TActionLinkUrl : TActionBase {
  using TActionBase::TActionBase;
  QString Url;
};

// A tool tip with its text, anchored to a rectangle of the sender's page or window (code 132).
struct TActionToolTip : TActionBase {
  using TActionBase::TActionBase;
  QString Text;
  TRect Anchor;
};

// An image tip: the element code of the image; parameter and value carry the wanted width and height
// (code 133).
struct TActionToolImg : TActionBase {
  using TActionBase::TActionBase;
  int32_t Image = 0;
  TRect Anchor;
};

// A dictionary word under the pointer (code 116).
struct TActionDictWord : TActionBase {
  using TActionBase::TActionBase;
  QString Word;
  TRect Anchor;
};

// A paragraph button: the element to open, the button node's flag; parameter and value carry the wanted
// width and height of the element's window (code 134).
struct TActionToolBtn : TActionBase {
  using TActionBase::TActionBase;
  int32_t Element = 0;
  bool Flag = false;
  TRect Anchor;
};

// The root of the class library's object model.
//
// `TObject` is the base of every object that is owned and freed through a base pointer: containers that keep
// "any object" (the string-keyed tree, string-list objects) hold `TObject` pointers and free them through the
// virtual destructor. Objects are not copyable; classes that copy their state do it through `Assign`.
#pragma once

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};

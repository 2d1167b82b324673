/*
 * Publishes the viewer's objects to the script engine as classes with named, typed properties.
 * AddScriptClasses lists each class with its ancestor, and Add returns a TBinder whose chained
 * calls attach a getter and, where writing is allowed, a setter. On a read the engine's object is
 * cast to its C++ class, the getter runs and ToValue wraps the result; on a write FromValue
 * unwraps the script's value for the setter. An ancestor is registered before the classes that
 * name it. No changing state is kept here, since the registrations live in the script.
 */
#include "shell/ScriptClasses.h"

#include "common/ListObject.h"
#include "common/TextFont.h"
#include "elements/CtrlDBFlash.h"
#include "elements/CtrlDBVisor.h"
#include "elements/CtrlDBWebFile.h"
#include "elements/CtrlDBAudio.h"
#include "elements/CtrlDBBlock.h"
#include "elements/CtrlDBButton.h"
#include "elements/CtrlDBCheckBox.h"
#include "elements/CtrlDBEdit.h"
#include "elements/CtrlDBEquation.h"
#include "elements/CtrlDBField.h"
#include "elements/CtrlDBImage.h"
#include "elements/CtrlDBLink.h"
#include "elements/CtrlDBMovie.h"
#include "elements/CtrlDBPanel.h"
#include "elements/CtrlDBShape.h"
#include "elements/CtrlDBTestObj.h"
#include "elements/CtrlDBText.h"
#include "page/CtrlMarco.h"
#include "page/CtrlObject.h"
#include "page/ParaObject.h"
#include "platform/script/Script.h"

#include <type_traits>

namespace {

// The test handed to the engine to tell whether an object belongs to a class. It is true for T and
// for what derives from it, and false for a null pointer, because dynamic_cast gives null for
// null.
template <class T>
bool Is(const TObject* object) {
  return dynamic_cast<const T*>(object) != nullptr;
}

// A value of a property, as the script gets it.
TfsValue ToValue(bool v) { return TfsValue(v); }
// The overload is chosen from the getter's return type, and narrower integers are promoted to int.
// A pointer whose type is not known to derive from TObject would silently turn into a bool, so the
// object getters below state const TObject* as their return type.
TfsValue ToValue(int v) { return TfsValue(v); }
TfsValue ToValue(float v) { return TfsValue(double(v)); }
TfsValue ToValue(double v) { return TfsValue(v); }
TfsValue ToValue(const QString& v) { return TfsValue(v); }
TfsValue ToValue(const TObject* v) { return TfsValue::FromObject(v); }

// A value the script sets, already converted by the engine to the property's type.
template <class A>
auto FromValue(const TfsValue& v) {
  using T = std::remove_cv_t<std::remove_reference_t<A>>;
  // The setter's parameter type without const and reference picks one branch, so "const QString&"
  // takes the QString one. bool comes first because it counts as an integral type as well. The
  // integer cast does not check the range: 300 for an 8-bit unsigned parameter arrives as 44. An
  // object of another class gives a null pointer, which the setter then receives. A parameter type
  // that fits no branch yields no value, and the binding does not compile.
  if constexpr (std::is_same_v<T, bool>) return v.AsBool();
  else if constexpr (std::is_integral_v<T>) return T(v.AsInt());
  else if constexpr (std::is_floating_point_v<T>) return T(v.AsFloat());
  else if constexpr (std::is_same_v<T, QString>) return v.AsString();
  else if constexpr (std::is_pointer_v<T>) return dynamic_cast<T>(v.AsObject());
}

// The published properties of one class T, written as the getters and setters of T (or of a base of T).
template <class T>
class TBinder {
 public:
  // Holds the pointer without owning it. The binder can be a temporary, because the functions it
  // registers capture the accessors by value and not the binder itself.
  explicit TBinder(TfsClassVariable* cls) : FClass(cls) {}

  // A property through callables: get(T&) gives the value, set(T&, const TfsValue&) takes it.
  template <class Get, class Set>
  TBinder& Prop(const char16_t* name, const char16_t* type, Get get, Set set) {
    // Both functions get a bare TObject pointer and cast it to T first. The accessors are copied
    // into them, so anything an accessor captured by reference would have to live as long as the
    // registration.
    FClass->AddProperty(
        QString::fromUtf16(name), QString::fromUtf16(type), [get](TObject* o) { return ToValue(get(Object(o))); },
        [set](TObject* o, const TfsValue& v) { set(Object(o), v); });
    return *this;
  }
  template <class Get>
  TBinder& ReadOnly(const char16_t* name, const char16_t* type, Get get) {
    FClass->AddProperty(QString::fromUtf16(name), QString::fromUtf16(type),
                        [get](TObject* o) { return ToValue(get(Object(o))); });
    return *this;
  }
  // A property through member functions of T or a base.
  template <class C, class R, class A>
  TBinder& Prop(const char16_t* name, const char16_t* type, R (C::*get)() const, void (C::*set)(A)) {
    // Getter and setter must be declared in the same class C, which is T or a base of it. A pair
    // split between a base and a derived class, a setter that returns a value or a getter that is
    // not const does not match this form and needs the callable one.
    static_assert(std::is_base_of_v<C, T>);
    // decltype(auto) passes a reference on as a reference, so a getter that returns const QString&
    // costs no extra copy here.
    return Prop(
        name, type, [get](T& t) -> decltype(auto) { return (t.*get)(); },
        [set](T& t, const TfsValue& v) { (t.*set)(FromValue<A>(v)); });
  }
  template <class C, class R>
  TBinder& ReadOnly(const char16_t* name, const char16_t* type, R (C::*get)() const) {
    static_assert(std::is_base_of_v<C, T>);
    return ReadOnly(name, type, [get](T& t) -> decltype(auto) { return (t.*get)(); });
  }

 private:
  // The engine looked the property up on the object's real class: the object is a T.
  static T& Object(TObject* o) { return *dynamic_cast<T*>(o); }
  TfsClassVariable* FClass;
};

// Registers one class and returns the binder for its properties. Both names are plain text that
// the compiler cannot compare with T or its base class, so a renamed or re-parented C++ class has
// to be changed here by hand.
template <class T>
TBinder<T> Add(TfsScript& script, const char16_t* name, const char16_t* ancestor) {
  return TBinder<T>(script.AddClass(QString::fromUtf16(name), QString::fromUtf16(ancestor), &Is<T>));
}

// The three states of a label's colours and transparency, as "...Normal", "...Over", "...Pressed".
template <class Get, class Set>
void PerState(TBinder<TCtrlDBLabel>& b, const char16_t* prefix, const char16_t* type, Get get, Set set) {
  static const char16_t* const kStates[] = {u"Normal", u"Over", u"Pressed"};
  // With the prefix "TextColor" the round s = 1 registers "TextColorOver", whose accessors pass 1
  // to the label. s is captured by value, since the lambdas run after the loop variable is gone.
  for (int s = 0; s < 3; ++s) {
    const QString name = QString::fromUtf16(prefix) + QString::fromUtf16(kStates[s]);
    const std::u16string key = name.toStdU16String();
    // The name must outlive the call only: AddProperty copies it.
    b.Prop(key.c_str(), type, [get, s](TCtrlDBLabel& l) { return get(l, s); },
           [set, s](TCtrlDBLabel& l, const TfsValue& v) { set(l, s, v); });
  }
}

// A string list shown to scripts as its text, one line per item.
QString ListText(const TStrings& list) {
  // Items "a" and "b" give "a\r\nb", with no break after the last one. An empty list and a list of
  // one empty item both read as an empty string.
  QStringList lines;
  for (int i = 0; i < list.Count(); ++i) lines.append(list.Get(i));
  return lines.join(QStringLiteral("\r\n"));
}

// Hands the setter a complete list made from one string. T is deduced from the owner and from the
// setter, so the setter has to be declared in the owner's own class.
template <class T>
void SetListText(T& owner, void (T::*set)(const TStrings&), const TfsValue& v) {
  // The list is gone when this returns, so the setter has to copy what it wants to keep.
  TStringList list;
  list.SetText(v.AsString());
  (owner.*set)(list);
}

}  // namespace

// The type word of each property is what the engine converts a written value to before the setter
// runs, so it has to agree with the C++ type of the accessor, for instance "Double" where
// fractions must survive. A new class goes after its ancestor and after the classes its properties
// return.
void AddScriptClasses(TfsScript& script) {
  // TObject is the only ancestor name used here that this function does not register itself.
  Add<TBaseObject>(script, u"TBaseObject", u"TObject");
  Add<TListObject>(script, u"TListObject", u"TBaseObject");

  Add<TTextFont>(script, u"TTextFont", u"TBaseObject")
      .Prop(u"Face", u"String", &TTextFont::GetFace, &TTextFont::SetFace)
      .Prop(u"Color", u"TColor", &TTextFont::GetColor, &TTextFont::SetColor)
      .Prop(u"Size", u"Double", &TTextFont::GetSize, &TTextFont::SetSize)
      .Prop(u"Alpha", u"Integer", &TTextFont::GetAlpha, &TTextFont::SetAlpha)
      .Prop(u"Bold", u"Boolean", &TTextFont::GetBold, &TTextFont::SetBold)
      .Prop(u"Italic", u"Boolean", &TTextFont::GetItalic, &TTextFont::SetItalic)
      .Prop(u"Underline", u"Boolean", &TTextFont::GetUnderline, &TTextFont::SetUnderline)
      .Prop(u"Strikeout", u"Boolean", &TTextFont::GetStrikeout, &TTextFont::SetStrikeout)
      .Prop(u"IdxMode", u"Integer", &TTextFont::GetIdxMode, &TTextFont::SetIdxMode);

  // The element classes below reach this one through TCtrlDBField and do not repeat its
  // properties. Name is bound through the accessors of TBaseObject but published only from here
  // on, so the entries of TTextFont and TCtrlMarco offer no Name.
  Add<TCtrlObject>(script, u"TCtrlObject", u"TBaseObject")
      .Prop(u"Name", u"String", &TBaseObject::Name, &TBaseObject::SetName)
      .Prop(u"Visible", u"Boolean", &TCtrlObject::Visible, &TCtrlObject::SetVisible)
      .Prop(u"Left", u"Integer", &TCtrlObject::Left, &TCtrlObject::SetLeft)
      .Prop(u"Top", u"Integer", &TCtrlObject::Top, &TCtrlObject::SetTop)
      .Prop(u"Width", u"Integer", &TCtrlObject::Width, &TCtrlObject::SetWidth)
      .Prop(u"Height", u"Integer", &TCtrlObject::Height, &TCtrlObject::SetHeight)
      .Prop(u"Anchors", u"Integer", &TCtrlObject::Anchors, &TCtrlObject::SetAnchors)
      .Prop(u"BrdSize", u"Integer", &TCtrlObject::BrdSize, &TCtrlObject::SetBrdSize)
      .Prop(u"TabStop", u"Boolean", &TCtrlObject::TabStop, &TCtrlObject::SetTabStop)
      .Prop(u"Locked", u"Boolean", &TCtrlObject::Locked, &TCtrlObject::SetLocked)
      .Prop(u"Enabled", u"Boolean", &TCtrlObject::Enabled, &TCtrlObject::SetEnabled)
      .Prop(u"ShowHint", u"Boolean", &TCtrlObject::GetShowHint, &TCtrlObject::SetShowHint)
      .Prop(u"Hint", u"String", &TCtrlObject::GetHint, &TCtrlObject::SetHint)
      .Prop(u"WaitHint", u"Integer", &TCtrlObject::WaitHint, &TCtrlObject::SetWaitHint)
      .Prop(u"Background", u"TColor", &TCtrlObject::Background, &TCtrlObject::SetBackground)
      .Prop(u"BackgAlpha", u"Integer", &TCtrlObject::BackgAlpha, &TCtrlObject::SetBackgAlpha)
      .Prop(u"VertFlip", u"Boolean", &TCtrlObject::VertFlip, &TCtrlObject::SetVertFlip)
      .Prop(u"HorzFlip", u"Boolean", &TCtrlObject::HorzFlip, &TCtrlObject::SetHorzFlip)
      .Prop(u"Rotation", u"Integer", &TCtrlObject::Rotation, &TCtrlObject::SetRotation);

  // Not a TCtrlObject: its ancestor is TBaseObject, so its entry brings no position or visibility.
  // MinWidth and MinHeight can be read but not set.
  Add<TCtrlMarco>(script, u"TCtrlMarco", u"TBaseObject")
      .Prop(u"Type", u"Integer", &TCtrlMarco::GetType, &TCtrlMarco::SetType)
      .Prop(u"BorderSize", u"Integer", &TCtrlMarco::GetBorderSize, &TCtrlMarco::SetBorderSize)
      .Prop(u"ShadowSize", u"Integer", &TCtrlMarco::GetShadowSize, &TCtrlMarco::SetShadowSize)
      .Prop(u"ClientColor", u"TColor", &TCtrlMarco::GetClientColor, &TCtrlMarco::SetClientColor)
      .Prop(u"BorderColor", u"TColor", &TCtrlMarco::GetBorderColor, &TCtrlMarco::SetBorderColor)
      .Prop(u"ShadowColor", u"TColor", &TCtrlMarco::GetShadowColor, &TCtrlMarco::SetShadowColor)
      .Prop(u"GradColor1", u"TColor", &TCtrlMarco::GetGradColor1, &TCtrlMarco::SetGradColor1)
      .Prop(u"GradColor2", u"TColor", &TCtrlMarco::GetGradColor2, &TCtrlMarco::SetGradColor2)
      .Prop(u"GradDirect", u"Integer", &TCtrlMarco::GetGradDirect, &TCtrlMarco::SetGradDirect)
      .Prop(u"GradAlpha1", u"Integer", &TCtrlMarco::GetGradAlpha1, &TCtrlMarco::SetGradAlpha1)
      .Prop(u"GradAlpha2", u"Integer", &TCtrlMarco::GetGradAlpha2, &TCtrlMarco::SetGradAlpha2)
      .Prop(u"BorderAlpha", u"Integer", &TCtrlMarco::GetBorderAlpha, &TCtrlMarco::SetBorderAlpha)
      .Prop(u"ShadowAlpha", u"Integer", &TCtrlMarco::GetShadowAlpha, &TCtrlMarco::SetShadowAlpha)
      .Prop(u"PaintClient", u"Boolean", &TCtrlMarco::GetPaintClient, &TCtrlMarco::SetPaintClient)
      .Prop(u"Stretch", u"Boolean", &TCtrlMarco::GetStretch, &TCtrlMarco::SetStretch)
      .Prop(u"AntiAlias", u"Boolean", &TCtrlMarco::GetAntiAlias, &TCtrlMarco::SetAntiAlias)
      .Prop(u"GammaCorrect", u"Boolean", &TCtrlMarco::GetGammaCorrect, &TCtrlMarco::SetGammaCorrect)
      .ReadOnly(u"MinWidth", u"Integer", &TCtrlMarco::GetMinWidth)
      .ReadOnly(u"MinHeight", u"Integer", &TCtrlMarco::GetMinHeight);

  Add<TCtrlDBField>(script, u"TCtrlDBField", u"TCtrlObject")
      .Prop(u"LlamaEle", u"Integer", &TCtrlDBField::GetLlamaEle, &TCtrlDBField::SetLlamaEle)
      .Prop(u"LlamaBlq", u"Integer", &TCtrlDBField::GetLlamaBlq, &TCtrlDBField::SetLlamaBlq);
  // Three levels without properties of their own. They give the script's tree the ancestors named
  // further down: images and texts hang from TCtrlDBLinkObj, labels from TCtrlDBLinkDyn.
  Add<TCtrlDBLinkObj>(script, u"TCtrlDBLinkObj", u"TCtrlDBField");
  Add<TCtrlDBLinkDyn>(script, u"TCtrlDBLinkDyn", u"TCtrlDBLinkObj");
  Add<TCtrlDBLink>(script, u"TCtrlDBLink", u"TCtrlDBLinkDyn");
  Add<TCtrlDBVisor>(script, u"TCtrlDBVisor", u"TCtrlDBField")
      .Prop(u"ShowMaxButton", u"Boolean", &TCtrlDBVisor::GetShowMaxButton, &TCtrlDBVisor::SetShowMaxButton);

  // Stretch and Proportional are listed separately for metafiles, images and Flash elements, since
  // the nearest ancestor these share in the script's tree does not offer them.
  Add<TCtrlDBMetafile>(script, u"TCtrlDBMetafile", u"TCtrlDBLinkObj")
      .Prop(u"Stretch", u"Boolean", &TCtrlDBMetafile::GetStretch, &TCtrlDBMetafile::SetStretch)
      .Prop(u"Proportional", u"Boolean", &TCtrlDBMetafile::GetProportional, &TCtrlDBMetafile::SetProportional);

  {
    // Kept in a variable because the PerState calls add to it after the chain has ended.
    auto label = Add<TCtrlDBLabel>(script, u"TCtrlDBLabel", u"TCtrlDBLinkDyn");
    // Font can be read but not assigned: a script changes the look through the properties of the
    // TTextFont it gets.
    label.Prop(u"Text", u"String", &TCtrlDBLabel::GetText, &TCtrlDBLabel::SetText)
        .ReadOnly(u"Font", u"TTextFont", [](TCtrlDBLabel& l) -> const TObject* { return l.GetFont(); })
        .Prop(u"VertAlign", u"Integer", &TCtrlDBLabel::GetVertAlign, &TCtrlDBLabel::SetVertAlign)
        .Prop(u"HorzAlign", u"Integer", &TCtrlDBLabel::GetHorzAlign, &TCtrlDBLabel::SetHorzAlign)
        .Prop(u"AutoSize", u"Boolean", &TCtrlDBLabel::GetAutoSize, &TCtrlDBLabel::SetAutoSize)
        .Prop(u"SingleLine", u"Boolean", &TCtrlDBLabel::GetSingleLine, &TCtrlDBLabel::SetSingleLine)
        .Prop(u"AntiAlias", u"Boolean", &TCtrlDBLabel::GetAntiAlias, &TCtrlDBLabel::SetAntiAlias)
        .Prop(u"ClipRect", u"Boolean", &TCtrlDBLabel::GetClipRect, &TCtrlDBLabel::SetClipRect);
    // Registers TextColorNormal, TextColorOver and TextColorPressed. The cast to int selects the
    // int overload of ToValue explicitly, and the setter casts back to TColor.
    PerState(
        label, u"TextColor", u"TColor", [](TCtrlDBLabel& l, int s) { return int(l.GetTextColor(s)); },
        [](TCtrlDBLabel& l, int s, const TfsValue& v) { l.SetTextColor(s, TColor(v.AsInt())); });
    PerState(
        label, u"BackColor", u"TColor", [](TCtrlDBLabel& l, int s) { return int(l.GetBackColor(s)); },
        [](TCtrlDBLabel& l, int s, const TfsValue& v) { l.SetBackColor(s, TColor(v.AsInt())); });
    // One flag for each state, unlike the single Transparent of Flash elements and check boxes.
    PerState(
        label, u"Transparent", u"Boolean", [](TCtrlDBLabel& l, int s) { return l.GetTransparent(s); },
        [](TCtrlDBLabel& l, int s, const TfsValue& v) { l.SetTransparent(s, v.AsBool()); });
  }

  Add<TCtrlDBText>(script, u"TCtrlDBText", u"TCtrlDBLinkObj")
      .Prop(u"Text", u"String", &TCtrlDBText::GetText, &TCtrlDBText::SetText)
      .Prop(u"AntiAlias", u"Boolean", &TCtrlDBText::GetAntiAlias, &TCtrlDBText::SetAntiAlias)
      .ReadOnly(u"Font", u"TTextFont", [](TCtrlDBText& t) -> const TObject* { return t.GetFont(); })
      .ReadOnly(u"MaxWidth", u"Integer", &TCtrlDBText::GetMaxWidth);

  Add<TCtrlDBEquation>(script, u"TCtrlDBEquation", u"TCtrlDBLinkObj")
      .Prop(u"Text", u"String", &TCtrlDBEquation::GetText, &TCtrlDBEquation::SetText)
      .Prop(
          u"Font", u"TTextFont", [](TCtrlDBEquation& e) -> const TObject* { return e.GetFont(); },
          [](TCtrlDBEquation& e, const TfsValue& v) {
            // A null value or an object of another class is ignored and SetFont is not called. The
            // member-function form would pass the null pointer on to it.
            if (auto* font = dynamic_cast<TTextFont*>(v.AsObject())) e.SetFont(font);
          });

  Add<TCtrlDBImage>(script, u"TCtrlDBImage", u"TCtrlDBLinkObj")
      .Prop(u"Stretch", u"Boolean", &TCtrlDBImage::GetStretch, &TCtrlDBImage::SetStretch)
      .Prop(u"Proportional", u"Boolean", &TCtrlDBImage::GetProportional, &TCtrlDBImage::SetProportional)
      .Prop(u"CanModify", u"Boolean", &TCtrlDBImage::GetCanModify, &TCtrlDBImage::SetCanModify);

  Add<TCtrlDBFlash>(script, u"TCtrlDBFlash", u"TCtrlDBVisor")
      .Prop(u"Stretch", u"Boolean", &TCtrlDBFlash::GetStretch, &TCtrlDBFlash::SetStretch)
      .Prop(u"Proportional", u"Boolean", &TCtrlDBFlash::GetProportional, &TCtrlDBFlash::SetProportional)
      .Prop(u"NoScale", u"Boolean", &TCtrlDBFlash::GetNoScale, &TCtrlDBFlash::SetNoScale)
      .Prop(u"Transparent", u"Boolean", &TCtrlDBFlash::GetTransparent, &TCtrlDBFlash::SetTransparent);
  // Playing, Paused and Maximized are switches: writing starts, stops, pauses or maximises; they read false.
  Add<TCtrlDBMovie>(script, u"TCtrlDBMovie", u"TCtrlDBField")
      .Prop(u"HidePanels", u"Boolean", &TCtrlDBMovie::GetHidePanels, &TCtrlDBMovie::SetHidePanels)
      .Prop(u"LoopPlay", u"Boolean", &TCtrlDBMovie::GetLoopPlay, &TCtrlDBMovie::SetLoopPlay)
      .Prop(u"AutoPlay", u"Boolean", &TCtrlDBMovie::GetAutoPlay, &TCtrlDBMovie::SetAutoPlay)
      .Prop(u"FullScreen", u"Boolean", &TCtrlDBMovie::GetFullScreen, &TCtrlDBMovie::SetFullScreen)
      .Prop(u"Playing", u"Boolean", &TCtrlDBMovie::GetPlaying, &TCtrlDBMovie::SetPlaying)
      .Prop(u"Paused", u"Boolean", &TCtrlDBMovie::GetPaused, &TCtrlDBMovie::SetPaused)
      .Prop(u"Maximized", u"Boolean", &TCtrlDBMovie::GetMaximized, &TCtrlDBMovie::SetMaximized);
  Add<TCtrlDBAudio>(script, u"TCtrlDBAudio", u"TCtrlDBField")
      .Prop(u"AutoPlay", u"Boolean", &TCtrlDBAudio::GetAutoPlay, &TCtrlDBAudio::SetAutoPlay)
      .Prop(u"LoopPlay", u"Boolean", &TCtrlDBAudio::GetLoopPlay, &TCtrlDBAudio::SetLoopPlay)
      .Prop(u"NotPause", u"Boolean", &TCtrlDBAudio::GetNotPause, &TCtrlDBAudio::SetNotPause)
      .Prop(u"MaxCount", u"Integer", &TCtrlDBAudio::GetMaxCount, &TCtrlDBAudio::SetMaxCount)
      .Prop(u"Playing", u"Boolean", &TCtrlDBAudio::GetPlaying, &TCtrlDBAudio::SetPlaying)
      .Prop(u"Paused", u"Boolean", &TCtrlDBAudio::GetPaused, &TCtrlDBAudio::SetPaused);
  Add<TCtrlDBWebFile>(script, u"TCtrlDBWebFile", u"TCtrlDBVisor")
      .ReadOnly(u"LocalFile", u"Boolean", &TCtrlDBWebFile::LocalFile);

  // Only the reference is fixed: a script cannot put another panel in, but the TCtrlMarco it gets
  // has writable properties of its own. The lambda's return type sends the pointer to the object
  // overload of ToValue.
  Add<TCtrlDBPanel>(script, u"TCtrlDBPanel", u"TCtrlDBLinkObj")
      .ReadOnly(u"Panel", u"TCtrlMarco", [](TCtrlDBPanel& p) -> const TObject* { return p.Panel(); });

  // Many names match those of TCtrlMarco, such as GradColor1 or ShadowSize, but they are bound to
  // the shape's own accessors. A change to one list does not reach the other.
  Add<TCtrlDBShape>(script, u"TCtrlDBShape", u"TCtrlDBLinkObj")
      .Prop(u"ShapeType", u"Integer", &TCtrlDBShape::GetShapeType, &TCtrlDBShape::SetShapeType)
      .Prop(u"FillMode", u"Integer", &TCtrlDBShape::GetFillMode, &TCtrlDBShape::SetFillMode)
      .Prop(u"BorderColor", u"TColor", &TCtrlDBShape::GetBorderColor, &TCtrlDBShape::SetBorderColor)
      .Prop(u"BorderAlpha", u"Integer", &TCtrlDBShape::GetBorderAlpha, &TCtrlDBShape::SetBorderAlpha)
      .Prop(u"ShadowColor", u"TColor", &TCtrlDBShape::GetShadowColor, &TCtrlDBShape::SetShadowColor)
      .Prop(u"ShadowSize", u"Integer", &TCtrlDBShape::GetShadowSize, &TCtrlDBShape::SetShadowSize)
      .Prop(u"ShadowAlpha", u"Integer", &TCtrlDBShape::GetShadowAlpha, &TCtrlDBShape::SetShadowAlpha)
      .Prop(u"GradColor1", u"TColor", &TCtrlDBShape::GetGradColor1, &TCtrlDBShape::SetGradColor1)
      .Prop(u"GradColor2", u"TColor", &TCtrlDBShape::GetGradColor2, &TCtrlDBShape::SetGradColor2)
      .Prop(u"GradAlpha1", u"Integer", &TCtrlDBShape::GetGradAlpha1, &TCtrlDBShape::SetGradAlpha1)
      .Prop(u"GradAlpha2", u"Integer", &TCtrlDBShape::GetGradAlpha2, &TCtrlDBShape::SetGradAlpha2)
      .Prop(u"GradDirect", u"Integer", &TCtrlDBShape::GetGradDirect, &TCtrlDBShape::SetGradDirect)
      .Prop(u"Vertices", u"Integer", &TCtrlDBShape::GetVertices, &TCtrlDBShape::SetVertices)
      .Prop(u"Angle", u"Integer", &TCtrlDBShape::GetAngle, &TCtrlDBShape::SetAngle)
      .Prop(u"LineCapIni", u"Integer", &TCtrlDBShape::GetLineCapIni, &TCtrlDBShape::SetLineCapIni)
      .Prop(u"LineCapEnd", u"Integer", &TCtrlDBShape::GetLineCapEnd, &TCtrlDBShape::SetLineCapEnd)
      .Prop(u"AntiAlias", u"Boolean", &TCtrlDBShape::GetAntiAlias, &TCtrlDBShape::SetAntiAlias)
      .Prop(u"GammaCorrect", u"Boolean", &TCtrlDBShape::GetGammaCorrect, &TCtrlDBShape::SetGammaCorrect)
      .Prop(u"ArrowType", u"Integer", &TCtrlDBShape::GetArrowType, &TCtrlDBShape::SetArrowType);

  Add<TCtrlDBButton>(script, u"TCtrlDBButton", u"TCtrlDBField")
      .Prop(u"Action", u"String", &TCtrlDBButton::GetAction, &TCtrlDBButton::SetAction);

  // ReadOnly is a property of the element here, with a getter and a setter, and has nothing to do
  // with TBinder's ReadOnly. The two values are "Double", so a script may give fractions such as
  // 0.5.
  Add<TCtrlDBTestObj>(script, u"TCtrlDBTestObj", u"TCtrlDBField")
      .Prop(u"SuccessVal", u"Double", &TCtrlDBTestObj::GetSuccessVal, &TCtrlDBTestObj::SetSuccessVal)
      .Prop(u"FailedVal", u"Double", &TCtrlDBTestObj::GetFailedVal, &TCtrlDBTestObj::SetFailedVal)
      .Prop(u"ReadOnly", u"Boolean", &TCtrlDBTestObj::GetReadOnly, &TCtrlDBTestObj::SetReadOnly);
  Add<TCtrlDBQuestion>(script, u"TCtrlDBQuestion", u"TCtrlDBTestObj");

  Add<TCtrlDBCheckBox>(script, u"TCtrlDBCheckBox", u"TCtrlDBTestObj")
      .Prop(u"Caption", u"String", &TCtrlDBCheckBox::GetCaption, &TCtrlDBCheckBox::SetCaption)
      .Prop(u"ThreeStates", u"Boolean", &TCtrlDBCheckBox::GetThreeStates, &TCtrlDBCheckBox::SetThreeStates)
      .Prop(u"Transparent", u"Boolean", &TCtrlDBCheckBox::GetTransparent, &TCtrlDBCheckBox::SetTransparent)
      .Prop(u"Correct", u"Boolean", &TCtrlDBCheckBox::GetCorrect, &TCtrlDBCheckBox::SetCorrect)
      .Prop(u"Checked", u"Boolean", &TCtrlDBCheckBox::GetChecked, &TCtrlDBCheckBox::SetChecked)
      .Prop(u"AntiAlias", u"Boolean", &TCtrlDBCheckBox::GetAntiAlias, &TCtrlDBCheckBox::SetAntiAlias)
      .Prop(u"Group", u"Integer", &TCtrlDBCheckBox::GetGroup, &TCtrlDBCheckBox::SetGroup);

  // The list is exchanged as one string because FromValue has no branch for TStrings. Options
  // "one" and "two" read as "one\r\ntwo"; to add an entry a script reads the text, appends a line
  // and writes all of it back.
  Add<TCtrlDBComboBox>(script, u"TCtrlDBComboBox", u"TCtrlDBTestObj")
      .Prop(
          u"Options", u"String", [](TCtrlDBComboBox& c) { return ListText(c.GetOptions()); },
          [](TCtrlDBComboBox& c, const TfsValue& v) { SetListText(c, &TCtrlDBComboBox::SetOptions, v); })
      .Prop(u"OptIndex", u"Integer", &TCtrlDBComboBox::GetOptIndex, &TCtrlDBComboBox::SetOptIndex);

  Add<TCtrlDBEdit>(script, u"TCtrlDBEdit", u"TCtrlDBTestObj")
      .Prop(
          u"Values", u"String", [](TCtrlDBEdit& e) { return ListText(e.GetValues()); },
          [](TCtrlDBEdit& e, const TfsValue& v) { SetListText(e, &TCtrlDBEdit::SetValues, v); })
      .Prop(u"Error", u"String", &TCtrlDBEdit::GetError, &TCtrlDBEdit::SetError)
      .Prop(u"Type", u"Integer", &TCtrlDBEdit::GetType, &TCtrlDBEdit::SetType)
      .Prop(u"CaseMode", u"Boolean", &TCtrlDBEdit::GetCaseMode, &TCtrlDBEdit::SetCaseMode)
      .Prop(u"Tildes", u"Boolean", &TCtrlDBEdit::GetTildes, &TCtrlDBEdit::SetTildes);

  // OrgPoint is bound to the accessors called OrgPointKind and is a third number beside OrgPointX
  // and OrgPointY.
  Add<TCtrlDBBlock>(script, u"TCtrlDBBlock", u"TCtrlDBTestObj")
      .ReadOnly(u"Panel", u"TCtrlMarco", [](TCtrlDBBlock& b) -> const TObject* { return b.GetPanel(); })
      .Prop(u"Text", u"String", &TCtrlDBBlock::GetText, &TCtrlDBBlock::SetText)
      .Prop(u"VertAlign", u"Integer", &TCtrlDBBlock::GetVertAlign, &TCtrlDBBlock::SetVertAlign)
      .Prop(u"HorzAlign", u"Integer", &TCtrlDBBlock::GetHorzAlign, &TCtrlDBBlock::SetHorzAlign)
      .Prop(u"OrgPointX", u"Integer", &TCtrlDBBlock::GetOrgPointX, &TCtrlDBBlock::SetOrgPointX)
      .Prop(u"OrgPointY", u"Integer", &TCtrlDBBlock::GetOrgPointY, &TCtrlDBBlock::SetOrgPointY)
      .Prop(u"OrgPoint", u"Integer", &TCtrlDBBlock::GetOrgPointKind, &TCtrlDBBlock::SetOrgPointKind)
      .Prop(u"AntiAlias", u"Boolean", &TCtrlDBBlock::GetAntiAlias, &TCtrlDBBlock::SetAntiAlias);
  // Both hang from TCtrlDBBlock and add nothing; a property for only one of them would be chained
  // to its own entry.
  Add<TCtrlDBBlockA>(script, u"TCtrlDBBlockA", u"TCtrlDBBlock");
  Add<TCtrlDBBlockB>(script, u"TCtrlDBBlockB", u"TCtrlDBBlock");
}

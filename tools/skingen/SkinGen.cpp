/*
 * Builds the files of a skin in memory and writes them into a folder. Catalogue pairs each
 * picture's name with a function that draws it or with a ready image. SkinEntries walks that list,
 * puts the style text in front and encodes each picture, and WriteImagePackage joins the results
 * into one indexed binary package. WriteSkinFiles is the last step: it stores the package, the
 * configuration and a click sound made from a formula, and a failed write ends it with an
 * exception. The style text refers to pictures by their catalogue names, so the two have to change
 * together.
 */
#include "SkinGen.h"

#include "SkinPictures.h"

#include "common/ConfigFile.h"
#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

using namespace Gdiplus;

namespace {

using TDraw = std::function<std::unique_ptr<Bitmap>()>;

// One picture of the package, with either Draw or Stored filled, never both. The constructor is
// picked by the second argument: something callable becomes Draw, a QImage becomes Stored.
// SkinEntries tests Draw to tell which one it has.
struct TPicture {
  TPicture(QString name, TDraw draw) : Name(std::move(name)), Draw(std::move(draw)) {}
  TPicture(QString name, QImage stored) : Name(std::move(name)), Stored(std::move(stored)) {}
  // Goes into the package index as it stands. Its ending also picks the encoding of a drawn
  // picture, so "VertBar01.bmp" becomes a BMP and "BtnZoomIn.png" a PNG.
  QString Name;
  TDraw Draw;
  QImage Stored;  // written as it stands when Draw is empty (an 8-bit mask keeps its palette indices)
};

ARGB C(TSkinColour which) { return SkinColour(which); }

// Returns a drawing function and draws nothing yet. The arguments are captured by value because
// the function runs long after this call has ended, when SkinEntries reaches the picture.
TDraw Buttons(int fw, int fh, TGlyph glyph, ARGB face = SkinColour(TSkinColour::Button)) {
  return [=] { return DrawButtonStrip(fw, fh, glyph, face); };
}

// The function keeps its own copy of the look. Catalogue relies on this: it passes one TFrameLook,
// changes a few fields and passes it again without disturbing the earlier picture.
TDraw Frame(TFrameLook look) {
  return [=] { return DrawFrame(look); };
}

// Fills the five fields that most frames differ in. The others (Hole, HoleInset, Radius, Shadow,
// TabWidth, BandColour) keep the defaults of TFrameLook until the caller sets them, which must
// happen before the look is handed to Frame. The default body is opaque white.
TFrameLook Look(int w, int h, int band, int bottom = 0, ARGB body = 0xFFFFFFFF) {
  TFrameLook look;
  look.Width = w;
  look.Height = h;
  look.Band = band;
  look.BottomBand = bottom;
  look.Body = body;
  return look;
}

// Every picture of the package, in package order. Sizes follow what their users cut: frames hold their
// nine-slice corners and sample points, button strips four frames, scroll strips 6t + 48.
std::vector<TPicture> Catalogue() {
  std::vector<TPicture> p;
  // Shortcut for a picture drawn on demand under a fixed name. The numbered tab bullets and the
  // video mask go to the list directly, the first because their names are made at run time, the
  // second because it is a finished image.
  const auto add = [&](const char* name, TDraw draw) { p.push_back({QString::fromLatin1(name), std::move(draw)}); };

  // Backgrounds and window frames.
  add("FondoTextura.png", [] { return DrawTexture(64, 64); });
  {
    // The page window's frame is drawn over the page: only its ring is opaque, the page shows through the
    // centre (inside the six pixels that the page's own background leaves free).
    TFrameLook page = Look(96, 96, 0, 0);
    page.Hole = true;
    page.HoleInset = 6;
    add("Contenido.png", Frame(page));
  }
  {
    // The width of 0 is only a placeholder: the loop below sets Width and TabWidth for each index
    // before the look is copied into Frame.
    TFrameLook idx = Look(0, 120, 44, 0, C(TSkinColour::Panel));
    const std::pair<const char*, int> indexes[] = {{"IdxContenido.png", 182}, {"IdxAnimac.png", 210},
                                                   {"IdxExamen.png", 226}, {"IdxDiccionario.png", 182}};
    for (const auto& [name, a] : indexes) {
      // Frame and tab both follow from the one number of the table: 182 gives a frame 230 wide
      // with a tab of 172, and 226 gives 274 and 216.
      idx.Width = a + 48;
      idx.TabWidth = a - 10;
      add(name, Frame(idx));
    }
  }
  add("DialogoA.png", Frame(Look(64, 96, 32, 16)));
  add("DialogoB.png", Frame(Look(64, 64, 8, 0)));
  add("DialogoC.png", Frame(Look(64, 64, 8, 0, 0xFFFFFFE8)));
  add("DialogoE.png", Frame(Look(64, 96, 32, 16)));
  {
    TFrameLook note = Look(96, 96, 0, 0, C(TSkinColour::Note));
    note.Shadow = 2;
    note.Radius = 2;
    add("PostitFondo.png", Frame(note));
    // PostitFondo.png already holds its own copy of the look, so the band added from here on
    // appears in PostitFind.png only.
    note.Band = 30;
    note.BandColour = 0xFFE8C850;
    add("PostitFind.png", Frame(note));
  }
  {
    TFrameLook tip = Look(96, 110, 0, 0, 0xFFFFFFE8);
    tip.Radius = 10;
    add("ToolTipA.png", Frame(tip));
    add("ToolTipB.png", Frame(tip));
    // The balloons that open downwards, below the pointer near the screen's top.
    add("ToolTipC.png", Frame(tip));
    // All four balloons are the same drawing under different names. The style text names only
    // ToolTipC.png and ToolTipD.png, for LeftTop and RightTop.
    add("ToolTipD.png", Frame(tip));
  }
  add("DlgRelojMinim.png", Frame(Look(180, 78, 38, 0)));
  // Draws the ordinary frame first and then paints the dial over it, so the order of the steps
  // matters. g paints into the bitmap that picture owns, and that bitmap outlives g because it is
  // handed to the caller.
  add("DlgRelojFondo.png", [] {
    TFrameLook look = Look(307, 198, 96, 0);
    std::unique_ptr<Bitmap> picture = DrawFrame(look);
    Graphics g(picture.get());
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    // The dial under the clock's hands, centred on the full clock style's HotPoint (208, 63).
    constexpr REAL cx = 208, cy = 63, r = 32;
    SolidBrush face(Color(0xFFFFFFFF));
    // GDI+ takes the bounding box of an ellipse, not its centre: centre (208, 63) and radius 32
    // give a box at (176, 31) that is 64 on each side.
    g.FillEllipse(&face, cx - r, cy - r, 2 * r, 2 * r);
    Pen ring(Color(0xFF505050), 2);
    g.DrawEllipse(&ring, cx - r, cy - r, 2 * r, 2 * r);
    Pen tick(Color(0xFF505050), 1.5F);
    for (int i = 0; i < 12; ++i) {
      // The hours are 30 degrees apart and run clockwise from twelve. Since y grows downwards, x
      // takes the sine and y the negated cosine: i = 3 gives (1, 0), a tick from x = 234 to x =
      // 238 at y = 63. The ticks end at radius 30, just inside the ring, whose pen of 2 covers
      // radius 31 to 33.
      const double a = i * 3.14159265358979 / 6;
      const auto sx = static_cast<REAL>(std::sin(a)), sy = static_cast<REAL>(-std::cos(a));
      g.DrawLine(&tick, cx + sx * (r - 6), cy + sy * (r - 6), cx + sx * (r - 2), cy + sy * (r - 2));
    }
    return picture;
  });
  for (const char* name : {"ToolFind.png", "ToolInsert.png", "ToolZoom.png", "ToolSound.png"}) {
    TFrameLook bar = Look(128, 64, 0, 0, C(TSkinColour::Panel));
    bar.Radius = 8;
    add(name, Frame(bar));
  }
  {
    TFrameLook ring = Look(64, 64, 0, 0, C(TSkinColour::Title));
    ring.Radius = 10;
    ring.Hole = true;
    ring.HoleInset = 8;
    add("ToolZoomMask.png", Frame(ring));
  }
  {
    TFrameLook topic = Look(160, 48, 0, 0, C(TSkinColour::Panel));
    topic.Radius = 8;
    add("CtrlTopic.png", Frame(topic));
  }
  add("ImgBaseHerr.png", Frame(Look(60, 220, 0, 0, C(TSkinColour::Panel))));
  add("ImgBaseUtils.png", Frame(Look(60, 170, 0, 0, C(TSkinColour::Panel))));
  add("AudioBackgImage.png", Frame(Look(240, 64, 0, 0, C(TSkinColour::Panel))));
  add("FlashWnd1.bmp", Frame(Look(64, 64, 20, 0, C(TSkinColour::Panel))));
  add("VideoMarco.png", Frame(Look(320, 240, 26, 44, 0xFF101010)));
  add("VideoMarcoInact.png", Frame(Look(320, 240, 26, 44, 0xFF303030)));
  // Drawn at once, while the list is built, because it is kept as a QImage. Size and bands must
  // equal those of VideoMarco.png and VideoMarcoInact.png (320, 240, 26, 44), and the style text
  // repeats the bands as BackInfo.Top=26 and BackInfo.Bottom=44.
  p.push_back({QStringLiteral("VideoMascara.png"), DrawFrameMask(Look(320, 240, 26, 44))});

  // Scroll bars: 6 arrow squares and 48 pixels of track and thumbs.
  add("HorzBar01.bmp", [] { return DrawScrollStrip(16, true); });
  add("VertBar01.bmp", [] { return DrawScrollStrip(16, false); });
  // By the 6t + 48 rule the strips of thickness 16 are 144 long and this one of 14 is 132.
  add("VertBar11.bmp", [] { return DrawScrollStrip(14, false); });

  // The tool panel (60 wide).
  add("BtnHerCerrar.png", Buttons(22, 18, TGlyph::Cross, 0xFFB03A2E));
  add("BtnHerMinim.png", Buttons(22, 18, TGlyph::Minus));
  add("BtnHerEditar.png", Buttons(22, 18, TGlyph::Pencil));
  add("BtnHerReloj.png", Buttons(56, 90, TGlyph::Clock));
  add("BtnHerLupa.png", Buttons(54, 46, TGlyph::Lens));
  add("BtnHerLlave.png", Buttons(54, 46, TGlyph::Key));
  add("BtnHerZoom.png", Buttons(54, 46, TGlyph::Plus));
  add("BtnHerAyuda.png", Buttons(54, 46, TGlyph::Question));
  add("BtnHerCasa.png", Buttons(54, 46, TGlyph::House));
  add("BtnHerCorreo.png", Buttons(54, 46, TGlyph::Mail));
  add("BtnHerSonido.png", Buttons(54, 46, TGlyph::Speaker));

  // The main bar.
  add("BtnIdxMateria.png", Buttons(52, 52, TGlyph::Book));
  // The style text places the four 52-wide index buttons at 20, 78, 136 and 194, which leaves 6
  // between neighbours, and at Top=19, which centres them in a panel 90 high: (90 - 52) / 2.
  // Another size here needs new positions there.
  add("BtnIdxAnimac.png", Buttons(52, 52, TGlyph::Film));
  add("BtnIdxDiccion.png", Buttons(52, 52, TGlyph::Letter));
  add("BtnIdxAutoeva.png", Buttons(52, 52, TGlyph::Star));
  // The smaller history buttons have Top=23 in the style text for the same reason: (90 - 44) / 2 =
  // 23.
  add("BtnHistAtras.png", Buttons(44, 44, TGlyph::DoubleLeft));
  add("BtnHistAdelante.png", Buttons(44, 44, TGlyph::DoubleRight));
  add("BtnPagAnterior.png", Buttons(52, 52, TGlyph::Left));
  add("BtnPagSiguiente.png", Buttons(52, 52, TGlyph::Right));
  add("CtrlTopicAnt.png", Buttons(20, 20, TGlyph::Left));
  add("CtrlTopicSig.png", Buttons(20, 20, TGlyph::Right));
  add("CtrlTopicVer.png", Buttons(20, 20, TGlyph::Down));
  add("CtrlTopicCer.png", Buttons(20, 20, TGlyph::Up));

  // The drop-down tool bars.
  add("BtnBuscarPagina.png", Buttons(40, 40, TGlyph::Page));
  add("BtnBuscarTexto.png", Buttons(40, 40, TGlyph::Lens));
  add("BtnBuscarUltimo.png", Buttons(40, 40, TGlyph::Book));
  add("BtnBuscarPunto.png", Buttons(40, 40, TGlyph::Pin));
  add("BtnBuscarPostit.png", Buttons(40, 40, TGlyph::Note));
  add("BtnInsertPrint.png", Buttons(40, 40, TGlyph::Printer));
  add("BtnInsertPunto.png", Buttons(40, 40, TGlyph::Pin));
  add("BtnInsertTooltip.png", Buttons(40, 40, TGlyph::Note));
  add("BtnZoomViewer.png", Buttons(40, 40, TGlyph::Lens));
  add("BtnZoomIn.png", Buttons(40, 40, TGlyph::Plus));
  add("BtnZoomOut.png", Buttons(40, 40, TGlyph::Minus));
  add("BtnZoomDefault.png", Buttons(40, 40, TGlyph::Fit));
  add("BtnZoomFullScr.png", Buttons(40, 40, TGlyph::Square));
  add("BtnSonidoMudo.png", Buttons(40, 40, TGlyph::Mute));
  add("BtnSonidoActiva.png", Buttons(40, 40, TGlyph::Speaker));
  add("TrackSoundBack.png", [] { return DrawTrack(100, 16); });
  add("TrackSoundThumb.png", [] { return DrawThumbStrip(10, 16, 1, SkinColour(TSkinColour::Button)); });

  // Dialogs.
  add("DlgAceptar.png", Buttons(72, 24, TGlyph::Check, 0xFF2E8B57));
  // In the dialogs green faces mark accept and yes, red ones cancel, no, delete and the small
  // close buttons. DlgClose.png leaves the face out and so gets the skin's plain button colour.
  add("DlgCancelar.png", Buttons(72, 24, TGlyph::Cross, 0xFFB03A2E));
  add("DlgSi.png", Buttons(72, 24, TGlyph::Check, 0xFF2E8B57));
  add("DlgNo.png", Buttons(72, 24, TGlyph::Minus, 0xFFB03A2E));
  add("DlgCerrar.png", Buttons(18, 18, TGlyph::Cross, 0xFFB03A2E));
  add("DlgClose.png", Buttons(72, 24, TGlyph::Cross));
  add("DlgDelete.png", Buttons(72, 24, TGlyph::Trash, 0xFFB03A2E));
  add("DlgFind.png", Buttons(72, 24, TGlyph::Right));
  add("DlgDetener.png", Buttons(72, 24, TGlyph::Stop));
  add("DlgMinim.png", Buttons(18, 18, TGlyph::Minus));
  add("DlgMaxim.png", Buttons(18, 18, TGlyph::Square));
  add("DlgRelojCambiar.png", Buttons(24, 24, TGlyph::Pencil));
  add("DicBloque.png", Buttons(24, 24, TGlyph::Page));
  add("DicElemento.png", Buttons(24, 24, TGlyph::Eye));
  add("DicLibro.png", Buttons(24, 24, TGlyph::Book));
  add("DicCerrar.png", Buttons(18, 18, TGlyph::Cross, 0xFFB03A2E));
  add("PostitBtnCer.png", Buttons(20, 20, TGlyph::Cross, 0xFFB03A2E));
  add("PostitBtnSig.png", Buttons(20, 20, TGlyph::Right));
  add("PostitBtnAnt.png", Buttons(20, 20, TGlyph::Left));
  add("PostitBtnMod.png", Buttons(20, 20, TGlyph::Pencil));
  add("PostitBtnIrA.png", Buttons(20, 20, TGlyph::Page));
  add("PostitBtnBor.png", Buttons(20, 20, TGlyph::Trash, 0xFFB03A2E));
  add("BtnAnterior1.png", Buttons(40, 32, TGlyph::Left));
  add("BtnSiguiente1.png", Buttons(40, 32, TGlyph::Right));

  // The picture element's tool column.
  add("ImageBack.png", Buttons(28, 28, TGlyph::Left));
  add("ImagePrint.png", Buttons(28, 28, TGlyph::Printer));
  add("ImageShowAll.png", Buttons(28, 28, TGlyph::Fit));
  add("ImageNoScale.png", Buttons(28, 28, TGlyph::NoScale));
  add("ImageRotate.png", Buttons(28, 28, TGlyph::Rotate));
  add("ImageMove.png", Buttons(28, 28, TGlyph::Move));
  add("ImageRegion.png", Buttons(28, 28, TGlyph::Region));
  add("ImageZoom.png", Buttons(28, 28, TGlyph::Lens));

  // The floating viewers and the embedded viewer elements.
  add("FlashMax1.png", Buttons(16, 16, TGlyph::Square));
  add("FlashMinim.png", Buttons(16, 16, TGlyph::Minus));
  add("FlashMaxim.png", Buttons(16, 16, TGlyph::Square));
  add("FlashMin.png", Buttons(16, 16, TGlyph::Restore));

  // The audio player.
  add("AudioPlay.png", Buttons(24, 24, TGlyph::Play));
  add("AudioStop.png", Buttons(24, 24, TGlyph::Stop));
  add("AudioPause.png", Buttons(24, 24, TGlyph::Pause));
  add("AudioClose.png", Buttons(16, 16, TGlyph::Cross, 0xFFB03A2E));
  add("AudioPosThumb.png", [] { return DrawThumbStrip(12, 16, 4, SkinColour(TSkinColour::Button)); });
  add("AudioSoundThumb.png", [] { return DrawThumbStrip(16, 10, 4, SkinColour(TSkinColour::Button)); });
  add("AudioPosTrack.png", [] { return DrawTrack(200, 16); });
  add("AudioSoundTrack.png", [] { return DrawTrack(16, 52); });

  // The video player.
  for (const auto& [name, glyph] : std::initializer_list<std::pair<const char*, TGlyph>>{
           {"VideoCerrar.png", TGlyph::Cross},   {"VideoVentana.png", TGlyph::Restore}, {"VideoMaxim.png", TGlyph::Square},
           {"VideoRestaurar.png", TGlyph::Restore}, {"VideoMosaico.png", TGlyph::Tile}, {"VideoAjustar.png", TGlyph::Stretch},
           {"VideoAbrir.png", TGlyph::Folder},   {"VideoAtras.png", TGlyph::DoubleLeft}, {"VideoAnterior.png", TGlyph::Left},
           {"VideoTocar.png", TGlyph::Play},     {"VideoParar.png", TGlyph::Stop},     {"VideoPausa.png", TGlyph::Pause},
           {"VideoSiguiente.png", TGlyph::Right}, {"VideoAdelante.png", TGlyph::DoubleRight}, {"VideoTiempos.png", TGlyph::Times}})
    add(name, Buttons(20, 18, glyph));
  // The 4 agrees with NumGlyphs=4 of the player's track bars in the style text, so both have to
  // change together. The thumb shares the height of 14 with its track.
  add("VideoPosThumb.png", [] { return DrawThumbStrip(10, 14, 4, SkinColour(TSkinColour::Button)); });
  add("VideoPosTrack.png", [] { return DrawTrack(200, 14); });
  add("VideoSonThumb.png", [] { return DrawThumbStrip(8, 14, 4, SkinColour(TSkinColour::Button)); });
  add("VideoSonTrack.png", [] { return DrawTrack(60, 14); });

  // Paragraph buttons (normal, hot, pressed), exercise check boxes, tab bullets, reader markers.
  add("ParaButton.png", [] {
    // The count of 3 must not exceed the length of faces, because the frame number i indexes that
    // array directly.
    return DrawStrip(24, 20, 3, [](Graphics& g, RectF r, int i) {
      const ARGB faces[3] = {0xFFE6EDF3, 0xFFF4F8FB, 0xFFC8D4DF};
      SolidBrush brush{Color(faces[i])};
      g.FillRectangle(&brush, RectF(r.X + 1, r.Y + 1, r.Width - 2, r.Height - 2));
      Pen pen(Color(0xFF8AA2B8), 1);
      // With r at 0 and 24 wide, the fill covers x from 1 to 23 and the outline's centre runs from
      // 0.5 to 23.5. A pen of width 1 therefore spans 0 to 1 and 23 to 24 and stays out of the
      // neighbouring frame of the strip.
      g.DrawRectangle(&pen, RectF(r.X + 0.5f, r.Y + 0.5f, r.Width - 1, r.Height - 1));
    });
  });
  add("GrpCheckBox.png", [] { return DrawCheckStrip(false); });
  add("GrpRadioBtn.png", [] { return DrawCheckStrip(true); });
  for (int i = 0; i < 49; ++i) {
    // The names run from TabImage00.png to TabImage48.png, padded to two digits. i is captured by
    // value, since the bullet is drawn after the loop has ended.
    p.push_back({QString::asprintf("TabImage%02d.png", i), [i] { return DrawTabBullet(i); }});
  }
  add("ToolPointA.png", [] { return DrawIcon(24, 24, TGlyph::Pin, 0xFFC0392B, 0); });
  // The A and B markers use the same glyph and differ in its colour and in the last argument: 0
  // for A, and for B 0x40FFFFFF, which read as ARGB is white at about a quarter opacity.
  add("ToolPointB.png", [] { return DrawIcon(24, 24, TGlyph::Pin, 0xFFE74C3C, 0x40FFFFFF); });
  add("ToolPostitA.png", [] { return DrawIcon(24, 24, TGlyph::Note, SkinColour(TSkinColour::Accent), 0); });
  add("ToolPostitB.png", [] { return DrawIcon(24, 24, TGlyph::Note, 0xFFF1C40F, 0x40FFFFFF); });
  return p;
}

// Encodes into a stream that lives only in this call, so the bytes are copied into the returned
// array before the stream goes. The image stays the caller's.
QByteArray Encode(Image* image, bool bmp) {
  TMemoryStream stream;
  SaveImageToStream(image, &stream, bmp ? QStringLiteral("image/bmp") : QStringLiteral("image/png"));
  return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
}

// The style text, indented as the project text format indents it.
const char* const kStyleLines[] = {
    "[TStyleList]",
    "   BackgStyle=5",
    "   BackgImage=FondoTextura.png",
    "   [TStyleMainPanel:BookMainPanel]",
    "      Height=90",
    "      [TStyleButton:BtnBookIndex]",
    "         Left=20", "         Top=19", "         Action=125", "         ImageFile=BtnIdxMateria.png",
    "      [End]",
    "      [TStyleButton:BtnBookMedia]",
    "         Left=78", "         Top=19", "         Action=127", "         ImageFile=BtnIdxAnimac.png",
    "      [End]",
    "      [TStyleButton:BtnBookDiction]",
    "         Left=136", "         Top=19", "         Action=126", "         ImageFile=BtnIdxDiccion.png",
    "      [End]",
    "      [TStyleButton:BtnBookAutoEva]",
    "         Left=194", "         Top=19", "         Action=128", "         ImageFile=BtnIdxAutoeva.png",
    "      [End]",
    "      [TStyleButton:BtnHistPrev]",
    "         Left=262", "         Top=23", "         Action=122", "         ImageFile=BtnHistAtras.png",
    "      [End]",
    "      [TStyleButton:BtnHistNext]",
    "         Left=310", "         Top=23", "         Action=121", "         ImageFile=BtnHistAdelante.png",
    "      [End]",
    "      [TStyleButton:BtnPagePrev]",
    "         Left=0", "         Top=0", "         Action=120", "         ImageFile=BtnPagAnterior.png",
    "      [End]",
    "      [TStyleButton:BtnPageNext]",
    "         Left=0", "         Top=0", "         Action=119", "         ImageFile=BtnPagSiguiente.png",
    "      [End]",
    "   [End]",
    "   [TStyleToolTips]",
    "      [TStyleToolTip:LeftTop]", "         BackgImage=ToolTipC.png", "      [End]",
    "      [TStyleToolTip:RightTop]", "         BackgImage=ToolTipD.png", "      [End]",
    "   [End]",
    "   [TStyleAudioPlayer]",
    "      [TStyleTrackBar:BarPosition]",
    "         ImageFile=AudioPosTrack.png",
    "      [End]",
    "      [TStyleTrackBar:BarSound]",
    "         ImageFile=AudioSoundTrack.png",
    "      [End]",
    "   [End]",
    "   [TStylePlayer]",
    "      BackgImage=VideoMarco.png",
    "      InactImage=VideoMarcoInact.png",
    "      BMaskImage=VideoMascara.png",
    "      TitleColor=$00FFFFFF",
    "      ClockColor=$008F5D2A",
    "      BackgColor=$00000000",
    "      BackInfo.Left=6", "      BackInfo.Top=26", "      BackInfo.Right=6", "      BackInfo.Bottom=44",
    "      BackInfo.TopLeft=60", "      BackInfo.BotLeft=60", "      BackInfo.TopRight=130", "      BackInfo.BotRight=30",
    "      [TStyleObject:Title]", "         Left=10", "         Top=5", "      [End]",
    "      [TStyleObject:ClockPos]", "         Left=144", "         Top=24", "      [End]",
    "      [TStyleObject:ClockLen]", "         Left=190", "         Top=24", "      [End]",
    "      [TStyleButton:BtnClose]", "         HorzAlign=4", "         Left=26", "         Top=4",
    "         ImageFile=VideoCerrar.png", "      [End]",
    "      [TStyleButton:BtnPopup]", "         HorzAlign=4", "         Left=48", "         Top=4",
    "         ImageFile=VideoVentana.png", "      [End]",
    "      [TStyleButton:BtnMaximize]", "         HorzAlign=4", "         Left=48", "         Top=4",
    "         ImageFile=VideoMaxim.png", "      [End]",
    "      [TStyleButton:BtnRestore]", "         HorzAlign=4", "         Left=48", "         Top=4",
    "         ImageFile=VideoRestaurar.png", "      [End]",
    "      [TStyleButton:BtnArrange]", "         HorzAlign=4", "         Left=70", "         Top=4",
    "         ImageFile=VideoMosaico.png", "      [End]",
    "      [TStyleButton:BtnStretch]", "         HorzAlign=4", "         Left=92", "         Top=4",
    "         ImageFile=VideoAjustar.png", "      [End]",
    "      [TStyleButton:BtnOpen]", "         Left=8", "         Top=22", "         ImageFile=VideoAbrir.png", "      [End]",
    "      [TStyleButton:BtnBack]", "         Left=32", "         Top=22", "         ImageFile=VideoAtras.png", "      [End]",
    "      [TStyleButton:BtnPrev]", "         Left=32", "         Top=22", "         ImageFile=VideoAnterior.png", "      [End]",
    "      [TStyleButton:BtnPlay]", "         Left=54", "         Top=22", "         ImageFile=VideoTocar.png", "      [End]",
    "      [TStyleButton:BtnStop]", "         Left=76", "         Top=22", "         ImageFile=VideoParar.png", "      [End]",
    "      [TStyleButton:BtnPause]", "         Left=98", "         Top=22", "         ImageFile=VideoPausa.png", "      [End]",
    "      [TStyleButton:BtnNext]", "         Left=120", "         Top=22", "         ImageFile=VideoSiguiente.png", "      [End]",
    "      [TStyleButton:BtnForw]", "         Left=120", "         Top=22", "         ImageFile=VideoAdelante.png", "      [End]",
    "      [TStyleButton:BtnTimes]", "         HorzAlign=4", "         Left=26", "         Top=2",
    "         ImageFile=VideoTiempos.png", "      [End]",
    "      [TStyleTrackBar:BarPosition]", "         Left=8", "         Top=3", "         HorzBar=1", "         NumGlyphs=4",
    "         ImageFile=VideoPosTrack.png", "         ThumbFile=VideoPosThumb.png", "      [End]",
    "      [TStyleTrackBar:BarSound]", "         HorzAlign=4", "         Left=64", "         Top=24", "         HorzBar=1",
    "         NumGlyphs=4", "         Width=52", "         ImageFile=VideoSonTrack.png", "         ThumbFile=VideoSonThumb.png",
    "      [End]",
    "   [End]",
    "[End]",
};

// Appends the number low byte first whatever the machine's own order, so the package is the same
// on every platform: 0x10005 becomes 05 00 01 00.
void PutU32(QByteArray& out, uint32_t value) {
  char bytes[4];
  qToLittleEndian<uint32_t>(value, bytes);
  out.append(bytes, 4);
}

}  // namespace

// Lays the package out as a 12-byte header, then one record of fixed size for each entry, then the
// data of the entries back to back in the same order. Offsets count from the start of the package.
// Offsets and sizes have 32 bits, so the whole must stay below 4 GiB. An empty list gives the
// header alone.
QByteArray WriteImagePackage(const std::vector<TPackageEntry>& entries) {
  // An entry's offset (4), its size (4) and 260 name units of 2 bytes (520) make 528. It has to
  // follow any change to kNameLength, or the offsets no longer point at the data.
  constexpr int kEntrySize = 528;
  constexpr int kNameLength = 260;
  QByteArray out("QRM@");
  PutU32(out, 0x10005);
  PutU32(out, static_cast<uint32_t>(entries.size()));
  // The first data begins right after the index. With two entries that is 12 + 2 * 528 = 1068, and
  // if the first holds 100 bytes, the second begins at 1168.
  auto offset = static_cast<uint32_t>(12 + kEntrySize * entries.size());
  for (const TPackageEntry& e : entries) {
    PutU32(out, offset);
    PutU32(out, static_cast<uint32_t>(e.Data.size()));
    // The name field is UTF-16, low byte first, and starts out as zeros, so a short name is padded
    // to the full 520 bytes.
    QByteArray name(kNameLength * 2, '\0');
    // Stops at 259 units, so at least one zero always ends the name; a longer name is cut.
    for (qsizetype i = 0; i < std::min<qsizetype>(e.Name.size(), kNameLength - 1); ++i)
      qToLittleEndian<char16_t>(e.Name[i].unicode(), name.data() + i * 2);
    out += name;
    offset += static_cast<uint32_t>(e.Data.size());
  }
  // This second pass must keep the order of the first, which worked out the offsets by adding up
  // the sizes in that order.
  for (const TPackageEntry& e : entries) out += e.Data;
  return out;
}

// Reads the names from the same list that SkinEntries uses, so the two cannot drift apart. The
// drawing functions are not run, though the video mask is made along with the list. Estilos.prj is
// not a picture and is left out.
QStringList SkinPictureNames() {
  QStringList names;
  for (const TPicture& picture : Catalogue()) names.append(picture.Name);
  return names;
}

// Passes the fixed lines through the project writer instead of joining them here, so the writer
// decides how text and line ends are stored. The indentation is part of each line.
QByteArray SkinStyleText() {
  TMemoryStream stream;
  {
    std::unique_ptr<TProjectSave> writer = TProjectSave::CreateForStream(&stream, false);
    for (const char* line : kStyleLines) {
      writer->WriteText(QString::fromLatin1(line));
      writer->WriteNewLine();
    }
    // Finish and the end of the block, which destroys the writer, both come before the stream is
    // copied, so whatever the writer still puts out at either point is in the result.
    writer->Finish();
  }
  return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
}

// Returns the package's contents in order: the style text as Estilos.prj, then the pictures as
// Catalogue lists them. Images are drawn and encoded one at a time, so only one drawn bitmap is
// held at once.
std::vector<TPackageEntry> SkinEntries() {
  std::vector<TPackageEntry> entries;
  entries.push_back({QStringLiteral("Estilos.prj"), SkinStyleText()});
  for (const TPicture& picture : Catalogue()) {
    // A stored image is saved directly by QImage and does not pass through Encode. This path
    // writes PNG whatever the name says, so a stored picture needs a name ending in .png.
    if (!picture.Draw) {
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      picture.Stored.save(&buffer, "PNG");
      entries.push_back({picture.Name, png});
      continue;
    }
    std::unique_ptr<Bitmap> image = picture.Draw();
    // The comparison is case-sensitive, and any name that does not end in .bmp is encoded as PNG.
    entries.push_back({picture.Name, Encode(image.get(), picture.Name.endsWith(QStringLiteral(".bmp")))});
  }
  return entries;
}

// Collects the settings in a TConfigFile and returns what its WriteConfig makes of them, so the
// form of the file is left to that class. A new setting has to be added before WriteConfig is
// called.
QByteArray PublisherConfigBytes() {
  TConfigFile config;
  for (const char* line : {"Database.UserName=SYSDBA", "Database.Password=quillfern", "Usuarios.UserName=SYSDBA",
                           "Usuarios.Password=quillfern",
                           // The sample book's exam is reached from the exam panel.
                           "ShowAutoEval=1"})
    config.Add(QString::fromLatin1(line));
  // The insert bar offers printing the book's pages.
  config.WriteBool(QStringLiteral("PrintPages"), true);
  TMemoryStream stream;
  config.WriteConfig(&stream);
  return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
}

// Makes the samples first and the header after them, because two header fields depend on how many
// bytes of sound there are. The complete WAVE file has 1366 bytes: 44 of header and 1322 of
// samples.
QByteArray ClickSoundBytes() {
  // A short tick: a 1.6 kHz tone that dies away within 30 ms, mono, 22050 Hz, 16 bits.
  constexpr int kRate = 22050;
  // Multiplying first matters in integer arithmetic: 22050 * 30 / 1000 is 661, while 30 / 1000
  // alone would be 0.
  constexpr int kFrames = kRate * 30 / 1000;
  QByteArray samples;
  for (int i = 0; i < kFrames; ++i) {
    const double t = double(i) / kRate;
    // The sine starts at zero and the decay has brought the tone down to about 0.5 % of its
    // strength after 30 ms, so neither end jumps. The factor 0.6 keeps samples within about 19660,
    // so the conversion to 16 bits cannot overflow.
    const double value = std::sin(2 * M_PI * 1600 * t) * std::exp(-t * 180) * 0.6;
    const auto sample = static_cast<int16_t>(std::lround(value * 32767));
    // WAVE stores samples low byte first. Splitting them by hand gives that on any machine: -2
    // becomes FE FF.
    samples.append(static_cast<char>(sample & 0xFF));
    samples.append(static_cast<char>((sample >> 8) & 0xFF));
  }
  QByteArray out;
  // The value is turned to little-endian order in place, and then its bytes are copied as they lie
  // in memory.
  const auto put32 = [&out](uint32_t v) {
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 4);
  };
  const auto put16 = [&out](uint16_t v) {
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 2);
  };
  out.append("RIFF");
  // The RIFF size leaves out its own first 8 bytes. The 36 is made of "WAVE" (4), the format chunk
  // with its heading (24) and the heading of the data chunk (8); with 1322 bytes of samples the
  // field holds 1358.
  put32(uint32_t(36 + samples.size()));
  // The blank belongs to the chunk's name, which must have four characters.
  out.append("WAVEfmt ");
  // Length of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
  put32(16);
  put16(1);  // PCM
  put16(1);
  put32(kRate);
  // Bytes per second: one channel of 2-byte samples at 22050 Hz makes 44100. It has to agree with
  // the rate before it and the frame size of 2 after it.
  put32(kRate * 2);
  put16(2);
  put16(16);
  out.append("data");
  put32(uint32_t(samples.size()));
  out.append(samples);
  return out;
}

namespace {
// Replaces the file's whole content or throws an Exception with the path and Qt's reason, so
// callers need no result to check.
void WriteWhole(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions) {
  QFile file(path);
  // A write that stores fewer bytes than asked counts as a failure, as does the -1 that Qt returns
  // for an error. The write is not tried when the file does not open.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
  file.setPermissions(permissions);
}
}  // namespace

// Writes three files in turn. An exception from one leaves those before it in place and the later
// ones unwritten.
void WriteSkinFiles(const QString& folder) {
  // The result is not needed here: if the folder cannot be made, opening the first file fails and
  // WriteWhole throws.
  QDir().mkpath(folder);
  // The package is complete in memory before WriteWhole opens the file, so an exception while
  // drawing or encoding leaves an existing voziv.dat as it was.
  WriteWhole(QDir(folder).filePath(QStringLiteral("voziv.dat")), WriteImagePackage(SkinEntries()),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  // It holds the databases' password: readable by its owner only.
  WriteWhole(QDir(folder).filePath(QStringLiteral("voziv.cfg")), PublisherConfigBytes(),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  WriteWhole(QDir(folder).filePath(QStringLiteral("Click.wav")), ClickSoundBytes(),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

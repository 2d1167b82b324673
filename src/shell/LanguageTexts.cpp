// The built-in interface texts in Spanish and English, in the order in which they are added, and the
// built-in fonts. Trailing blanks are part of the texts.
#include "shell/Language.h"

#include <array>

namespace {

// These constants hold font keys, not fonts: LoadBuiltIn stores them in TLanguageText::FontKey,
// and the font itself is found by a second lookup with FindFont. The spelling must match the Key
// column of kFonts or the name attribute of a document's Font element, because a mismatch compiles
// and only shows as a null result. This key leads to the "Arial narrow" entry of size 9.
constexpr const char16_t* kTip = u"FontToolTip";
// Shared by window titles such as "Clock" and "DialogError", so changing its kFonts entry restyles
// all rows that use it at once.
constexpr const char16_t* kTitle = u"FontDlgTitle";
// Its kFonts entry has the same values as the title font, yet the key is separate so that a book's
// document can restyle labels, such as "ClockFinish3", without touching the titles.
constexpr const char16_t* kLabel = u"FontDlgLabel";
// A font key need not have a row in kFonts. This one has none, so FindFont returns null for it
// unless the loaded document defines a Font of that name; code that draws with a FontKey has to
// cope with null.
constexpr const char16_t* kButton = u"FontDlgButton";
constexpr const char16_t* kNone = u"";

// Columns are key, font key, Spanish, English. All four are plain pointers, so swapped columns
// still compile. For "BtnClose", language id 0 takes "Cerrar" and id 1 takes "Close". A row beyond
// kBuiltInTextCount does not compile, but a missing one leaves a last row of null pointers, so
// change the count together with the rows. A key used twice keeps its first row, because AddText
// skips the second. Callers and book documents refer to these keys: after a renaming, GetText with
// the old key returns an empty text.
constexpr std::array<TBuiltInText, kBuiltInTextCount> kTexts = {{
    {u"BtnBookIndex", kTip, u"Índice de contenidos", u"Table of contents"},
    {u"BtnBookMedia", kTip, u"Índice de animaciones y vídeos", u"Media index"},
    {u"BtnBookDiction", kTip, u"Diccionario", u"Dictionary"},
    {u"BtnBookAutoEva", kTip, u"Autoevaluación", u"Self-evaluation"},
    {u"BtnHistPrev", kTip, u"Anterior página visitada", u"Last page visited"},
    {u"BtnHistNext", kTip, u"Siguiente página visitada", u"Next page visited"},
    {u"BtnPagePrev", kTip, u"Página anterior", u"Previous page"},
    {u"BtnPageNext", kTip, u"Página siguiente", u"Next page"},
    {u"CtrlContent", kTip, u"Materia", u"Topics"},
    {u"BtnClose", kTip, u"Cerrar", u"Close"},
    {u"BtnMinim", kTip, u"Minimizar", u"Minimize"},
    {u"BtnEdit", kTip, u"Editar", u"Edit"},
    {u"BtnClock", kTip, u"Reloj", u"Clock"},
    {u"BtnFind", kTip, u"Buscar", u"Find"},
    {u"BtnInsert", kTip, u"Insertar", u"Insert"},
    {u"BtnZoom", kTip, u"Escala", u"Zoom"},
    {u"BtnHelp", kTip, u"Ayuda", u"Help"},
    {u"BtnHome", kTip, u"Ir a la portada", u"Go to the cover"},
    {u"BtnMail", kTip, u"Enviar un correo", u"Send an e-mail"},
    {u"BtnSound", kTip, u"Sonido", u"Sound"},
    {u"BtnFindPage", kTip, u"Ir a la página", u"Go to page"},
    {u"BtnFindText", kTip, u"Buscar texto", u"Find text"},
    {u"BtnLastPage", kTip, u"Última página leida en la sesión anterior", u"Go to last page visited"},
    {u"BtnFindPoint", kTip, u"Buscar punto de lectura", u"Find reading point"},
    {u"BtnFindPostit", kTip, u"Buscar anotación", u"Find postit"},
    {u"BtnInsertPrint", kTip, u"Imprimir páginas", u"Print pages"},
    {u"BtnInsertPoint", kTip, u"Insertar punto de lectura", u"Insert reading point"},
    {u"BtnInsertPostit", kTip, u"Insertar anotación", u"Insert postit"},
    {u"BtnZoomViewer", kTip, u"Activar / Desactivar Lupa [F9]", u"Show / Hide Zoom window [F9]"},
    {u"BtnZoomIn", kTip, u"Aumentar escala [F8]", u"Zoom In [F8]"},
    {u"BtnZoomOut", kTip, u"Disminuir escala [F7]", u"Zoom Out [F7]"},
    {u"BtnZoomDefault", kTip, u"Ampliar escala / tamaño normal [F6]", u"Zoom In / Zoom Out [F6]"},
    {u"BtnZoomFullScr", kTip, u"Mostrar / Ocultar paletas de herramientas [F5]", u"Full Screen / Normal Screen [F5]"},
    {u"Postit", kTitle, u"Anotación", u"Postit"},
    {u"PostitList", u"FontPostitList", u"Anotaciones", u"Postits"},
    {u"PostitBtnDelete", kTip, u"Eliminar anotación", u"Delete postit"},
    {u"PostitBtnEdit", kTip, u"Modificar anotación", u"Edit postit"},
    {u"PostitBtnGoto", kTip, u"Ir a la página de la anotación", u"Go to the postit's page"},
    {u"PostitDelete", kNone, u"¿Desea eliminar esta anotación?", u"Do you want to delete this postit?"},
    {u"Points", kTitle, u"Puntos de lectura", u"Reading points"},
    {u"ReadingPoint", kTitle, u"Punto de lectura", u"Reading point"},
    {u"ReadingList", kTitle, u"Lista de puntos de lectura", u"Reading points list"},
    {u"ReadingDesc", kTitle, u"Descripción del punto de lectura:", u"Description of the reading point:"},
    {u"SoundEnable", kNone, u"Activar el sonido", u"Sound on"},
    {u"SoundDisable", kNone, u"Desactivar el sonido", u"Sound off"},
    {u"Clock", kTitle, u"Reloj", u"Clock"},
    {u"ClockEdit", kTitle, u"Hora de finalización", u"Finish time"},
    {u"ClockElapsed1", u"FontClockNormal", u"Tiempo transcurrido", u"Elapsed time"},
    {u"ClockFinish1", u"FontClockNormal", u"Hora de finalización", u"Finish time"},
    {u"ClockElapsed2", u"FontClockSmall", u"Transcurrido", u"Elapsed"},
    {u"ClockFinish2", u"FontClockSmall", u"Final", u"Finish"},
    {u"ClockFinish3", kLabel, u"Escriba la hora de finalización (hh:mm):", u"Type the finish time (hh:mm):"},
    {u"ClockTimeError", kNone, u"La hora no es correcta.", u"Time not valid."},
    {u"DialogError", kTitle, u"Error", u"Error"},
    {u"DialogWarning", kTitle, u"Aviso", u"Warning"},
    {u"DialogTitle", kTitle, u"Título", u"Title"},
    {u"DialogDescript", kLabel, u"Descripción", u"Description"},
    {u"DialogOk", kButton, u"Aceptar", u"Ok"},
    {u"DialogCancel", kButton, u"Cancelar", u"Cancel"},
    {u"DialogClose", kButton, u"Cerrar", u"Close"},
    {u"DialogDelete", kButton, u"Eliminar", u"Delete"},
    {u"DialogFind", kButton, u"Buscar", u"Find"},
    {u"DialogExit", kButton, u"Salir", u"Exit"},
    {u"DialogPrint", kButton, u"Imprimir", u"Print"},
    {u"IndexMovie", kNone, u"Películas", u"Movies"},
    {u"IndexFlash", kNone, u"Interactivos", u"Interactives"},
    {u"IndexWebFile", kNone, u"Otros", u"Others"},
    {u"TestResultNote", kNone, u"La nota obtenida en la prueba es ", u"Test result: "},
    {u"TestResultTitle", kNone, u"Resultado de la prueba", u"Evaluation"},
    {u"CantFindPlayer", kNone, u"No hay instalado en el sistema un visor o un editor para el archivo",
     u"Can't find a player or viewer for the file: "},
    {u"CantOpenFile", kNone, u"No se puede abrir el archivo.", u"Can't open file."},
    {u"CantCreateFile", kNone, u"No se puede crear el archivo: ", u"Can't create file:"},
    {u"CantCreateInUse", kNone, u"Quizás el archivo ya esté en uso.", u"Perhaps the file is already in use."},
    {u"CantPlayAgain", kNone, u"No puede volver a reproducir este archivo.", u"You can't play the file again."},
    {u"PrintTitle", kNone, u"Imprimir páginas del libro", u"Print the pages of the book"},
    {u"PrintPageNum", kNone, u"Numerar las páginas a partir de", u"Enumarate the pages from number"},
    {u"PrintEnumPages", kNone, u"Numerar las páginas", u"Enumerate the pages"},
    {u"PrintBackground", kNone, u"Imprimir el fondo de las páginas", u"Print the background of the pages"},
    {u"PrintDescription", kNone, u"Imprimir el pie de página", u"Print the footer of the pages"},
    {u"PrintCalcPageNum", kNone, u"Calcular el número de páginas", u"Count the pages"},
    {u"PrintPageText", kNone, u"Página", u"Page"},
    {u"PrintMarginX", kNone, u"Margen horizontal (mm):", u"Horizontal margin (mm):"},
    {u"PrintMarginY", kNone, u"Margen vertical (mm):", u"Vertical margin (mm):"},
    {u"PrintMarginError", kNone, u"Error en el valor de los márgenes de la página.",
     u"The value of the margins of the page is not valid."},
    {u"PrintNoteBox", kNone, u"Imprimir un recuadro para notas", u"Print a box for notes"},
    {u"PrintingTitle", kNone, u"Imprimiendo...", u"Printing..."},
    {u"PageStretch0", kNone, u"Ajustar toda la página", u"Show full page"},
    {u"PageStretch1", kNone, u"Ajustar el ancho de la página", u"Show the full width of page"},
    {u"PageStretch2", kNone, u"Ajustar el alto de la página", u"Show the full height of page"},
    {u"PageStretch3", kNone, u"No ajustar la página", u"Don't page zoom"},
    {u"InvalidFileFormat", kNone, u"El formato del archivo no es válido.", u"Invalid file format."},
}};

// Columns follow TBuiltInFont: key, face, size, bold, antialias, colour. That differs from the
// argument order of AddFont, which takes colour before size. A Font element in the book's document
// replaces the whole entry, not single attributes: if it names "FontPostitOrder" but leaves out
// "bold", the result is not bold, although the row here is. The colour is the same number that the
// document writes as text, so 0xFFD163 here equals color="0xFFD163" there.
constexpr std::array<TBuiltInFont, kBuiltInFontCount> kFonts = {{
    {u"FontToolTip", u"Arial narrow", 9, false, false, 0},
    {u"FontDlgTitle", u"Arial", 10, true, false, 0},
    {u"FontDlgLabel", u"Arial", 10, true, false, 0},
    {u"FontPostitParag", u"Arial", 10, false, false, 0},
    {u"FontPostitOrder", u"Arial", 12, true, true, 0xFFD163},
}};

}  // namespace

// The pointer carries no length; pair it with kBuiltInTextCount, which makes 0 to 90 the valid
// indexes. The array is a compile-time constant with static storage, so the pointer stays valid
// for the whole run, can be used during static initialisation and must not be freed.
const TBuiltInText* BuiltInTexts() { return kTexts.data(); }

// Valid indexes are 0 to 4, bounded by kBuiltInFontCount; lifetime and ownership are as for
// BuiltInTexts.
const TBuiltInFont* BuiltInFonts() { return kFonts.data(); }

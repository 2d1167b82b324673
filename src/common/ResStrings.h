// The program's resource strings: English texts of the foundation library and page model by number
// (31744 upward). A number without a text gives an empty text.
#pragma once

#include <QString>

QString LoadResString(int id);

// Numbers used in several places.
constexpr int SResError = 31744;  // "Error"
constexpr int SResPluggableProtocol = 32832;  // "Pluggable protocol"
constexpr int SResHttpServer = 32833;         // "Http server"

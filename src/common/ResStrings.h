// The program's resource strings: English texts of the foundation library and page model by number
// (31744 upward). A number without a text gives an empty text.
#pragma once

#include <QString>

QString LoadResString(int id);

// Numbers used in several places.
constexpr int SResError = 31744;  // "Error"
constexpr int SResWords = 32770;             // "Words"
constexpr int SResTechnicalDictionary = 32772;  // "Technical dictionary"
constexpr int SResPdfStudent = 32817;        // "Student: %s"
constexpr int SResPdfPost = 32818;           // "Post: %s"
constexpr int SResPdfDate = 32819;           // "Date: %s"
constexpr int SResPdfGrade = 32820;          // "Grade: %s"
constexpr int SResPluggableProtocol = 32832;  // "Pluggable protocol"
constexpr int SResHttpServer = 32833;         // "Http server"

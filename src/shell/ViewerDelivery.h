// Joins content delivery to the embedded viewers: the run's server cookie goes into the viewers' profile,
// the remembered addresses leave its cache at stop, the PDF view reads content addresses without a round
// trip, and the content types the viewers show are announced (web pages and PDF documents).
#pragma once

#include "platform/rtl/Classes.h"

#include <QString>

#include <memory>

void ConnectViewerDelivery();
// The stream of a content address of the running delivery (scheme or local server), as the answerer would
// send it; null for any other address or a file that is not there. User-interface thread.
std::unique_ptr<TStream> OpenContentAddress(const QString& url);

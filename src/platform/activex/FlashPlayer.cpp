#include "platform/activex/FlashPlayer.h"

#include "platform/xml/XmlDocument.h"

#include <QPainter>
#include <QUrl>
#include <QWidget>

namespace {

std::function<std::unique_ptr<TFlashPlayer>(TComponent*)>& PlayerFactory() {
  static std::function<std::unique_ptr<TFlashPlayer>(TComponent*)> factory;
  return factory;
}

class TNoPlayerWidget : public QWidget {
 public:
  explicit TNoPlayerWidget(const TFlashPlayer* player) : FPlayer(player) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x40, 0x40, 0x40));
    painter.setPen(Qt::white);
    const QString name = QUrl::fromPercentEncoding(FPlayer->Movie().section(u'/', -1).toUtf8());
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromUtf16(kNoFlashPlayerText) + u'\n' + name);
  }

 private:
  const TFlashPlayer* FPlayer;
};

QString XmlText(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

TFlashPlayer::TFlashPlayer(TComponent* owner) : TOleControlEx(owner) {}

void TFlashPlayer::SetMovie(const QString& url) {
  FMovie = url;
  if (QWidget* viewer = Viewer()) viewer->update();
}

QString TFlashPlayer::CallFunction(const QString&) { return QString(); }

void TFlashPlayer::DoFlashCall(const QString& request) {
  if (!OnInvoke) return;
  TXmlDocument document;
  if (!document.LoadFromBytes(request.toUtf8())) return;
  const TXmlElement& root = document.Root();
  if (root.Name != u"invoke") return;
  for (const TXmlElement& child : root.Children) {
    if (child.Name == u"arguments") {
      OnInvoke(root.Attribute(QStringLiteral("name")), child);
      return;
    }
  }
}

QWidget* TFlashPlayer::CreateViewer() { return new TNoPlayerWidget(this); }

void SetFlashPlayerFactory(std::function<std::unique_ptr<TFlashPlayer>(TComponent*)> factory) {
  PlayerFactory() = std::move(factory);
}

std::unique_ptr<TFlashPlayer> CreateFlashPlayer(TComponent* owner) {
  return PlayerFactory() ? PlayerFactory()(owner) : std::make_unique<TFlashPlayer>(owner);
}

QString FlashCallFunction(TFlashPlayer* player, const QString& name, const QString& arguments) {
  if (player == nullptr) return QString();
  return player->CallFunction(QStringLiteral("<invoke name=\"") + name + QStringLiteral("\" returntype=\"xml\"><arguments>") +
                              arguments + QStringLiteral("</arguments></invoke>"));
}

void FlashSetVideoData(TFlashPlayer* player, const QString& text1, const QString& text2, bool flag1, bool flag2,
                       const QString& text3) {
  auto flag = [](bool value) { return value ? QStringLiteral("<true/>") : QStringLiteral("<false/>"); };
  FlashCallFunction(player, QStringLiteral("setVideoData"),
                    QStringLiteral("<string>") + XmlText(text1) + QStringLiteral("</string><string>") + XmlText(text2) +
                        QStringLiteral("</string>") + flag(flag1) + flag(flag2) + QStringLiteral("<string>") +
                        XmlText(text3) + QStringLiteral("</string>"));
}

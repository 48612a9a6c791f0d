/*
 * Builds the new-version dialog: a bold version line, a what-is-new label wrapped at a fixed width
 * inside a scrolling view, a link to the download page, and Update, Cancel and options buttons.
 * The constructor lays the dialog out and centres it before any text is set. SetWhatsNew then
 * grows the window by however much the view's height changed. Update accepts and Cancel rejects,
 * so the caller reads the choice from exec().
 */
#include "updateinfofrm.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include "applimits.h"
#include "cp1251.h"
#include "optionsfrm.h"
#include "scrollingtext.h"
#include "textutils.h"
#include "uitext.h"
#include "updaterules.h"
#include "weblinks.h"

namespace {

// The width the what-is-new text wraps at; its height follows from it.
constexpr int kWhatsNewWidth = 380;
// The share of the screen's height the what-is-new text may take before it
// scrolls: the window around it stays on the screen.
constexpr int kWhatsNewScreenShare = 2;

}  // namespace

TUpdateInfoFrm::TUpdateInfoFrm(QWidget* owner) : QDialog(owner) {
  setObjectName("UpdateInfoFrm");
  setWindowTitle(QStr("Новая версия"_cp));

  lbVersion = new QLabel;
  lbVersion->setObjectName("lbVersion");
  lbVersion->setTextFormat(Qt::PlainText);
  QFont bold = lbVersion->font();
  bold.setBold(true);
  lbVersion->setFont(bold);
  auto* versionRow = new QHBoxLayout;
  versionRow->addWidget(new QLabel(QStr("Доступна новая версия Parlomix"_cp)));
  versionRow->addWidget(lbVersion);
  versionRow->addStretch();

  // Rich text from the update server: WhatsNewRichText leaves formatting
  // only, and nothing here follows a link or loads a picture.
  lbWhatsNew = new QLabel;
  lbWhatsNew->setObjectName("lbWhatsNew");
  lbWhatsNew->setTextFormat(Qt::RichText);
  lbWhatsNew->setWordWrap(true);
  lbWhatsNew->setOpenExternalLinks(false);
  lbWhatsNew->setTextInteractionFlags(Qt::NoTextInteraction);
  lbWhatsNew->setFixedWidth(kWhatsNewWidth);
  lbWhatsNew->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The scroll cap comes from the owner's screen when there is an owner, since the dialog is
  // centred there. For example, an available height of 1080 pixels lets the text reach 540 before
  // it scrolls.
  QScreen* shownOn = owner ? owner->screen() : screen();
  whatsNewView_ = new TScrollingText(lbWhatsNew, shownOn->availableGeometry().height() / kWhatsNewScreenShare);

  lbDownload = new TLinkLabel(QStr("страницу загрузки"_cp));
  lbDownload->setObjectName("lbDownload");
  connect(lbDownload, &TLinkLabel::clicked, this, &TUpdateInfoFrm::lbDownloadClick);
  auto* linkRow = new QHBoxLayout;
  linkRow->addWidget(new QLabel(QStr("Рекомендуется обновить версию или перейти на"_cp)));
  linkRow->addWidget(lbDownload);
  linkRow->addStretch();

  btUpdate = new QPushButton(QStr("Обновить"_cp));
  btUpdate->setObjectName("btUpdate");
  btUpdate->setDefault(true);
  btCancel = new QPushButton(QStr("Отмена"_cp));
  btCancel->setObjectName("btCancel");
  btOptions = new QPushButton(QStr("Опции обновления"_cp));
  btOptions->setObjectName("btOptions");
  connect(btUpdate, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btOptions, &QPushButton::clicked, this, &TUpdateInfoFrm::btOptionsClick);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btOptions);
  buttons->addStretch();
  buttons->addWidget(btUpdate);
  buttons->addWidget(btCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(versionRow);
  layout->addWidget(new QLabel(QStr("В ней:"_cp)));
  layout->addWidget(whatsNewView_);
  layout->addLayout(linkRow);
  layout->addSpacing(8);
  layout->addLayout(buttons);

  // Placed now, so that SetWhatsNew grows the window about where it stands.
  adjustSize();
  // Without an owner, the dialog is centred on the screen's available area. rect().center() is in
  // the dialog's own coordinates, so subtracting it puts the dialog's middle on the area's middle.
  QRect area = owner ? owner->window()->frameGeometry() : screen()->availableGeometry();
  move(area.center() - rect().center());
}

void TUpdateInfoFrm::SetVersion(const std::string& text) {
  // The label was set to plain text, so any markup in the server's version string shows exactly as
  // written.
  lbVersion->setText(QStr(ShownText(text, kMaxShownVersion)));
}

void TUpdateInfoFrm::SetWhatsNew(const std::string& text) {
  int before = whatsNewView_->sizeHint().height();
  whatsNewView_->SetText(QStr(WhatsNewRichText(text)));
  // d is the view's change in height and is negative when it shrinks. For example, d = 120 moves
  // the top up 60 and adds 120 to the height, keeping the centre in place.
  int d = whatsNewView_->sizeHint().height() - before;
  if (d == 0) return;
  QRect frame = geometry();
  setGeometry(frame.x(), frame.y() - d / 2, frame.width(), frame.height() + d);
}

void TUpdateInfoFrm::SetPageAddress(const std::string& address) { pageAddress_ = address; }

void TUpdateInfoFrm::lbDownloadClick() {
  if (IsWebAddress(pageAddress_)) OpenURL(pageAddress_);
}

void TUpdateInfoFrm::btOptionsClick() {
  // The options window runs modally over this dialog and lives on the stack. It is gone before
  // this returns, and the new-version dialog stays open.
  TOptionsFrm options(this);
  options.SelectPage(TOptionsFrm::pgUpdate);
  options.exec();
}

// The composer's attachment (adding, removing, the preview and its labels,
// the placeholder an MMS without one is sent with) and the recent subjects
// and signatures.
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>

#include "applimits.h"
#include "cp1251.h"
#include "lastitems.h"
#include "mediapreview.h"
#include "picture.h"
#include "smsfrm.h"
#include "uitext.h"

namespace {

// The 1x1 picture an MMS without attachment is sent with.
constexpr unsigned char kEmptyGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                       0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00,
                                       0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02,
                                       0x44, 0x01, 0x00, 0x3B};

}  // namespace

// Made from the byte table on the first call and kept in FEmptyImage, so later calls return the
// same stream. The rewind before each return makes a reader start at its first byte even after an
// earlier reader went through it.
std::shared_ptr<TMemoryStream> TSMSFrm::EmptyImage() const {
  if (!FEmptyImage)
    FEmptyImage = std::make_shared<TMemoryStream>(std::string(std::begin(kEmptyGif), std::end(kEmptyGif)));
  FEmptyImage->Rewind();
  return FEmptyImage;
}

void TSMSFrm::aAddMultimediaExecute() {
  QString chosen = QFileDialog::getOpenFileName(this, QString(), DialogStart(), DialogFilter(MultimediaFileFilter()));
  if (chosen.isEmpty()) return;
  NoteDialogChoice(chosen);
  AddMultimediaFile(PathStr(chosen));
}

// Gives false, with the error shown, when ReadAttachment reports one. Otherwise the file name and
// content type are set before ShowMultimediaPreview runs, because it reads the content type to
// choose how to preview.
bool TSMSFrm::AddMultimediaFile(const std::string& path) {
  // Read before anything is cleared: a file that cannot be attached leaves
  // the attachment there was.
  TAttachmentFile file = ReadAttachment(path, kMaxAttachmentSize);
  if (!file.error.empty()) {
    ShowMessageBoxText(file.error);
    return false;
  }
  // Clearing first blanks ImageDimension, so a sound file that replaces a picture does not keep
  // the picture's size label.
  ClearMultimedia();
  FMedia->SetItemNamed(ContentKey::FileName, Variant::String(file.fileName));
  FMedia->SetItemNamed(ContentKey::ContentType, Variant::String(file.contentType));
  FMedia->SetStream(std::make_shared<TMemoryStream>(std::move(file.bytes)));
  ShowMultimediaPreview();
  ShowMultimediaInfo();
  UpdateActions();
  return true;
}

// Drops the preview and the stream. The content type, file name and dimension entries are set to
// empty text rather than removed. Without FMedia, only the labels and actions are refreshed.
void TSMSFrm::ClearMultimedia() {
  previewImage_ = QImage();
  imgData->clear();
  if (FMedia) {
    FMedia->SetStream(nullptr);
    FMedia->RemoveNamed(ContentKey::Stream);
    for (std::string_view key : {ContentKey::ContentType, ContentKey::FileName, ContentKey::ImageDimension})
      FMedia->SetItemNamed(key, Variant::String(""));
  }
  ShowMultimediaInfo();
  UpdateActions();
}

// Does nothing without a stream. The media type derived from the content type is stored as the
// Type entry. A picture that loads records its size, e.g. 640x480, and becomes the preview. Audio
// shows the audio icon. Any other type, or a picture that fails to load, leaves the preview empty.
void TSMSFrm::ShowMultimediaPreview() {
  TMemoryStream* stream = FMedia ? FMedia->Stream() : nullptr;
  if (!stream) return;
  std::string contentType = EntryText(*FMedia, ContentKey::ContentType);
  int type = MultimediaTypeOf(contentType);
  FMedia->SetItemNamed(ContentKey::Type, Variant::Integer(type));
  // Reset before the branches, so a failed load or an unknown type never shows the previous file's
  // picture.
  previewImage_ = QImage();
  if (type == mtImage) {
    // The bytes say what picture it is, whatever the file was called.
    if (auto picture = LoadGraphicFromStream(stream->Bytes(), contentType)) {
      FMedia->SetItemNamed(ContentKey::ImageDimension,
                           Variant::String(std::to_string(picture->width()) + "x" + std::to_string(picture->height())));
      previewImage_ = std::move(*picture);
    }
  } else if (type == mtAudio) {
    // The audio icon is made once and kept for later audio attachments.
    if (!FAudioIcon) FAudioIcon = std::make_unique<QImage>(AudioIcon());
    previewImage_ = *FAudioIcon;
  }
  PaintMultimediaPreview();
  ShowMultimediaInfo();
}

void TSMSFrm::PaintMultimediaPreview() {
  // An empty preview clears the label.
  if (previewImage_.isNull()) {
    imgData->clear();
    return;
  }
  // The kept image is fitted to the label's contents area at each paint, so this can run again
  // after a resize without reading the stream again. It is shown greyed while gbMM is disabled.
  QImage shown = FitInto(previewImage_, imgData->contentsRect().size());
  imgData->setPixmap(QPixmap::fromImage(gbMM->isEnabled() ? shown : DisabledLook(shown)));
}

void TSMSFrm::ShowMultimediaInfo() {
  TMemoryStream* stream = FMedia ? FMedia->Stream() : nullptr;
  // With no stream the size shown is that of 0 bytes, and with no FMedia the dimension is empty,
  // so these labels can be refreshed with nothing attached.
  lbMMSize->setText(QStr(MultimediaSizeText(stream ? stream->Size() : 0)));
  lbMMDim->setText(QStr(MultimediaDimensionText(FMedia ? EntryText(*FMedia, ContentKey::ImageDimension) : "")));
}

// ---- Recent subjects and signatures ----

void TSMSFrm::RememberLastItem(int kind) {
  // Any kind other than kSubject is taken as the signature list. Empty text is not remembered. The
  // text moves to the top of the list: an exact, case-sensitive match is removed first so it is
  // not listed twice, and the edit text is set back once the list has changed.
  QComboBox* combo = kind == TLastItems::kSubject ? cbSubject : cbSignature;
  QString text = combo->currentText();
  if (text.isEmpty()) return;
  TLastItems::Add(kind, CpStr(text));
  int listed = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (listed >= 0) combo->removeItem(listed);
  combo->insertItem(0, text);
  combo->setEditText(text);
}

void TSMSFrm::DeleteRecentItem(QComboBox* combo, int kind, int row) {
  // Rows outside the list are ignored. The stored recent item is deleted by the row's text.
  if (row < 0 || row >= combo->count()) return;
  TLastItems::Delete(kind, CpStr(combo->itemText(row)));
  // What the field says stays, whichever entry goes.
  QString text = combo->currentText();
  {
    // Signals are blocked so that removing the row and restoring the text tell the combo's
    // listeners of no change.
    QSignalBlocker block(combo);
    combo->removeItem(row);
    combo->setEditText(text);
  }
  // The highlight goes to the row that took the deleted one's place, or to the new last row. For
  // example, deleting row 4 of 5 leaves 4 rows and highlights row 3.
  if (combo->count() > 0) combo->view()->setCurrentIndex(combo->model()->index(std::min(row, combo->count() - 1), 0));
}

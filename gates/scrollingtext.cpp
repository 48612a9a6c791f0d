#include "scrollingtext.h"

#include <QEvent>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>

TScrollingText::TScrollingText(QLabel* label, int maxHeight, QWidget* parent)
    : QScrollArea(parent), label_(label), maxHeight_(maxHeight) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The text scrolls by wheel and bar; Tab passes over it as over a label.
  setFocusPolicy(Qt::NoFocus);
  setWidgetResizable(true);
  setWidget(label_);
  // On the background of whatever holds it, as a label is.
  viewport()->setAutoFillBackground(false);
  label_->setAutoFillBackground(false);
  MeasureText();
}

void TScrollingText::SetText(const QString& text) {
  if (label_->text() == text) return;
  label_->setText(text);
  verticalScrollBar()->setValue(0);
  MeasureText();
}

void TScrollingText::changeEvent(QEvent* event) {
  QScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) MeasureText();
}

void TScrollingText::MeasureText() {
  // A rich text is laid out anew for every height asked, and layouts ask
  // often: once per text is enough.
  textHeight_ = label_->heightForWidth(label_->width());
  updateGeometry();
}

QSize TScrollingText::sizeHint() const {
  const int frame = 2 * frameWidth();
  return {label_->width() + verticalScrollBar()->sizeHint().width() + frame, std::min(textHeight_, maxHeight_) + frame};
}

#include "scrollingtext.h"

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
}

void TScrollingText::SetText(const QString& text) {
  if (label_->text() == text) return;
  label_->setText(text);
  verticalScrollBar()->setValue(0);
  updateGeometry();
}

QSize TScrollingText::sizeHint() const {
  const int frame = 2 * frameWidth();
  const int textHeight = std::min(label_->heightForWidth(label_->width()), maxHeight_);
  return {label_->width() + verticalScrollBar()->sizeHint().width() + frame, textHeight + frame};
}

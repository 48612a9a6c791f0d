// A label of outside text that grows with its text up to a height and
// scrolls inside itself past it, so that no error text or what's-new text
// makes its window taller than the screen. It lives beside the send window,
// the lowest layer that has windows, so that the application shares it.
#pragma once

#include <QScrollArea>

class QLabel;

class TScrollingText : public QScrollArea {
 public:
  // Holds `label`, which has a fixed width: the area is as wide as the label
  // and a scroll bar beside it, and as tall as the label's text up to
  // `maxHeight` pixels.
  TScrollingText(QLabel* label, int maxHeight, QWidget* parent = nullptr);

  // The label's text, shown from its top when it changes; the area grows or
  // shrinks with it.
  void SetText(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void MeasureText();

  QLabel* label_;
  int maxHeight_;
  int textHeight_ = 0;  // of the label's text at its width
};

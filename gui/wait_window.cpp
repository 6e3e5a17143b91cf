/*
 * Builds the please-wait window: one sunken, bold label fills the whole window and carries the
 * waiting text, and a second, initially hidden label inside that panel holds the detail lines.
 * SetDetail switches between the plain and the detailed layout, resizing the window, the panel and
 * the detail label together. It and showEvent both hand the window to PrepareFormOnShow after each
 * size change and on each show.
 */
#include "gui/wait_window.h"

#include <QLabel>
#include <algorithm>

#include "gui/form_helpers.h"

namespace gui {

TForm_Wait::TForm_Wait(const QString& text, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("Form_Wait"));
  setWindowTitle(QStringLiteral("Please Wait..."));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kWidth, kHeight);
  panel1_ = new QLabel(text, this);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  panel1_->setGeometry(0, 0, kWidth, kHeight);
  panel1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel1_->setAlignment(Qt::AlignCenter);
  panel1_->setFont(FormFont(15, true));
  panel1_->setAutoFillBackground(true);
  detail_ = new QLabel(panel1_);
  detail_->setObjectName(QStringLiteral("Label_Detail"));
  detail_->setTextFormat(Qt::PlainText);
  detail_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  detail_->setFont(FormFont(13));
  detail_->setVisible(false);
}

QString TForm_Wait::PanelText() const { return panel1_->text(); }

QString TForm_Wait::DetailText() const {
  return detail_->isVisible() ? detail_->text() : QString();
}

void TForm_Wait::SetDetail(const QString& detail) {
  // Nothing changes when the detail and its visibility already match. For example, a repeated
  // update with the same rows, or an empty detail while the label is hidden, causes no resize or
  // re-layout.
  if (detail == DetailText() && detail_->isVisible() == !detail.isEmpty()) return;
  int width = kWidth;
  int height = kHeight;
  if (detail.isEmpty()) {
    detail_->clear();
    detail_->setVisible(false);
    panel1_->setAlignment(Qt::AlignCenter);
    panel1_->setContentsMargins(0, 0, 0, 0);
  } else {
    detail_->setText(detail);
    detail_->adjustSize();
    // The waiting text keeps its place in the designed band; the lines go below it.
    width = std::max(kWidth, detail_->width() + 2 * kDetailMargin);
    // For a detail label 30 pixels high, the window becomes 40 + 30 + 6 = 76 pixels tall, and the
    // detail label spans y 34 to 64.
    height = kHeight + detail_->height() + kDetailMargin / 2;
    panel1_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    panel1_->setContentsMargins(0, kTextTop, 0, 0);
    detail_->setGeometry(0, kHeight - kDetailMargin / 2, width, detail_->height());
    detail_->setVisible(true);
  }
  setFixedSize(width, height);
  // The panel is the window's whole face and the detail label's parent, so it follows every size
  // change.
  panel1_->setGeometry(0, 0, width, height);
  PrepareFormOnShow(this);
}

void TForm_Wait::showEvent(QShowEvent* event) {
  PrepareFormOnShow(this);
  QWidget::showEvent(event);
}

}  // namespace gui

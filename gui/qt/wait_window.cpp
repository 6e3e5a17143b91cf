#include "gui/qt/wait_window.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QLabel>
#include <algorithm>
#include <cstdlib>

#ifdef IMPCUST_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "gui/qt/form_helpers.h"

namespace gui {

namespace {

// Qt gives every X11 window a colormap of its own, also for the screen's default visual, and a
// window manager installs the colormap of the focused window (the main window, during an
// import). While that colormap is installed, full-screen captures that read each window
// through its colormap (xwd -root) show the wait window as a black box, though the server holds
// its pixels. The wait window never takes the focus, so with the screen's default visual it
// takes the screen's default colormap and reads right whichever colormap is installed. Nothing
// happens on other window systems.
void UseScreenColormap([[maybe_unused]] QWidget* form) {
#ifdef IMPCUST_HAVE_XCB
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                 : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  const auto window = static_cast<xcb_window_t>(form->winId());
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, window), nullptr);
  if (attributes == nullptr) return;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem > 0;
       xcb_screen_next(&it)) {
    if (it.data->root_visual != attributes->visual) continue;
    if (attributes->colormap != it.data->default_colormap) {
      const uint32_t colormap = it.data->default_colormap;
      xcb_change_window_attributes(connection, window, XCB_CW_COLORMAP, &colormap);
      xcb_flush(connection);
    }
    break;
  }
  std::free(attributes);
#endif
}

}  // namespace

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
    height = kHeight + detail_->height() + kDetailMargin / 2;
    panel1_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    panel1_->setContentsMargins(0, kTextTop, 0, 0);
    detail_->setGeometry(0, kHeight - kDetailMargin / 2, width, detail_->height());
    detail_->setVisible(true);
  }
  setFixedSize(width, height);
  panel1_->setGeometry(0, 0, width, height);
  PrepareFormOnShow(this);
}

void TForm_Wait::showEvent(QShowEvent* event) {
  // The native window exists but is not mapped yet.
  UseScreenColormap(this);
  PrepareFormOnShow(this);
  QWidget::showEvent(event);
}

}  // namespace gui

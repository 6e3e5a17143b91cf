#include "gui/qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "dialogs/dialogs.h"
#include "gui/qt/form_helpers.h"

namespace gui {

namespace {

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                 int pixel_size, bool bold, bool red) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(FormFont(pixel_size, bold));
  if (red) label->setStyleSheet(QStringLiteral("color: red;"));
  label->move(left, top);
  label->adjustSize();
  return label;
}

QIcon EllipsisIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x30, 0x30, 0x30));
  for (int i = 0; i < 3; ++i) p.drawRect(2 + i * 5, 11, 2, 2);
  return QIcon(pixmap);
}

QIcon ButtonIcon(bool import) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (import) {
    // A green arrow into a tray.
    p.setPen(QPen(QColor(0x1e, 0x8a, 0x2e), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(8, 1.5), QPointF(8, 10));
    p.drawLine(QPointF(4.5, 6.5), QPointF(8, 10));
    p.drawLine(QPointF(11.5, 6.5), QPointF(8, 10));
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.6));
    p.drawPolyline(QPolygonF({QPointF(2, 10), QPointF(2, 14), QPointF(14, 14), QPointF(14, 10)}));
  } else {
    // A red cross.
    p.setPen(QPen(QColor(0xc8, 0x1e, 0x1e), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
  }
  return QIcon(pixmap);
}

// The keysym the usual X11 keymap gives Ctrl+Alt+F12 (the switch to the twelfth console), and
// the F12 key's code under the X servers' evdev and older keyboard drivers alike.
constexpr quint32 kSwitchVt12Keysym = 0x1008FE0C;
constexpr quint32 kX11F12KeyCode = 96;

MainWindow::OpenDialogHook& OpenHook() {
  static MainWindow::OpenDialogHook hook;
  return hook;
}

}  // namespace

void MainWindow::SetOpenDialogHook(OpenDialogHook hook) { OpenHook() = std::move(hook); }

MainWindow::MainWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form1"));
  setFont(FormFont());
  setFixedSize(kWidth, kHeight);

  AddLabel(this, "cxLabel2", QString::fromLatin1(app::kCaptionLabel), 8, 8, 15, false, false);
  inp2_ = new QLineEdit(this);
  inp2_->setObjectName(QStringLiteral("Inp_2"));
  inp2_->setGeometry(8, 32, 441, 25);
  ellipsis_ = inp2_->addAction(EllipsisIcon(), QLineEdit::TrailingPosition);
  ellipsis_->setObjectName(QStringLiteral("Inp_2Ellipsis"));
  ellipsis_->setToolTip(QStringLiteral("..."));

  import_ = new QPushButton(ButtonIcon(true), QString::fromLatin1(app::kImportButtonText), this);
  import_->setObjectName(QStringLiteral("cxButton1"));
  import_->setGeometry(141, 65, 85, 25);
  import_->setDefault(true);
  import_->setEnabled(false);
  exit_ = new QPushButton(ButtonIcon(false), QString::fromLatin1(app::kExitButtonText), this);
  exit_->setObjectName(QStringLiteral("cxButton2"));
  exit_->setGeometry(233, 65, 85, 25);
  setTabOrder(inp2_, import_);
  setTabOrder(import_, exit_);

  AddLabel(this, "Label1", QString::fromLatin1(app::kWarningText), 70, 97, 12, true, true);
  AddLabel(this, "Label3", QString::fromLatin1(app::kVersionText), 418, 97, 11, false, false);
  marker_ =
      AddLabel(this, "Label2", QString::fromLatin1(app::kFixMarkerText), 0, 13, 12, true, true);
  marker_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Right edge at 453, top 13; a Thai fallback face taller than the designed one moves the
  // marker up so that it stays clear of the path field below it.
  const int marker_top = std::min(13, inp2_->y() - marker_->height());
  marker_->setGeometry(253, marker_top, 453 - 253, marker_->height());

  // What is typed or pasted reaches the controller; a changed path disables Import until it is
  // loaded.
  connect(inp2_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (controller_ == nullptr) return;
    controller_->Inp_2Edited(FromDisplay(text));
    Sync();
  });
  connect(ellipsis_, &QAction::triggered, this, [this] {
    if (controller_ != nullptr) controller_->cxButtonEdit1PropertiesButtonClick();
    Sync();
  });
  connect(import_, &QPushButton::clicked, this, [this] {
    if (controller_ != nullptr) controller_->cxButton1Click();
    Sync();
  });
  connect(exit_, &QPushButton::clicked, this, [this] {
    if (controller_ != nullptr) controller_->cxButton2Click();
  });
  // Key preview: the window sees every key of its controls first.
  qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  SetBusyCursor(false);
}

void MainWindow::Bind(app::TForm1* controller) {
  controller_ = controller;
  Sync();
}

void MainWindow::Sync() {
  if (controller_ == nullptr) return;
  setWindowTitle(PathToDisplay(controller_->Caption()));
  const QString path = ToDisplay(controller_->PathText());
  if (inp2_->text() != path) inp2_->setText(path);
  import_->setEnabled(controller_->ImportEnabled());
  marker_->setText(ToDisplay(controller_->FixMarker()));
  switch (controller_->Focus()) {
    case app::FocusTarget::kPathEdit:
      inp2_->setFocus();
      break;
    case app::FocusTarget::kImportButton:
      import_->setFocus();
      break;
    case app::FocusTarget::kExitButton:
      exit_->setFocus();
      break;
    case app::FocusTarget::kNone:
      break;
  }
}

QStringList MainWindow::NameFilters(const std::string& filter) {
  // "description|patterns|description|patterns": each pair becomes "description (patterns)"
  // with the patterns separated by spaces; "*.*" matches every file name.
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    filters << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters;
}

bool MainWindow::RunOpenDialog(std::string* path) {
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::ReadOnly, true);
  dialog.setNameFilters(NameFilters(app::kOpenDialogFilter));
  dialog.setSizeGripEnabled(true);
  // The folder of the last CSV file of this run; the dialog itself never changes the current
  // directory.
  if (controller_ != nullptr && !controller_->LastCsvFolder().empty()) {
    dialog.setDirectory(PathToDisplay(controller_->LastCsvFolder()));
  }
  QString chosen;
  if (OpenHook()) {
    chosen = OpenHook()(dialog);
  } else if (RunModal(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    chosen = dialog.selectedFiles().first();
  }
  if (chosen.isEmpty()) return false;
  *path = FromDisplay(chosen);
  return true;
}

void MainWindow::CloseWindow() { close(); }

void MainWindow::ShowGeneralError(const std::string& text) { dialogs::ShowError(text); }

void MainWindow::SetBusyCursor(bool busy) {
  busy_cursor_.Set(busy);
}

app::Key MainWindow::KeyOf(int qt_key, quint32 native_scan_code, quint32 native_virtual_key,
                       const QString& platform_name) {
  if (qt_key == Qt::Key_F12) return app::Key::kF12;
  if (platform_name == QLatin1String("xcb")) {
    if (native_virtual_key == kSwitchVt12Keysym) return app::Key::kF12;
    if (native_scan_code == kX11F12KeyCode && (qt_key == 0 || qt_key == Qt::Key_unknown)) {
      return app::Key::kF12;
    }
  }
  return app::Key::kOther;
}

void MainWindow::Centre() { CentreOnScreen(this); }

void MainWindow::showEvent(QShowEvent* event) {
  // Placed before the window is mapped: without a window manager nobody else places it.
  Centre();
  QWidget::showEvent(event);
  if (controller_ != nullptr) controller_->FormShow();
  Sync();
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A window manager frames the window after it was placed and before it first becomes
  // active: then the framed window is centred, once.
  if (event->type() == QEvent::ActivationChange && !centred_framed_ && isActiveWindow() &&
      frameGeometry().size() != size()) {
    centred_framed_ = true;
    Centre();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (controller_ != nullptr) controller_->FormClose();
  event->accept();
  Q_EMIT Closed();
}

bool MainWindow::FirstDelivery(QObject* watched) const {
  // A key a control ignored comes by again on its way to the window: act on it once, where
  // the focus is.
  QWidget* focused = QApplication::focusWidget();
  return watched == focused || (focused == nullptr && watched == this);
}

void MainWindow::TrackChord(const QKeyEvent& key_event, app::Key key) {
  if (key == app::Key::kF12) {
    f12_down_ = true;
    ctrl_alt_chord_ = false;
    return;
  }
  const Qt::KeyboardModifiers held = key_event.modifiers();
  switch (key_event.key()) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
      ctrl_alt_chord_ =
          (held & Qt::ControlModifier) && (held & Qt::AltModifier) && !(held & Qt::ShiftModifier);
      break;
    default:
      ctrl_alt_chord_ = false;  // another key came between
      break;
  }
}

bool MainWindow::KeyPressed(QWidget* watched, const QKeyEvent& key_event) {
  app::KeyModifiers modifiers;
  modifiers.ctrl = key_event.modifiers() & Qt::ControlModifier;
  modifiers.alt = key_event.modifiers() & Qt::AltModifier;
  modifiers.shift = key_event.modifiers() & Qt::ShiftModifier;
  modifiers.mouse_button = QGuiApplication::mouseButtons() != Qt::NoButton;
  const app::Key key = KeyOf(key_event.key(), key_event.nativeScanCode(),
                             key_event.nativeVirtualKey(), QGuiApplication::platformName());
  const bool first = FirstDelivery(watched);
  if (first && !key_event.isAutoRepeat()) TrackChord(key_event, key);
  if (controller_->FormKeyDown(key, modifiers)) {
    Sync();
    return true;
  }
  if (!first) return false;
  const Qt::KeyboardModifiers held = key_event.modifiers() & ~Qt::KeypadModifier;
  const bool enter = key_event.key() == Qt::Key_Return || key_event.key() == Qt::Key_Enter;
  const bool opens_dialog = (enter && held == Qt::ControlModifier) ||
                            (key_event.key() == Qt::Key_F4 && held == Qt::NoModifier) ||
                            (key_event.key() == Qt::Key_Down && held == Qt::AltModifier);
  if (watched == inp2_ && opens_dialog) {
    if (!key_event.isAutoRepeat()) ellipsis_->trigger();
    return true;
  }
  if (!enter || (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
  // A held Enter acts once: its repeats must not import the file its first press loaded.
  if (key_event.isAutoRepeat()) return true;
  app::FocusTarget target = app::FocusTarget::kNone;
  if (watched == inp2_) target = app::FocusTarget::kPathEdit;
  if (watched == import_) target = app::FocusTarget::kImportButton;
  if (watched == exit_) target = app::FocusTarget::kExitButton;
  if (!controller_->EnterKey(target)) return false;
  Sync();
  return true;
}

bool MainWindow::KeyReleased(QWidget* watched, const QKeyEvent& key_event) {
  if (!FirstDelivery(watched) || key_event.isAutoRepeat()) return false;
  const app::Key key = KeyOf(key_event.key(), key_event.nativeScanCode(),
                             key_event.nativeVirtualKey(), QGuiApplication::platformName());
  if (key != app::Key::kF12) return false;
  const bool press_seen = f12_down_;
  const bool chord = ctrl_alt_chord_;
  f12_down_ = false;
  ctrl_alt_chord_ = false;
  // An X server whose keymap makes Ctrl+Alt+F12 a console switch keeps the press for itself:
  // only the release of the key comes, after those of Ctrl and Alt. Such a release, after a
  // Ctrl+Alt chord and without its press, is the press that did not come.
  if (press_seen || !chord) return false;
  app::KeyModifiers modifiers;
  modifiers.ctrl = true;
  modifiers.alt = true;
  modifiers.mouse_button = QGuiApplication::mouseButtons() != Qt::NoButton;
  if (!controller_->FormKeyDown(key, modifiers)) return false;
  Sync();
  return true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (controller_ == nullptr || !watched->isWidgetType() ||
      static_cast<QWidget*>(watched)->window() != this) {
    return QWidget::eventFilter(watched, event);
  }
  if (event->type() == QEvent::KeyPress &&
      KeyPressed(static_cast<QWidget*>(watched), *static_cast<QKeyEvent*>(event))) {
    return true;
  }
  if (event->type() == QEvent::KeyRelease &&
      KeyReleased(static_cast<QWidget*>(watched), *static_cast<QKeyEvent*>(event))) {
    return true;
  }
  if (event->type() == QEvent::FocusOut && watched == inp2_) {
    // Leaving the field for another control loads a changed path; the focus going to another
    // window (a message, the file dialog, another program) is no leaving. Queued, so that the
    // focus change completes first and a click on Exit still exits.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (controller_ == nullptr) return;
            controller_->Inp_2Exit();
            Sync();
          },
          Qt::QueuedConnection);
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace gui

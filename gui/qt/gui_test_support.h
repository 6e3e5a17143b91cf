// Shared pieces of the window tests: the modal script that answers each expected modal window
// inside its own modal loop, child lookup by design name, screenshots and small fixtures.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <type_traits>

#include "gui/qt/form_helpers.h"
#include "platform/cp874.h"

namespace gui_test {
using namespace gui;

// Checks record their failures here and carry on: a check inside a modal window's step must
// not leave the window open. Each test's cleanup() turns the list into a failure.
inline QStringList& Failures() {
  static QStringList failures;
  return failures;
}
inline QStringList TakeFailures() {
  QStringList taken = Failures();
  Failures().clear();
  return taken;
}
template <typename T>
QString Show(const T& value) {
  QString text;
  if constexpr (std::is_enum_v<T>) {
    text = QString::number(static_cast<int>(value));
  } else {
    QDebug(&text) << value;
  }
  return text;
}
inline QString Show(const std::string& value) { return Show(QString::fromStdString(value)); }

#define CHECK(cond)                                                                              \
  do {                                                                                           \
    if (!(cond))                                                                                 \
      gui_test::Failures()                                                                       \
          << QStringLiteral("%1:%2: %3").arg(__FILE__).arg(__LINE__).arg(QStringLiteral(#cond)); \
  } while (false)
#define CHECK_EQ(actual, expected)                                                          \
  do {                                                                                      \
    const auto actual_ = (actual);                                                          \
    const auto expected_ = (expected);                                                      \
    if (!(actual_ == expected_))                                                            \
      gui_test::Failures() << QStringLiteral("%1:%2: %3 is %4, expected %5")                \
                                  .arg(QLatin1String(__FILE__))                             \
                                  .arg(__LINE__)                                            \
                                  .arg(QStringLiteral(#actual))                             \
                                  .arg(gui_test::Show(actual_), gui_test::Show(expected_)); \
  } while (false)

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }
inline std::string Cp(const char* utf8) { return platform::Utf8ToCp874(utf8); }

// Expected modal windows, in order, with what the user does in each.
class ModalScript {
 public:
  using Action = std::function<void(QDialog*)>;
  ModalScript() {
    SetModalHook([this](QDialog* dialog) { OnModal(dialog); });
  }
  ~ModalScript() { SetModalHook(nullptr); }

  ModalScript& Expect(const char* object_name, Action action) {
    steps_.push_back({QString::fromLatin1(object_name), std::move(action)});
    return *this;
  }
  // The next window, expected before those already listed (for a window a step opens).
  ModalScript& Next(const char* object_name, Action action) {
    steps_.push_front({QString::fromLatin1(object_name), std::move(action)});
    return *this;
  }
  bool Done() const { return steps_.empty(); }

 private:
  struct Step {
    QString name;
    Action action;
  };
  void OnModal(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    if (steps_.empty()) {
      Failures() << QStringLiteral("unexpected window ") + dialog->objectName();
      QMetaObject::invokeMethod(
          dialog,
          [guard] {
            if (guard) guard->reject();
          },
          Qt::QueuedConnection);
      return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    QMetaObject::invokeMethod(
        dialog,
        [this, guard, step] {
          if (guard.isNull()) return;
          if (QApplication::activeModalWidget() != guard.data()) {
            Failures() << QStringLiteral("not the active modal window: ") + guard->objectName();
          }
          if (guard->objectName() != step.name) {
            Failures() << QStringLiteral("expected ") + step.name + QStringLiteral(", got ") +
                              guard->objectName();
            guard->reject();
            return;
          }
          // Let the window take the keyboard, as it does for a user, before acting. (A
          // dialog counts as active while its parent has the keyboard; that is not enough.)
          if (!QTest::qWaitFor([&guard] {
                return guard.isNull() || QGuiApplication::focusWindow() == guard->windowHandle();
              })) {
            Failures() << QStringLiteral("never active: ") + guard->objectName();
          }
          if (guard.isNull()) return;
          step.action(guard.data());
          // A step that failed half-way leaves its window open: close it so the test ends.
          if (!guard.isNull() && guard->isVisible()) {
            Failures() << QStringLiteral("left open: ") + guard->objectName();
            guard->reject();
            if (!guard.isNull() && guard->isVisible()) guard->done(QDialog::Rejected);
          }
        },
        Qt::QueuedConnection);
  }
  std::deque<Step> steps_;
};

// Acts once when the widget of the given design name is next shown: a window that is not a
// modal dialog (the main window, a popup menu). The action is queued, so it runs once the
// loop that shows the widget is running.
class OnShown : public QObject {
 public:
  OnShown(const char* object_name, std::function<void(QWidget*)> action)
      : name_(QString::fromLatin1(object_name)), action_(std::move(action)) {
    qApp->installEventFilter(this);
  }
  ~OnShown() override { qApp->removeEventFilter(this); }
  bool Done() const { return !action_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && action_ && watched->isWidgetType() &&
        watched->objectName() == name_) {
      QPointer<QWidget> widget(static_cast<QWidget*>(watched));
      QMetaObject::invokeMethod(
          qApp,
          [widget, action = std::move(action_)] {
            if (!widget.isNull()) action(widget.data());
          },
          Qt::QueuedConnection);
      action_ = nullptr;
    }
    return false;
  }

 private:
  QString name_;
  std::function<void(QWidget*)> action_;
};

template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qWarning("missing child %s", name);
  return child;
}

// Types `text` into `widget` as key presses carrying the characters (Thai included).
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

inline void Click(QWidget* parent, const char* name) {
  QTest::mouseClick(Child<QPushButton>(parent, name), Qt::LeftButton);
}

// The second click of a double click, after a click at the same place: the double-click event
// and its release (QTest's double click alone leaves the button held).
inline void DoubleClick(QWidget* widget, QPoint pos) {
  QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

// Layout faults a user would see in `window`: a text cut off or its Thai marks clipped (a
// label, radio button, check box or push button smaller than its text needs), a control
// reaching outside its parent, two visible controls of one form or group box overlapping.
// Only the window's own controls (those with a design name) are examined, not Qt's insides.
inline void CheckLayout(QWidget* window) {
  auto designed = [](const QWidget* w) {
    return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
  };
  const QString where = window->objectName() + QLatin1Char('.');
  const QList<QWidget*> widgets = window->findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    if (!designed(w) || w->isWindow() || !w->isVisibleTo(window)) continue;
    const QString name = where + w->objectName();
    const QSize hint = w->sizeHint();
    if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->pixmap().isNull()) {
      if (label->wordWrap()) {
        if (label->heightForWidth(label->width()) > label->height())
          Failures() << name + QStringLiteral(": wrapped text taller than the label");
      } else if (hint.width() > w->width() || hint.height() > w->height()) {
        Failures() << name + QStringLiteral(": text needs %1 x %2, has %3 x %4")
                                 .arg(hint.width())
                                 .arg(hint.height())
                                 .arg(w->width())
                                 .arg(w->height());
      }
    } else if (auto* button = qobject_cast<QAbstractButton*>(w); button != nullptr) {
      QString text = button->text();
      text.remove(QLatin1Char('&'));
      int needed = button->fontMetrics().horizontalAdvance(text);
      if (!button->icon().isNull()) needed += button->iconSize().width() + 4;
      const bool push = qobject_cast<QPushButton*>(w) != nullptr;
      if (push) needed += 8;  // the frame and a little air on each side
      // A push button draws its caption centred: the ink has to fit inside the frame.
      const int height_needed =
          push ? button->fontMetrics().tightBoundingRect(text).height() + 4 : hint.height();
      if (!push) needed = hint.width();
      if (needed > w->width() || height_needed > w->height()) {
        Failures() << name + QStringLiteral(": caption needs %1 x %2, has %3 x %4")
                                 .arg(needed)
                                 .arg(height_needed)
                                 .arg(w->width())
                                 .arg(w->height());
      }
    }
    QWidget* parent = w->parentWidget();
    if (parent != nullptr && !parent->rect().contains(w->geometry())) {
      Failures() << name + QStringLiteral(": reaches outside ") + parent->objectName();
    }
    if (parent != window && qobject_cast<QGroupBox*>(parent) == nullptr) continue;
    for (QObject* o : parent->children()) {
      auto* other = qobject_cast<QWidget*>(o);
      if (other == nullptr || other == w || !designed(other) || other->isWindow() ||
          !other->isVisibleTo(window) || other->objectName() < w->objectName()) {
        continue;
      }
      if (w->geometry().intersects(other->geometry())) {
        Failures() << name + QStringLiteral(" overlaps ") + other->objectName();
      }
    }
  }
}

// Checks the window's layout, then saves its picture when IMPCUST_SCREENSHOT_DIR is set.
inline void Screenshot(QWidget* widget, const char* name) {
  CheckLayout(widget);
  const QByteArray dir = qgetenv("IMPCUST_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(QString::fromLocal8Bit(dir));
  widget->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) +
                      QStringLiteral(".png"));
}

inline void WriteFile(const QString& path, const std::string& bytes) {
  std::ofstream out(path.toStdString(), std::ios::binary);
  out << bytes;
}

// A CSV in the import layout (code page 874): the title row and `rows` customers.
inline std::string ImportCsv(int rows, int columns = 20) {
  std::string titles[20];
  titles[0] = Cp("รหัสลูกค้า");
  titles[1] = Cp("ชื่อลูกหนี้/ลูกค้า");
  titles[15] = Cp("วางบิล 1");
  std::string text;
  for (int c = 0; c < columns; ++c) text += (c ? "," : "") + titles[c];
  text += "\r\n";
  for (int r = 1; r <= rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (c) text += ",";
      if (c == 0) text += "C" + std::to_string(100 + r);
      if (c == 1) text += Cp("บริษัท ทดสอบ ") + std::to_string(r);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace gui_test
